// The interface version of the numeric interface and what it selects: the
// version pair of the process (requested by the driver's data ini,
// effective after a caller's MELVDrvInit), the code counts of each version,
// the record of a code under the effective version, and the supported
// capability and status codes.
//
// Everything here is process-wide and shared by every session. A version
// is an atomic; a supported set is selected as a whole: each version's
// sets are built once, at the first enable that requests it, and an enable
// then publishes the pair of its requested version in one store, so a
// reader on another thread sees one whole set, never a mix of two.
#pragma once

#include <cstdint>

#include "numeric/command_tables.hpp"

inline constexpr int32_t kApiVersionMin = MELVDRV_VERSION_MIN;
inline constexpr int32_t kApiVersionMax = MELVDRV_VERSION_MAX;
inline constexpr int32_t kApiVersionDefault = MELVDRV_VERSION_DEFAULT;  // without "MELVAPIVer"
inline constexpr int32_t kApiVersionUnset = -1;   // the ini's default

// Code sets: code c is bit 0x80 >> ((c - 1) % 8) of byte (c - 1) / 8.
inline constexpr int kCodeSetBytes = MELVDRV_CODE_SET_BYTES;
inline constexpr int kCodeSetBytesBelow6 = MELVDRV_CODE_SET_BYTES_OLD;
inline constexpr uint32_t kCodeSetCodes = kCodeSetBytes * 8;
constexpr bool ApiCodeSetHas(const uint8_t *set, uint32_t code) {
  return code >= 1 && code <= kCodeSetCodes && (set[(code - 1) / 8] & (0x80u >> ((code - 1) % 8))) != 0;
}
constexpr void ApiCodeSetPut(uint8_t *set, uint32_t code) {
  if (code >= 1 && code <= kCodeSetCodes) set[(code - 1) / 8] |= static_cast<uint8_t>(0x80u >> ((code - 1) % 8));
}

constexpr void ApiCodeSetClear(uint8_t *set, uint32_t code) {
  if (code >= 1 && code <= kCodeSetCodes) set[(code - 1) / 8] &= static_cast<uint8_t>(~(0x80u >> ((code - 1) % 8)));
}

enum ApiCodeKind : int { kCapabilityCodes = 0, kStatusCodes = 1 };

// The two ranges of a kind under a version: codes 1 to `first`, then 257 to
// `highest` (no second range when highest equals first).
struct ApiCodeCounts {
  int32_t first;
  int32_t highest;
};
ApiCodeCounts ApiGetCodeCountsFor(int kind, int32_t version);
ApiCodeCounts ApiGetCodeCounts(int kind);  // under the effective version
// Calls visit(code) for every code of the kind's ranges under a version,
// first range first.
template <typename Visit>
void ApiForEachCode(int kind, int32_t version, Visit visit) {
  const ApiCodeCounts counts = ApiGetCodeCountsFor(kind, version);
  for (int32_t c = 1; c <= counts.first; ++c) visit(static_cast<uint32_t>(c));
  for (int32_t c = 257; c <= counts.highest; ++c) visit(static_cast<uint32_t>(c));
}

// A version read or given from outside, within the tables: below 0 is 0,
// above 16 is 16.
int32_t ApiClampVersion(int32_t version);

// The version pair: requested 16 and effective 3 when the library loads.
int32_t ApiGetRequestedVersion();
int32_t ApiGetEffectiveVersion();
void ApiSetRequestedVersion(int32_t version);
void ApiSetEffectiveVersion(int32_t version);
// Takes a version read from a driver data ini (-1 when absent): -1 counts
// as 3, others are clamped; the requested version takes it, and the
// effective one too when it is 3 or less. Returns the value taken.
int32_t ApiTakeRequestedVersion(int32_t read);
// Back to the library's first state (tests).
void ApiResetInterfaceVersion();

// The record of a code under the effective version (or a given one): codes
// of the first range, then of the second; capability code 0x30000 always;
// none for any other code.
const CapabilityCommand *ApiFindCapabilityCommand(uint32_t code);
const CapabilityCommand *ApiFindCapabilityCommandFor(uint32_t code, int32_t version);
const StatusCommand *ApiFindStatusCommand(uint32_t code);
const StatusCommand *ApiFindStatusCommandFor(uint32_t code, int32_t version);

// The fixed base sets, and the supported sets of a requested version: the
// base codes whose record under that version exists and is supported.
const uint8_t *ApiBaseCodeSet(int kind);
void ApiBuildSupportedSet(int kind, int32_t version, uint8_t *set);
// Publishes the supported sets of the requested version for the process
// (every MELVDrvEnable). Before any enable both sets are empty.
void ApiSelectSupportedSets(int32_t requested);
// The supported set in force (64 bytes), never torn by an enable elsewhere.
const uint8_t *ApiSupportedSet(int kind);
// Kind 1 asks the status set, kind 0 the capability set (where 0x30000
// always counts); codes outside 1-282 (capabilities) and 1-269 (status)
// are unsupported.
bool ApiIsCodeSupported(int kind, uint32_t code);
