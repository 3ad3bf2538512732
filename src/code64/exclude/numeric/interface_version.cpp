// The interface version pair, the code counts per version, record lookup
// and the supported-code sets of the numeric interface.
#include "numeric/interface_version.hpp"

#include <array>
#include <atomic>
#include <cstring>
#include <mutex>

namespace {

// Per interface version: the last code of the first range and the highest code, for each kind.
struct VersionCounts {
  ApiCodeCounts status;
  ApiCodeCounts capability;
};

// Rows by version 0-16: status (first range, highest code), capability
// (first range, highest code).
constexpr VersionCounts kCodeCounts[kApiVersionMax + 1] = {
    {{0, 0}, {0, 0}},        {{35, 35}, {55, 55}},    {{35, 35}, {56, 56}},    {{35, 35}, {56, 56}},
    {{36, 36}, {57, 57}},    {{36, 36}, {57, 57}},    {{45, 264}, {69, 275}},  {{46, 264}, {70, 275}},
    {{47, 264}, {71, 275}},  {{47, 264}, {71, 275}},  {{54, 269}, {83, 282}},  {{56, 269}, {86, 282}},
    {{60, 269}, {92, 282}},  {{67, 269}, {100, 282}}, {{72, 269}, {117, 282}}, {{78, 269}, {123, 282}},
    {{126, 269}, {127, 282}},
};

// Ranges of codes, inclusive; the gaps are the codes never supported.
template <typename Code>
struct CodeRange {
  Code first, last;
};
using C = CapabilityCode;
using S = StatusCode;
// Every code in these ranges; the gaps are never in a supported set, whatever the version.
constexpr CodeRange<CapabilityCode> kBaseCapabilities[] = {{C::kAlways, C::kFunctionBit2},
                                                           {C::kAdjustMode, C::kPunchTypesEnabled},
                                                           {C::kA4Fit, C::kMediaTypeLongNames},
                                                           {C::kAdjustObject, C::kUserMacroNames},
                                                           {C::kTonerSavePage, C::kColorMatchingModeNames}};
constexpr CodeRange<StatusCode> kBaseStatus[] = {{S::kSettingsFile, S::kFunctionBit2},
                                                 {S::kAdjustMode, S::kColorBalance},
                                                 {S::kA4Fit, S::kFolding},
                                                 {S::kAdjustObject, S::kUserMacro},
                                                 {S::kTonerSave, S::kColorMatchingMode}};

// Runs at compile time, putting every code of each range into a fresh set.
template <typename Code, size_t N>
constexpr std::array<uint8_t, kCodeSetBytes> SetOf(const CodeRange<Code> (&ranges)[N]) {
  std::array<uint8_t, kCodeSetBytes> set{};
  for (const CodeRange<Code> &r : ranges)
    for (uint32_t c = CodeNumber(r.first); c <= CodeNumber(r.last); ++c) ApiCodeSetPut(set.data(), c);
  return set;
}
constexpr auto kBaseCapabilitySet = SetOf(kBaseCapabilities);
constexpr auto kBaseStatusSet = SetOf(kBaseStatus);

// These start values are what ApiResetInterfaceVersion puts back.
std::atomic<int32_t> gRequested{kApiVersionMax};
std::atomic<int32_t> gEffective{kApiVersionDefault};

// Each version's pair of sets, built once by the first enable that asks
// for it; `current` points at the pair in force.
struct SetPair {
  uint8_t capability[kCodeSetBytes];
  uint8_t status[kCodeSetBytes];
};
SetPair gSets[kApiVersionMax + 1];
// A version's pair in gSets holds meaning only once its flag is true.
std::atomic<bool> gBuilt[kApiVersionMax + 1];
// Null until a select. ApiSupportedSet then reads the empty kNoSets, so every code reads
// unsupported except machine colour for capabilities.
std::atomic<const SetPair *> gCurrent{nullptr};
std::mutex gBuildLock;
constexpr SetPair kNoSets{};

// Clamped so the version always indexes a row of kCodeCounts.
int32_t TableVersion(int32_t version) { return ApiClampVersion(version); }

// A code has a supported record under the version.
bool SupportedUnder(int kind, uint32_t code, int32_t version) {
  if (kind == kStatusCodes) {
    const StatusCommand *record = ApiFindStatusCommandFor(code, version);
    return record && record->supported != 0;
  }
  const CapabilityCommand *record = ApiFindCapabilityCommandFor(code, version);
  return record && record->supported != 0;
}

}  // namespace

int32_t ApiClampVersion(int32_t version) {
  if (version < kApiVersionMin) return kApiVersionMin;
  return version > kApiVersionMax ? kApiVersionMax : version;
}

// E.g. version 6 for status gives {45, 264}: codes 1-45 and 257-264.
ApiCodeCounts ApiGetCodeCountsFor(int kind, int32_t version) {
  const VersionCounts &row = kCodeCounts[TableVersion(version)];
  return kind == kStatusCodes ? row.status : row.capability;
}

ApiCodeCounts ApiGetCodeCounts(int kind) { return ApiGetCodeCountsFor(kind, ApiGetEffectiveVersion()); }

int32_t ApiGetRequestedVersion() { return gRequested.load(std::memory_order_acquire); }
int32_t ApiGetEffectiveVersion() { return gEffective.load(std::memory_order_acquire); }
void ApiSetRequestedVersion(int32_t version) { gRequested.store(version, std::memory_order_release); }
void ApiSetEffectiveVersion(int32_t version) { gEffective.store(version, std::memory_order_release); }

// An unset read becomes the default; any other read is clamped. Effective follows at once only for
// versions up to the default; a higher one leaves effective as it was.
int32_t ApiTakeRequestedVersion(int32_t read) {
  const int32_t version = read == kApiVersionUnset ? kApiVersionDefault : ApiClampVersion(read);
  ApiSetRequestedVersion(version);
  if (version <= kApiVersionDefault) ApiSetEffectiveVersion(version);
  return version;
}

void ApiResetInterfaceVersion() {
  ApiSetRequestedVersion(kApiVersionMax);
  ApiSetEffectiveVersion(kApiVersionDefault);
  // Until the next select, every supported set reads empty.
  gCurrent.store(nullptr, std::memory_order_release);
}

const CapabilityCommand *ApiFindCapabilityCommandFor(uint32_t code, int32_t version) {
  // Machine colour is found under every version, outside both ranges.
  if (code == kCapabilityMachineColor) return ApiCapabilityRecord(code);
  const ApiCodeCounts counts = ApiGetCodeCountsFor(kCapabilityCodes, version);
  // E.g. version 10 has counts {83, 282}: code 90 gives null and code 280 its record.
  if (code >= 1 && code <= static_cast<uint32_t>(counts.first)) return ApiCapabilityRecord(code);
  if (code >= kCapabilitySecondFirst && code <= static_cast<uint32_t>(counts.highest))
    return ApiCapabilityRecord(code);
  return nullptr;
}

const CapabilityCommand *ApiFindCapabilityCommand(uint32_t code) {
  return ApiFindCapabilityCommandFor(code, ApiGetEffectiveVersion());
}

const StatusCommand *ApiFindStatusCommandFor(uint32_t code, int32_t version) {
  const ApiCodeCounts counts = ApiGetCodeCountsFor(kStatusCodes, version);
  if (code >= 1 && code <= static_cast<uint32_t>(counts.first)) return ApiStatusRecord(code);
  if (code >= kStatusSecondFirst && code <= static_cast<uint32_t>(counts.highest)) return ApiStatusRecord(code);
  return nullptr;
}

const StatusCommand *ApiFindStatusCommand(uint32_t code) {
  return ApiFindStatusCommandFor(code, ApiGetEffectiveVersion());
}

const uint8_t *ApiBaseCodeSet(int kind) {
  return kind == kStatusCodes ? kBaseStatusSet.data() : kBaseCapabilitySet.data();
}

// A code enters the set only when the base set holds it and its record under the version has
// `supported` nonzero.
void ApiBuildSupportedSet(int kind, int32_t version, uint8_t *set) {
  std::memset(set, 0, kCodeSetBytes);
  const uint8_t *base = ApiBaseCodeSet(kind);
  const uint32_t last = kind == kStatusCodes ? kStatusSecondLast : kCapabilitySecondLast;
  for (uint32_t code = 1; code <= last; ++code) {
    if (!ApiCodeSetHas(base, code)) continue;
    if (SupportedUnder(kind, code, version)) ApiCodeSetPut(set, code);
  }
}

// A version's sets are built once. The flag is checked again under the lock, and set only after
// both sets are filled, so a thread that sees it true reads filled sets. Each call points gCurrent
// at the version's pair.
void ApiSelectSupportedSets(int32_t requested) {
  const int32_t v = TableVersion(requested);
  if (!gBuilt[v].load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> lock(gBuildLock);
    if (!gBuilt[v].load(std::memory_order_relaxed)) {
      ApiBuildSupportedSet(kCapabilityCodes, v, gSets[v].capability);
      ApiBuildSupportedSet(kStatusCodes, v, gSets[v].status);
      gBuilt[v].store(true, std::memory_order_release);
    }
  }
  gCurrent.store(&gSets[v], std::memory_order_release);
}

const uint8_t *ApiSupportedSet(int kind) {
  const SetPair *sets = gCurrent.load(std::memory_order_acquire);
  if (!sets) sets = &kNoSets;
  return kind == kStatusCodes ? sets->status : sets->capability;
}

bool ApiIsCodeSupported(int kind, uint32_t code) {
  // Status codes above 269 are never supported.
  if (kind == kStatusCodes) return code >= 1 && code <= kStatusSecondLast && ApiCodeSetHas(ApiSupportedSet(kind), code);
  if (code == kCapabilityMachineColor) return true;
  return code >= 1 && code <= kCapabilitySecondLast && ApiCodeSetHas(ApiSupportedSet(kind), code);
}
