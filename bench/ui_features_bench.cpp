// The feature pages' drawing at the speed a user sees it: the stamp
// preview of a turned, framed, tiled text stamp painted into the page
// picture's cache, as at every repaint of the stamp's picture (aim: under
// 5 ms); the preset icon list of 16 presets redrawn (each entry loads its
// preset inside a history step, runs the list's node action and draws the
// printer picture), beside the 16 preset loads alone (aim: at most twice
// those, under 100 ms).
#include <benchmark/benchmark.h>

#include <string>

#include "core/control_extra.hpp"
#include "core/dialog_ids.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/dialogs.hpp"
#include "core/feature_module_table.hpp"
#include "core/ini_paths.hpp"
#include "core/user_lists.hpp"
#include "model_printer.hpp"
#include "picture_library_copy.hpp"
#include "plat/controls.h"
#include "ui64/changes/setting_changes.hpp"
#include "ui64/kinds/list_kinds.hpp"
#include "ui64/resources/picture_library.hpp"
#include "ui64/services/settings/ui_presets.hpp"
#include "ui64/features/stamps/stamp_preview.hpp"

namespace {

namespace item = melv::item;

// The preview's item list as the page initialisation leaves it.
constexpr ExtraPreviewItems kStampRoles{
    ExtraPreviewItems::kKind,
    {item::wdmWmChar, item::wdmWmFontName, item::wdmWmFontStyle, item::wdmWmEffect, item::wdmWmColor,
     item::wdmWmDensity, item::wdmWmAngle, item::wdmWmFontPoint, item::wdmWmImage, item::wdmWmFontScale,
     item::wdmWmPosi, item::wdmWmPosiTile, item::wdmWmOpaque}};

// The model printer with a 72-point "CONFIDENTIAL" in red at 45 degrees,
// framed and tiled, on A4 at 600 dpi, and a 32-bit picture cache.
struct StampBench {
  HANDLE printer = nullptr;
  SettingsContext *context = nullptr;
  HDC cache = nullptr;
  ControlDescriptor control{};
  StampBench() {
    context = melv::bench::OpenModelPrinter(printer);
    if (!context) return;
    const auto set = [this](uint16_t id, uint64_t value) { CfgSetItemValue(context, id, value); };
    set(item::kdmFuncSelectWaterMark, 1);
    set(item::kdmWmKind, 1);
    set(item::kdmDstPaperWidthDot, 4960);
    set(item::kdmDstPaperLengthDot, 7014);
    set(item::kdmDstResolutionW, 600);
    CfgWriteItemText(context, CfgFindDescriptor(context, item::wdmWmChar), u"CONFIDENTIAL");
    CfgWriteItemText(context, CfgFindDescriptor(context, item::wdmWmFontName), u"DejaVu Sans");
    set(item::wdmWmFontPoint, 72);
    set(item::wdmWmAngle, 45);
    set(item::wdmWmEffect, 1);
    set(item::wdmWmColor, 1);
    set(item::wdmWmDensity, 100);
    set(item::wdmWmPosiTile, 1);
    cache = CreateCompatibleDC(nullptr);
    SelectObject(cache, CreateBitmap(100, 100, 1, 32, nullptr));
    context->work->pictures.cacheDC = cache;
    control.id = 2039;
    control.extra = &kStampRoles;
  }
};

void BM_StampPreviewTurnedAndTiled(benchmark::State &state) {
  static StampBench bench;
  if (!bench.cache) {
    state.SkipWithError("no model printer");
    return;
  }
  const RECT area{0, 0, 100, 100};
  for (auto _ : state) {
    if (!PgPaintStampPreview(bench.context, &bench.control, 50, 69, nullptr, &area)) {
      state.SkipWithError("nothing painted");
      return;
    }
  }
}
BENCHMARK(BM_StampPreviewTurnedAndTiled)->Unit(benchmark::kMillisecond);

// The model printer with the picture library in its driver folder and 16
// presets saved from its settings, and the PRESET page's icon list on an
// owner-drawn list box linked to the basic page's printer picture.
struct PresetListBench {
  static constexpr int kPresets = 16;
  HANDLE printer = nullptr;
  SettingsContext *context = nullptr;
  HDC dc = nullptr;
  PageDescriptor page{};
  ControlDescriptor list{};
  PresetListBench() {
    context = melv::bench::OpenModelPrinter(printer);
    if (!melv::bench::CopyPictureLibrary(context)) return;
    if (!UiLoadPictureModule(context)) return;
    if (!SavePresets()) return;
    page.id = 1001;
    list.kind = 0x32;
    list.id = ControlId::MVX_IDC_PRESET_ICONLIST;
    list.item = CfgFindDescriptor(context, melv::item::kdmPresetNo);
    if (ControlDescriptor *model = CfgFindControlById(context, CfgFindPage(context, PageId::MVX_IDD_PRESET), ControlId::MVX_IDC_PRESET_ICONLIST))
      list.node = model->node;
    list.link = 2067;  // the basic page's printer picture
    list.window = CreateWindowExW(0, u"LISTBOX", u"", WS_POPUP | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, 0, 0, 120,
                                  1600, nullptr, nullptr, nullptr, nullptr);
    CfgSetItemOption(context, melv::item::kdmPresetNo, kPresetOptionFirst);
    UiFillPresetIconList(context, &page, &list);
    // Without the page's node the entries are the slots, as the kind fills
    // them from the node's choices.
    for (int slot = static_cast<int>(SendMessageW(list.window, LB_GETCOUNT, 0, 0)); slot < kPresets; ++slot) {
      char16_t key[kListKeyChars];
      CfgFormatPresetKey(key, slot, 0);
      const LRESULT at = SendMessageW(list.window, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(key));
      SendMessageW(list.window, LB_SETITEMDATA, static_cast<WPARAM>(at), kPresetOptionFirst + static_cast<LPARAM>(slot));
    }
    if (SendMessageW(list.window, LB_GETCOUNT, 0, 0) != kPresets) return;
    dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, CreateBitmap(120, 100, 1, 32, nullptr));
    context->work->pictures.paintDC = dc;
  }
  // Each slot's file written from the settings as they stand.
  bool SavePresets() {
    RulClearPresetList(context);
    const std::u16string ini = CfgGetPrinterIniPath(context);
    const std::u16string folder = ini.substr(0, ini.rfind(u'\\') + 1);
    CreateDirectoryW(folder.c_str(), nullptr);
    for (int slot = 0; slot < kPresets; ++slot) {
      const std::string digits = std::to_string(slot);
      const std::u16string number(digits.begin(), digits.end());
      RulAppendPresetListEntry(context, (folder + u"bench" + number + u".nst").c_str(), (u"Preset " + number).c_str(),
                               u"");
      char16_t key[kListKeyChars];
      CfgFormatPresetKey(key, slot, 0);
      if (!UisSavePresetSlot(context, key)) return false;
    }
    return CfgGetPresetCount(context) == kPresets;
  }
};

PresetListBench *ReadyPresets(benchmark::State &state) {
  static PresetListBench bench;
  if (bench.dc) return &bench;
  state.SkipWithError("no presets or picture library");
  return nullptr;
}

void BM_PresetIconListRedraw16(benchmark::State &state) {
  PresetListBench *bench = ReadyPresets(state);
  if (!bench) return;
  for (auto _ : state) {
    for (UINT entry = 0; entry < PresetListBench::kPresets; ++entry) {
      DRAWITEMSTRUCT draw{ODT_LISTBOX, bench->list.id, entry, ODA_DRAWENTIRE, 0, bench->list.window, bench->dc,
                          {0, 0, 120, 100}, kPresetOptionFirst + entry};
      UiDrawPresetIconListItem(bench->context, &bench->page, &bench->list, WM_DRAWITEM, bench->list.id,
                               reinterpret_cast<LPARAM>(&draw));
    }
  }
}
BENCHMARK(BM_PresetIconListRedraw16)->Unit(benchmark::kMillisecond);

void BM_PresetLoads16(benchmark::State &state) {
  PresetListBench *bench = ReadyPresets(state);
  if (!bench) return;
  for (auto _ : state) {
    for (int slot = 0; slot < PresetListBench::kPresets; ++slot) UisLoadPresetSlot(bench->context, slot);
  }
}
BENCHMARK(BM_PresetLoads16)->Unit(benchmark::kMillisecond);

}  // namespace
