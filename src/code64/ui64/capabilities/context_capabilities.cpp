// The capability queries answered on a settings context of the printer:
// the frame and set-up check around them, the context opened in the
// capability mode with the caller's device mode merged, the answer of the
// query, and the context parked for the next query of the same printer.
//
// The lists follow the two-call protocol: a query without an output only
// counts, and the filling call writes no more entries than it counts
// itself, so an output sized by the first call is never overrun.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "core/context.hpp"
#include "core/description/capability_lists.hpp"
#include "core/conversions.hpp"
#include "core/free_size_slot.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/settings_queries.hpp"
#include "core/string_resources.hpp"
#include "core/user_lists.hpp"
#include "ui64/capabilities/device_capabilities.hpp"
#include "ui64/context/ui_context.hpp"
#include "ui64/entry/export_frame.hpp"
#include "ui64/services/devices/ui_devmode_merge.hpp"
#include "ui64/services/settings/ui_item_operations.hpp"
#include "ui64/setup/renamed_printers.hpp"
#include "ui64/setup/setup_check.hpp"

namespace item = melv::item;

namespace {

constexpr uint32_t kSetupCheckNoConnectionSteps = 0;
constexpr uint32_t kFrontFuncDeviceFonts = 0x1;
constexpr int kTrays = 32;
constexpr int kPostFormatted = 1;

using ContextAnswer = LONG (*)(SettingsContext *context, void *output);

// A list query: count, then fill no more than counted. The lists of codes
// and sizes take (context, output, capacity, item); the name lists also a
// slot width.
template <typename Entry, int (*List)(SettingsContext *, Entry *, uint32_t, uint16_t), uint16_t Item>
LONG CountThenFill(SettingsContext *context, void *output) {
  const int count = List(context, nullptr, 0, Item);
  if (!output || count <= 0) return count;
  return List(context, static_cast<Entry *>(output), static_cast<uint32_t>(count), Item);
}

template <int (*List)(SettingsContext *, char16_t *, uint32_t, uint32_t, uint16_t), uint32_t Width, uint16_t Item>
LONG CountThenFillNames(SettingsContext *context, void *output) {
  const int count = List(context, nullptr, 0, Width, Item);
  if (!output || count <= 0) return count;
  return List(context, static_cast<char16_t *>(output), static_cast<uint32_t>(count), Width, Item);
}

LONG Fields(SettingsContext *context, void *) {
  DEVMODEW fields{};
  std::memcpy(&fields, UisGetSettingsBuffer(context), sizeof fields);
  return static_cast<LONG>(fields.dmFields);
}

constexpr ContextAnswer Papers = CountThenFill<uint16_t, RulListPaperIds, item::dmPaperSize>;
constexpr ContextAnswer PaperSizes = CountThenFill<int32_t, RulListPaperExtents, item::dmPaperSize>;
constexpr ContextAnswer PaperNames = CountThenFillNames<RulListPaperNames, CCHPAPERNAME, item::dmPaperSize>;
constexpr ContextAnswer Bins = CountThenFill<uint16_t, RulListBinIds, item::dmDefaultSource>;
constexpr ContextAnswer BinNames = CountThenFillNames<RulListBinNames, CCHBINNAME, item::dmDefaultSource>;

LONG Resolutions(SettingsContext *context, void *output) {
  return UisListResolutions(context, static_cast<int32_t *>(output));
}

LONG TrueType(SettingsContext *context, void *) {
  const bool deviceFonts = CfgGetItemValue(context, item::kdmFrontFunc) & kFrontFuncDeviceFonts;
  return static_cast<LONG>(deviceFonts ? (DCTT_BITMAP | DCTT_SUBDEV) : DCTT_BITMAP);
}

LONG Unsupported(SettingsContext *, void *) { return kUiCapabilityFailed; }

LONG Collate(SettingsContext *context, void *) { return CfgIsCollateSupported(context) ? 1 : 0; }

LONG Staple(SettingsContext *context, void *) {
  uint32_t count = 0;
  return UisListOfferedValues(context, item::kdmStapleType, 0, nullptr, &count, 1);
}

// One loaded paper's name into its 64-character slot.
void MediaName(SettingsContext *context, uint16_t paper, uint32_t option, char16_t *slot) {
  std::memset(slot, 0, CCHPAPERNAME * sizeof(char16_t));
  if (!CfgIsFreeSizePaper(paper)) {
    CfgLoadString(context, option, slot, CCHPAPERNAME, kPostFormatted);
    return;
  }
  const FreeSizeSlot *size = CfgGetFreeSizeSlot(context, CfgPaperToFreeSizeSlot(paper, context));
  if (!size) return;
  // The stored text need not be terminated inside its field.
  char text[kFreeSizeTextBytes + 1] = {};
  std::memcpy(text, size->displayTextA, kFreeSizeTextBytes);
  RulAnsiToWide(slot, text, CCHPAPERNAME);
}

// The distinct papers of the present trays, in tray order, each once.
LONG MediaReady(SettingsContext *context, void *output) {
  uint16_t papers[kTrays] = {};
  uint32_t options[kTrays] = {};
  int listed = 0;
  for (int n = 0; n < kTrays; ++n) {
    if ((CfgGetItemValue(context, static_cast<uint16_t>(item::kdmTrayField0 + n)) & 0xFFFF) == 0) continue;
    const auto paperItem = static_cast<uint16_t>(item::kdmTray1Paper + n);
    const auto paper = static_cast<uint16_t>(CfgGetItemValue(context, paperItem) & 0xFFFF);
    if (paper == 0 || std::find(papers, papers + listed, paper) != papers + listed) continue;
    papers[listed] = paper;
    options[listed] = CfgGetItemOption(context, paperItem);
    ++listed;
  }
  if (output) {
    CfgLoadFreeSizeTable(context);
    auto *slots = static_cast<char16_t *>(output);
    for (int i = 0; i < listed; ++i) MediaName(context, papers[i], options[i], slots + i * CCHPAPERNAME);
  }
  return listed;
}

struct ContextQuery {
  ContextAnswer answer;
  bool mergesCaller;
};

// Indexed by the query; a null answer is no context query.
constexpr ContextQuery kContextQueries[kUiLastCapability + 1] = {
    /* 0 */ {nullptr, false},
    /* DC_FIELDS */ {Fields, true},
    /* DC_PAPERS */ {Papers, true},
    /* DC_PAPERSIZE */ {PaperSizes, true},
    /* DC_MINEXTENT */ {nullptr, false},
    /* DC_MAXEXTENT */ {nullptr, false},
    /* DC_BINS */ {Bins, true},
    /* DC_DUPLEX */ {nullptr, false},
    /* DC_SIZE */ {nullptr, false},
    /* DC_EXTRA */ {nullptr, false},
    /* DC_VERSION */ {nullptr, false},
    /* DC_DRIVER */ {nullptr, false},
    /* DC_BINNAMES */ {BinNames, true},
    /* DC_ENUMRESOLUTIONS */ {Resolutions, true},
    /* DC_FILEDEPENDENCIES */ {nullptr, false},
    /* DC_TRUETYPE */ {TrueType, false},
    /* DC_PAPERNAMES */ {PaperNames, true},
    /* DC_ORIENTATION */ {nullptr, false},
    /* DC_COPIES */ {nullptr, false},
    /* DC_BINADJUST */ {Unsupported, true},
    /* DC_EMF_COMPLIANT */ {Unsupported, true},
    /* DC_DATATYPE_PRODUCED */ {Unsupported, false},
    /* DC_COLLATE */ {Collate, true},
    /* DC_MANUFACTURER */ {nullptr, false},
    /* DC_MODEL */ {nullptr, false},
    /* DC_PERSONALITY */ {nullptr, false},
    /* DC_PRINTRATE */ {nullptr, false},
    /* DC_PRINTRATEUNIT */ {nullptr, false},
    /* DC_PRINTERMEM */ {nullptr, false},
    /* DC_MEDIAREADY */ {MediaReady, true},
    /* DC_STAPLE */ {Staple, true},
    /* DC_PRINTRATEPPM */ {nullptr, false},
    /* DC_COLORDEVICE */ {nullptr, false},
    /* DC_NUP */ {nullptr, false},
};

}  // namespace

LONG UiQueryContextCapability(HANDLE printer, uint32_t index, void *output, const DEVMODEW *devmode) {
  if (index > kUiLastCapability || !kContextQueries[index].answer) return kUiCapabilityFailed;
  const ContextQuery &query = kContextQueries[index];
  UiPrinterFrame frame;
  UiFrameBegin(frame, printer);
  if (!UiFrameFetchInfo(frame)) return kUiCapabilityFailed;
  UiFrameScope scope(frame);
  // A renamed printer's settings move at its next sheet; the query goes on.
  if (!UisIsPrinterRenamed(printer, frame.printerInfo) &&
      UisEnsureSetupDone(printer, kSetupCheckNoConnectionSteps, frame.printerInfo, frame.driverInfo) != 1)
    return kUiCapabilityFailed;
  SettingsContext *context =
      UiKeepIfUsable(UiOpenContextWithInfo(printer, kUiModeCapabilities, frame.printerInfo, frame.driverInfo));
  if (!context) return kUiCapabilityFailed;
  LONG answer = kUiCapabilityFailed;
  if (!query.mergesCaller ||
      UisMergeIncomingDevmode(context, reinterpret_cast<const uint8_t *>(devmode), kMergeFromCapabilities))
    answer = query.answer(context, output);
  UiReleaseContextAs(context, kReleaseParkCaps);
  return answer;
}
