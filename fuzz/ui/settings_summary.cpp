// Settings of any values through melvui's settings summary: the input sets
// items (two bytes pick an item of the catalogue, four give its value; a
// text item takes the next bytes up to a zero as its text), then each of
// the model's four summary layouts is written into a multi-line edit. The
// text stays within its capacity, and the "etc" mark, when written, ends
// it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "core/context.hpp"
#include "core/devmode_merge.hpp"
#include "core/dialog_ids.hpp"
#include "core/dialogs.hpp"
#include "core/driver_folder.hpp"
#include "core/items.hpp"
#include "core/settings_queries.hpp"
#include "plat/controls.h"
#include "plat/host.h"
#include "plat/testing.h"
#include "plat/window.h"
#include "spooler_helpers.hpp"
#include "ui64/features/options/settings_summary.hpp"

namespace {

constexpr int kCapacity = 10240;
constexpr char16_t kMore[] = u"\u30fb\u30fb\u30fb\u30fb\u30fbetc";

[[noreturn]] void Fail(const char *what) {
  fprintf(stderr, "settings summary went wrong: %s\n", what);
  __builtin_trap();
}

struct Summaries {
  SettingsContext *context = nullptr;
  HWND window = nullptr;

  Summaries() {
    std::string root = (std::filesystem::temp_directory_path() / "melvfuzz.XXXXXX").string();
    if (::mkdtemp(root.data()) == nullptr) abort();
    PlatTestSetRoot(root.c_str());
    CfgLibraryAttach();
    HANDLE printer = melv::test::add_printer_with_description(MELV_MODEL_DESCRIPTION);
    if (!printer) abort();
    context = CfgOpenContext(printer, printer, nullptr, kModeCommandString);
    if (!context) abort();
    // The labels come from the UI's resource library, where a context
    // looks for it.
    char host[1024];
    if (!PlatHostPath(CfgGetResourceDllPath(context), host, sizeof host)) abort();
    std::filesystem::create_directories(std::filesystem::path(host).parent_path());
    std::filesystem::copy_file(MELV_UI_RESOURCES_US, host, std::filesystem::copy_options::overwrite_existing);
    // The printer-option page's tray list names the trays.
    PageDescriptor *options = CfgFindPage(context, PageId::MVX_IDD_DIALOG_OPTION);
    if (ControlDescriptor *trays = options ? CfgFindControlById(context, options, ControlId::MVX_IDC_OPTION_CHOICE_SOURCE) : nullptr)
      trays->node = CfgFindUiNode(context, static_cast<uint16_t>(trays->nameIndex));
    window = CreateWindowExW(0, u"EDIT", u"", WS_POPUP | ES_MULTILINE, 0, 0, 400, 300, nullptr, nullptr, nullptr,
                             nullptr);
  }
};

void SetItems(SettingsContext *context, const uint8_t *data, size_t size) {
  const ItemDescriptorTable *items = context->items;
  for (size_t at = 0; at + 6 <= size && items->count > 0;) {
    ItemDescriptor &descriptor = items->rows[(data[at] | data[at + 1] << 8) % items->count];
    const uint32_t value = data[at + 2] | data[at + 3] << 8 | data[at + 4] << 16 | static_cast<uint32_t>(data[at + 5]) << 24;
    at += 6;
    if (CfgIsPointerItem(descriptor.id)) continue;
    const uint32_t type = TypeOfWord(descriptor.sizeWord);
    if (type == kTypeNarrowText || type == kTypeWideText) {
      std::u16string text;
      while (at < size && data[at]) text += static_cast<char16_t>(data[at++] | (value & 0xff00));
      ++at;
      text.resize(std::min<size_t>(text.size(), SizeOfWord(descriptor.sizeWord) / 2));
      CfgWriteItemText(context, &descriptor, text.c_str());
      continue;
    }
    CfgSetItemValue(context, descriptor.id, value);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Summaries summaries;
  SettingsContext *context = summaries.context;
  CfgResetItemsToDefaults(context);
  SetItems(context, data, size);
  const struct {
    PageId page;
    ControlId control;
  } layouts[] = {{PageId::MVX_IDD_MAINTENANCE, ControlId::MVX_IDC_MAINTENANCE_STATUS},
                 {PageId::MVX_IDD_DIALOG_STATUS, ControlId::MVX_IDC_STATUS_LIST},
                 {PageId::MVX_IDD_DIALOG_VERSION2, ControlId::MVX_IDC_VERSION2_STATUS_LIST},
                 {PageId::MVX_IDD_DIALOG_LIMITATION_STATUS, ControlId::MVX_IDC_LIMITATION_STATUS_LIST}};
  for (const auto &l : layouts) {
    PageDescriptor *page = CfgFindPage(context, l.page);
    ControlDescriptor *control = page ? CfgFindControlById(context, page, l.control) : nullptr;
    if (!control) Fail("a summary control is missing");
    control->window = summaries.window;
    SetWindowTextW(summaries.window, u"");
    PgBuildSettingsSummary(context, page, control);
    control->window = nullptr;
    std::u16string text(kCapacity + 2, u'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(summaries.window, text.data(), kCapacity + 2)));
    if (text.size() >= static_cast<size_t>(kCapacity)) Fail("the text outgrew its capacity");
    const size_t more = text.find(kMore);
    if (more != std::u16string::npos && more + std::size(kMore) - 1 != text.size())
      Fail("text follows the etc mark");
  }
  return 0;
}
