// melvpages: draws every dialog page of the driver's user interface, as a
// printer's settings context shows it through melvui's page procedure, into
// PNG pictures and an index page, for review.
//
//   melvpages OUTDIR [--printer NAME] [--language us|gm] [--locks]
//
// Without --printer the pages are those of a printer of the built driver
// installed in a temporary state root (as melvprint installs it); with it,
// of that printer of the platform's state root. --language picks the UI
// resource library (us English, the default; gm German). --locks turns the
// administrator's tray, media and print-type locks on in the context first,
// so the controls they lock show their indicators. Pictures go to
// OUTDIR/<id>-<name>.png, the index to OUTDIR/index.html. Exit 0 every page
// drawn, 1 a page could not be drawn (each named), 2 usage, 3 the folder,
// the state root or the printer cannot be had.
#include <filesystem>
#include <iostream>
#include <string>

#include "core/build_variant.hpp"
#include "core/context.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/language_codes.hpp"
#include "page_pictures.hpp"
#include "plat/module.h"
#include "plat/host.h"
#include "plat/spooler.h"
#include "printer_setup.hpp"
#include "tool_convention.hpp"
#include "ui64/context/ui_context.hpp"
#include "ui64/entry/module_table.hpp"
#include "ui64/pending/ui_hooks.hpp"
#include "ui64/services/settings_transfer.hpp"
#include "values.hpp"

// LeakSanitizer reads this when the program starts: fontconfig keeps blocks
// of its configuration it can no longer reach once parsed.
extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

namespace tool = melv::tool;

constexpr tool::Tool kTool{
    "melvpages",
    "usage: melvpages OUTDIR [--printer NAME] [--language us|gm] [--locks]\n"
    "Draws every dialog page of the driver's user interface through melvui's page procedure into\n"
    "OUTDIR/<id>-<name>.png and an index page OUTDIR/index.html.\n"
    "  --printer NAME     a printer of the state root (default: the built driver's printer in a\n"
    "                     temporary state root)\n"
    "  --language us|gm   the UI language: us English (default), gm German\n"
    "  --locks            the tray, media and print-type locks on, so locked controls show their\n"
    "                     indicators\n"
    "Exit: 0 every page drawn, 1 a page could not be drawn, 2 usage error, 3 the folder, the state root\n"
    "or the printer cannot be had.\n"};

constexpr tool::OptionRow kOptions[] = {{"printer", 0, true}, {"language", 0, true}, {"locks", 0, false}};

// The administrator's locks --locks turns on.
constexpr uint16_t kLockItems[] = {melv::item::kdmLock000InfoBitTray, melv::item::kdmLock000InfoBitMedia,
                                   melv::item::kdmLock000InfoBitPrintType};

// Opens the printer's context in the UI's build, in the language asked for,
// with the library's feature modules and hooks as its attach sets them.
SettingsContext *OpenContext(HANDLE printer, const std::string &language) {
  CfgSetBuildVariant(CoreVariant::Ui);
  static const CoreHooks hooks = [] {
    CoreHooks made = UiCoreHooks();
    made.getFeatureModules = UiGetFeatureModules;
    return made;
  }();
  CfgSetHooks(&hooks);
  const UiHooks uiHooks = UiLibraryHooks();
  UiSetHooks(&uiHooks);
  SettingsContext *context = UiOpenContextForPrinter(printer, kUiModeSheet, nullptr);
  if (context == nullptr) return nullptr;
  const std::u16string code(language.begin(), language.end());
  CfgSetItemValue(context, melv::item::kdmLanguageID, CfgLanguageIndexFromCode(code.c_str()));
  if (context->stringModule != nullptr) {  // loaded for the language the printer had
    FreeLibrary(context->stringModule);
    context->stringModule = nullptr;
  }
  return context;
}

}  // namespace

int main(int argc, char **argv) {
  tool::Arguments args;
  if (const auto done = tool::parse_main_arguments(kTool, kOptions, argc, argv, args)) return *done;
  if (args.operands.size() != 1) return tool::usage_error(kTool, std::cerr, "expected one OUTDIR");
  const std::string *language_given = args.value("language");
  const std::string language = language_given != nullptr ? *language_given : "us";
  if (language != "us" && language != "gm") return tool::usage_error(kTool, std::cerr, "--language takes us or gm");
  const std::string &folder = args.operands[0];
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec || !std::filesystem::is_directory(folder, ec))
    return tool::file_error(kTool, std::cerr, folder, "make the folder", ec ? ec.value() : ENOTDIR);

  melv::print::StateRoot root;
  std::string why;
  const std::string *printer_given = args.value("printer");
  const std::string printer_name = printer_given != nullptr ? *printer_given : melv::print::kPrinterName;
  char reason[512] = {};
  const bool ready = printer_given != nullptr
                         ? PlatCheckStateRoot(reason, sizeof reason) != 0 || (why = reason, false)
                         : root.use("", why) && melv::print::InstallPrinter(root, melv::print::FindInstallFiles(), why);
  if (!ready) {
    std::cerr << kTool.name << ": " << tool::escaped(why) << '\n';
    return tool::kExitFileError;
  }
  HANDLE printer = nullptr;
  const std::u16string wide_name = melv::spool::to_utf16(printer_name);
  if (!OpenPrinterW(reinterpret_cast<LPCWSTR>(wide_name.c_str()), &printer, nullptr)) {
    std::cerr << kTool.name << ": no printer '" << tool::escaped(printer_name) << "'\n";
    return tool::kExitFileError;
  }
  SettingsContext *context = OpenContext(printer, language);
  if (context == nullptr) {
    std::cerr << kTool.name << ": " << tool::escaped(printer_name) << ": no settings context of the printer\n";
    ClosePrinter(printer);
    return tool::kExitFileError;
  }
  if (args.has("locks"))
    for (const uint16_t lock : kLockItems) CfgSetItemValue(context, lock, 1);
  const std::vector<melv::pages::DrawnPage> pages = melv::pages::DrawPages(context, folder);
  UiReleaseContextAs(context, kReleaseDestroy);
  ClosePrinter(printer);
  int failed = 0;
  for (const melv::pages::DrawnPage &page : pages)
    if (page.file.empty()) {
      ++failed;
      std::cerr << kTool.name << ": page " << page.id << " (" << page.name << "): " << page.problem << '\n';
    }
  if (!tool::write_output(kTool, std::cerr, folder + "/index.html",
                          melv::pages::IndexPage(printer_name, language, pages)))
    return tool::kExitFileError;
  std::cout << kTool.name << ": " << pages.size() - static_cast<size_t>(failed) << " of " << pages.size()
            << " pages drawn into " << folder << '\n';
  return failed == 0 ? tool::kExitDone : tool::kExitFaults;
}
