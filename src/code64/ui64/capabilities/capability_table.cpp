// The index table of DrvDeviceCapabilities: for each query where its
// answer comes from (a fixed number, a driver constant of the model, the
// printer's data, or a settings context) and the handler that gives it.
#include <cstring>

#include "core/description/capability_lists.hpp"
#include "core/conversions.hpp"
#include "core/model_database.hpp"
#include "core/model_names.hpp"
#include "ui64/capabilities/device_capabilities.hpp"
#include "ui64/entry/ui_entry.hpp"

namespace {

constexpr int kFreeSizeMinimum16 = 4, kFreeSizeMaximum16 = 5;  // RulGetFreeSizeRange16's selectors
constexpr LONG kPublicDevmodeBytes = 220;
constexpr const char *kPersonality = "MELV";

struct CapabilityCall {
  HANDLE printer;
  uint32_t index;
  void *output;
  const DEVMODEW *devmode;
};

enum class Source : uint8_t {
  Unsupported,     // -1, nothing asked
  Fixed,           // the row's number
  DriverConstant,  // the model's driver constant of the row's slot
  Handler,         // the row's handler
};

struct CapabilityRow {
  Source source;
  LONG value;  // the number, or the constant's slot
  LONG (*handler)(const CapabilityCall &call);
};

// The custom-size extents from the model: length << 16 | width, the two
// 16-bit values written when an output is given.
LONG Extent(const CapabilityCall &call, int which) {
  uint16_t range[2] = {};
  const uint32_t packed = RulGetFreeSizeRange16(nullptr, range, which);
  if (call.output) std::memcpy(call.output, range, sizeof range);
  return static_cast<LONG>(packed);
}
LONG MinExtent(const CapabilityCall &call) { return Extent(call, kFreeSizeMinimum16); }
LONG MaxExtent(const CapabilityCall &call) { return Extent(call, kFreeSizeMaximum16); }

LONG Personality(const CapabilityCall &call) {
  if (call.output) RulAnsiToWide(static_cast<char16_t *>(call.output), kPersonality, CCHPERSONALITY);
  return 1;
}

LONG Context(const CapabilityCall &call) {
  return UiQueryContextCapability(call.printer, call.index, call.output, call.devmode);
}
LONG Duplex(const CapabilityCall &call) { return UiQueryDuplexCapability(call.printer); }
LONG ColorDevice(const CapabilityCall &call) { return UiQueryColorDevice(call.printer); }
LONG PagesPerMinute(const CapabilityCall &call) { return UiQueryPagesPerMinute(call.printer); }
LONG Nup(const CapabilityCall &call) { return UiQueryNupValues(call.printer, static_cast<uint32_t *>(call.output)); }

constexpr CapabilityRow kUnsupported{Source::Unsupported, 0, nullptr};
constexpr CapabilityRow Fixed(LONG value) { return {Source::Fixed, value, nullptr}; }
constexpr CapabilityRow Constant(ConstantSlot slot) { return {Source::DriverConstant, static_cast<LONG>(slot), nullptr}; }
constexpr CapabilityRow Handled(LONG (*handler)(const CapabilityCall &)) { return {Source::Handler, 0, handler}; }

constexpr CapabilityRow kCapabilityTable[kUiLastCapability + 1] = {
    /* 0 */ kUnsupported,
    /* DC_FIELDS */ Handled(Context),
    /* DC_PAPERS */ Handled(Context),
    /* DC_PAPERSIZE */ Handled(Context),
    /* DC_MINEXTENT */ Handled(MinExtent),
    /* DC_MAXEXTENT */ Handled(MaxExtent),
    /* DC_BINS */ Handled(Context),
    /* DC_DUPLEX */ Handled(Duplex),
    /* DC_SIZE */ Fixed(kPublicDevmodeBytes),
    /* DC_EXTRA */ Fixed(kUiDevmodeBytes - kPublicDevmodeBytes),
    /* DC_VERSION */ Constant(ConstantSlot::DefaultSpecVersion),
    /* DC_DRIVER */ Constant(ConstantSlot::DefaultDriverVersion),
    /* DC_BINNAMES */ Handled(Context),
    /* DC_ENUMRESOLUTIONS */ Handled(Context),
    /* DC_FILEDEPENDENCIES */ Fixed(0),
    /* DC_TRUETYPE */ Handled(Context),
    /* DC_PAPERNAMES */ Handled(Context),
    /* DC_ORIENTATION */ Constant(ConstantSlot::LandscapeAngle),
    /* DC_COPIES */ Constant(ConstantSlot::CopiesMaximum),
    /* DC_BINADJUST */ Handled(Context),
    /* DC_EMF_COMPLIANT */ Handled(Context),
    /* DC_DATATYPE_PRODUCED */ Handled(Context),
    /* DC_COLLATE */ Handled(Context),
    /* DC_MANUFACTURER */ kUnsupported,
    /* DC_MODEL */ kUnsupported,
    /* DC_PERSONALITY */ Handled(Personality),
    /* DC_PRINTRATE */ Handled(PagesPerMinute),
    /* DC_PRINTRATEUNIT */ Fixed(PRINTRATEUNIT_PPM),
    /* DC_PRINTERMEM */ kUnsupported,
    /* DC_MEDIAREADY */ Handled(Context),
    /* DC_STAPLE */ Handled(Context),
    /* DC_PRINTRATEPPM */ Handled(PagesPerMinute),
    /* DC_COLORDEVICE */ Handled(ColorDevice),
    /* DC_NUP */ Handled(Nup),
};

}  // namespace

DWORD UiDeviceCapabilities(HANDLE printer, LPWSTR, WORD index, void *output, DEVMODEW *devmode) {
  if (index > kUiLastCapability) return static_cast<DWORD>(kUiCapabilityFailed);
  const CapabilityRow &row = kCapabilityTable[index];
  LONG answer = kUiCapabilityFailed;
  switch (row.source) {
    case Source::Unsupported:
      break;
    case Source::Fixed:
      answer = row.value;
      break;
    case Source::DriverConstant:
      answer = static_cast<LONG>(CfgGetConstant(nullptr, static_cast<ConstantSlot>(row.value)));
      break;
    case Source::Handler:
      answer = row.handler({printer, index, output, devmode});
      break;
  }
  return static_cast<DWORD>(answer);
}
