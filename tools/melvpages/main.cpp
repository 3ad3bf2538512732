// melvpages: draws every dialog page of the driver's user interface, as a
// printer's settings context shows it through melvui's page procedure, into
// PNG pictures and an index page, for review.
//
//   melvpages [OUTDIR] [--printer NAME] [--language us|gm|all] [--locks] [--check]
//
// Without --printer the pages are those of a printer of the built driver
// installed in a temporary state root (as melvprint installs it), its user
// state seeded first through the driver's services (presets, quality sets,
// stamps, custom sizes, a font substitution, chapters and covers, two
// administrator locks) so the feature pages show filled lists; with it, of
// that printer of the platform's state root as it stands, after the
// first-use refresh of its presets its sheets run and with each language's
// stamp and size lists as a set-up in that language leaves them. --language picks
// the UI resource library (us English, the default; gm German; all both,
// into OUTDIR/us and OUTDIR/gm with OUTDIR/index.html linking them).
// --locks turns the administrator's tray, media and print-type locks on in
// the context first, so the controls they lock show their indicators.
// Pictures go to OUTDIR/<id>-<name>.png, the index to OUTDIR/index.html and
// every drawn control with its entries and text to OUTDIR/controls.tsv.
// --check reviews each page as drawn (page_check.hpp) and names every
// finding, and what the pages mean apart as expected; without OUTDIR it
// draws into a temporary folder it removes.
// OUTDIR is written whole: what a run puts there appears once every file
// of it is written (output_folder.hpp).
// Exit 0 every page drawn (and, checked, no finding), 1 a page could not be
// drawn or a check found something (each named), 2 usage, 3 the folder, the
// state root, the printer or its seed cannot be had, a file cannot be
// written or memory ran out (one message; nothing is added to OUTDIR).
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>

#include "core/build_variant.hpp"
#include "core/context.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/language_codes.hpp"
#include "output_folder.hpp"
#include "page_pictures.hpp"
#include "seed_state.hpp"
#include "plat/module.h"
#include "plat/host.h"
#include "plat/locale.h"
#include "plat/spooler.h"
#include "plat/testing.h"
#include "printer_setup.hpp"
#include "tool_machine.hpp"
#include "ui64/context/ui_context.hpp"
#include "ui64/entry/module_table.hpp"
#include "ui64/hooks/ui_hooks.hpp"
#include "ui64/services/install/install_presets.hpp"
#include "ui64/services/settings/settings_transfer.hpp"
#include "ui64/services/settings/user_settings_files.hpp"
#include "ui64/setup/setup_check.hpp"
#include "values.hpp"

// LeakSanitizer reads this when the program starts: fontconfig keeps blocks
// of its configuration it can no longer reach once parsed.
extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

namespace tool = melv::tool;

constexpr tool::Tool kTool{
    "melvpages",
    "usage: melvpages [OUTDIR] [--printer NAME] [--language us|gm|all] [--locks] [--check]\n"
    "Draws every dialog page of the driver's user interface through melvui's page procedure into\n"
    "OUTDIR/<id>-<name>.png, an index page OUTDIR/index.html and the drawn controls' entries and\n"
    "texts OUTDIR/controls.tsv.\n"
    "  --printer NAME     a printer of the state root as it stands, its presets brought in as its\n"
    "                     sheets bring them at first use (default: the built driver's\n"
    "                     printer in a temporary state root, with presets, stamps, custom sizes and\n"
    "                     the other user lists seeded)\n"
    "  --language L       the UI language: us English (default), gm German, all both into\n"
    "                     OUTDIR/us and OUTDIR/gm\n"
    "  --locks            the tray, media and print-type locks on, so locked controls show their\n"
    "                     indicators\n"
    "  --check            reports, per page and language, every shown list without entries, every\n"
    "                     combo box with entries but none chosen or taller than its line, every\n"
    "                     text drawn cut off or running into the control beside it, every two\n"
    "                     controls lying on one another, every group box framing no control and\n"
    "                     every summary line showing a bare number (OUTDIR may then be left out);\n"
    "                     a case the pages mean is printed as \"expected: ...\" with why, apart\n"
    "                     from the findings\n"
    "Exit: 0 every page drawn and nothing found, 1 a page could not be drawn or the check found\n"
    "something, 2 usage error, 3 the folder, the state root, the printer or its seed cannot be had, a file cannot\n"
    "be written or memory ran out (nothing is then added to OUTDIR).\n"};

constexpr tool::OptionRow kOptions[] = {
    {"printer", 0, true}, {"language", 0, true}, {"locks", 0, false}, {"check", 0, false}};

// The administrator's locks --locks turns on.
constexpr uint16_t kLockItems[] = {melv::item::kdmLock000InfoBitTray, melv::item::kdmLock000InfoBitMedia,
                                   melv::item::kdmLock000InfoBitPrintType};

std::u16string code_of(const std::string &language) { return std::u16string(language.begin(), language.end()); }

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
  CfgSetItemValue(context, melv::item::kdmLanguageID, CfgLanguageIndexFromCode(code_of(language).c_str()));
  if (context->stringModule != nullptr) {  // loaded for the language the printer had
    FreeLibrary(context->stringModule);
    context->stringModule = nullptr;
  }
  return context;
}

// The folder a check without OUTDIR draws into, removed with what it holds.
struct TemporaryFolder {
  std::string path;
  bool make() {
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    path = ((ec ? std::filesystem::path("/tmp") : base) / "melvpages-XXXXXX").string();
    if (mkdtemp(path.data()) != nullptr) return true;
    const int why = errno;
    path.clear();
    errno = why;
    return false;
  }
  ~TemporaryFolder() {
    if (!path.empty()) tool::let_go_of_ending_room();
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
};

// One language's pages into its folder → the pages, or none with why when
// the context or its seed cannot be had.
struct LanguageRun {
  std::string folder;
  std::vector<melv::pages::DrawnPage> pages;
  std::string why;
};

LanguageRun DrawLanguage(HANDLE printer, const std::string &language, const std::string &folder, bool seedLists,
                         bool seedContext, bool given, bool locks, bool check) {
  LanguageRun run{folder, {}, {}};
  SettingsContext *context = OpenContext(printer, language);
  if (context == nullptr) return run.why = "no settings context of the printer", run;
  if (given) {
    // The printer's lists of this language as a set-up in it leaves them:
    // the stamps and sizes of the driver's data ini where the list is
    // empty (a printer set up in one language has none in the other).
    UisRepairUserLists(context);
    // A printer opened for the first time gets its default presets and
    // quality sets as its sheets give them; no one is there to be asked.
    UisRunFirstUsePresetRefresh(context, kFirstUsePrinterApplied);
  }
  const bool seeded = (!seedLists || melv::pages::SeedPrinterLists(printer, context, run.why)) &&
                      (!seedContext || melv::pages::SeedContextSettings(context, run.why));
  if (seeded) {
    if (locks)
      for (const uint16_t lock : kLockItems) CfgSetItemValue(context, lock, 1);
    // The sheet's frame speaks the pages' language, as on a system in it.
    uint32_t sublanguage = 0;
    const uint32_t primary =
        CfgGetLangIdByIndex(static_cast<uint8_t>(CfgLanguageIndexFromCode(code_of(language).c_str())), &sublanguage);
    SetThreadUILanguage(MAKELANGID(primary, sublanguage));
    run.pages = melv::pages::DrawPages(context, folder, check);
    SetThreadUILanguage(0);
  }
  UiReleaseContextAs(context, kReleaseDestroy);
  return run;
}

// A language's run that stopped at a page memory or the disk could not
// take (page_pictures.hpp): its one message and exit 3, the folder `shown`
// as the user named it; 0 when it drew every page it could.
int StoppedShort(const LanguageRun &run, const std::string &shown) {
  if (run.pages.empty()) return 0;
  const melv::pages::DrawnPage &last = run.pages.back();
  if (last.ran_out) {
    std::cerr << kTool.name << ": memory ran out\n";
    return tool::kExitFileError;
  }
  if (last.write_error != 0)
    return tool::file_error(kTool, std::cerr, shown + "/" + std::to_string(last.id) + "-" + last.name + ".png", "write",
                            last.write_error);
  return 0;
}

int run_tool(int argc, char **argv) {
  tool::Arguments args;
  if (const auto done = tool::parse_main_arguments(kTool, kOptions, argc, argv, args)) return *done;
  const bool check = args.has("check");
  if (args.operands.size() > 1 || (args.operands.empty() && !check))
    return tool::usage_error(kTool, std::cerr, check ? "expected at most one OUTDIR" : "expected one OUTDIR");
  const std::string *language_given = args.value("language");
  const std::string language = language_given != nullptr ? *language_given : "us";
  if (language != "us" && language != "gm" && language != "all")
    return tool::usage_error(kTool, std::cerr, "--language takes us, gm or all");
  const std::vector<std::string> languages =
      language == "all" ? std::vector<std::string>{"us", "gm"} : std::vector<std::string>{language};
  melv::print::StateRoot root;
  std::string why;
  const std::string *printer_given = args.value("printer");
  const std::string printer_name = printer_given != nullptr ? *printer_given : melv::print::kPrinterName;
  // The printer is found before any folder is made, so a run that cannot
  // draw leaves nothing behind.
  if (printer_given != nullptr) {
    if (!tool::check_state_root(kTool, std::cerr)) return tool::kExitFileError;
    std::string detail;
    const tool::PrinterFound found = tool::find_printer(printer_name, detail);
    if (found != tool::PrinterFound::ours) return tool::printer_fault(kTool, std::cerr, printer_name, found, detail);
  } else {
    std::string note;
    const bool installed =
        root.use("", why) && melv::print::InstallPrinter(root, melv::print::FindInstallFiles(), why, note) == 0;
    if (!note.empty()) std::cerr << kTool.name << ": note: " << tool::escaped(note) << '\n';
    if (!installed) {
      std::cerr << kTool.name << ": " << tool::escaped(why) << '\n';
      return tool::kExitFileError;
    }
  }
  TemporaryFolder scratch;
  if (args.operands.empty() && !scratch.make())
    return tool::file_error(kTool, std::cerr, "melvpages-XXXXXX", "make a temporary folder", errno);
  const std::string folder = args.operands.empty() ? scratch.path : args.operands[0];
  // OUTDIR is written whole or not at all (output_folder.hpp); a temporary
  // folder goes anyway.
  melv::pages::OutputFolder output;
  if (!args.operands.empty())
    if (const int error = output.open(folder); error != 0)
      return tool::file_error(kTool, std::cerr, folder, "make the folder", error);
  const std::string drawn_into = args.operands.empty() ? folder : output.staging();
  std::error_code ec;
  for (const std::string &each : languages) {
    const std::string made = language == "all" ? drawn_into + "/" + each : drawn_into;
    std::filesystem::create_directories(made, ec);
    if (ec || !std::filesystem::is_directory(made, ec))
      return tool::file_error(kTool, std::cerr, language == "all" ? folder + "/" + each : folder, "make the folder",
                              ec ? ec.value() : ENOTDIR);
  }

  HANDLE printer = nullptr;
  const std::u16string wide_name = melv::spool::to_utf16(printer_name);
  // The temporary printer is administered by this program, as melvspool
  // administers the stand-in spooler: its set-up writes printer data.
  PRINTER_DEFAULTSW administer{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (printer_given == nullptr) PlatSpoolerActAsAdministrator(TRUE);
  if (!OpenPrinterW(reinterpret_cast<LPCWSTR>(wide_name.c_str()), &printer,
                    printer_given == nullptr ? &administer : nullptr)) {
    std::cerr << kTool.name << ": " << tool::escaped(printer_name) << ": the spooler cannot open it (error "
              << GetLastError() << ")\n";
    return tool::kExitFileError;
  }
  // Only the temporary printer is seeded: a given printer is drawn as it is.
  // It is initialised first, as the spooler's printer event has the driver
  // do (its data folder, per-printer ini and lists).
  const bool seed = printer_given == nullptr;
  if (seed) UisRunSetup(printer, nullptr, kSetupInitialize, nullptr, nullptr);
  std::vector<LanguageRun> runs;
  for (size_t n = 0; n < languages.size(); ++n) {
    const std::string into = language == "all" ? drawn_into + "/" + languages[n] : drawn_into;
    runs.push_back(
        DrawLanguage(printer, languages[n], into, seed && n == 0, seed, !seed, args.has("locks"), check));
    if (!runs.back().why.empty()) {
      std::cerr << kTool.name << ": " << tool::escaped(printer_name) << ": " << tool::escaped(runs.back().why)
                << '\n';
      ClosePrinter(printer);
      return tool::kExitFileError;
    }
    if (const int stopped = StoppedShort(runs.back(), language == "all" ? folder + "/" + languages[n] : folder);
        stopped != 0) {
      ClosePrinter(printer);
      return stopped;
    }
  }
  ClosePrinter(printer);
  // A file of the folder drawn into, reported under the name it takes.
  const auto write_into = [&](const std::string &name, const std::string &bytes) {
    const int error = tool::write_whole_file(drawn_into + "/" + name, bytes);
    if (error != 0) tool::file_error(kTool, std::cerr, folder + "/" + name, "write", error);
    return error == 0;
  };
  int failed = 0;
  size_t drawn = 0, found = 0, meant = 0;
  std::ostringstream expected;  // what the pages mean, with why, told apart after the count of pages
  for (size_t n = 0; n < runs.size(); ++n) {
    for (const melv::pages::DrawnPage &page : runs[n].pages) {
      ++drawn;
      for (const melv::pages::Finding &finding : page.findings) {
        const bool meant_so = finding.expected != nullptr;
        (meant_so ? static_cast<std::ostream &>(expected) : std::cerr)
            << kTool.name << ": " << languages[n] << ": page " << page.id << " " << page.name << ": "
            << (meant_so ? "expected: " : "") << melv::pages::KindName(finding.kind) << ": "
            << tool::escaped(finding.what) << (meant_so ? std::string(" (") + finding.expected + ")" : "") << '\n';
        ++(meant_so ? meant : found);
      }
      if (!page.file.empty()) continue;
      ++failed;
      std::cerr << kTool.name << ": page " << page.id << " (" << page.name << ", " << languages[n]
                << "): " << page.problem << '\n';
    }
    const std::string within = language == "all" ? languages[n] + "/" : "";
    if (!write_into(within + "index.html", melv::pages::IndexPage(printer_name, languages[n], runs[n].pages)) ||
        !write_into(within + "controls.tsv", melv::pages::ControlsTable(runs[n].pages)))
      return tool::kExitFileError;
  }
  if (language == "all" && !write_into("index.html", melv::pages::LanguagesPage(printer_name, languages)))
    return tool::kExitFileError;
  if (!args.operands.empty())
    if (const int error = output.place(); error != 0)
      return tool::file_error(kTool, std::cerr, folder, "move the pages into", error);
  if (args.operands.empty())
    std::cout << kTool.name << ": " << drawn - static_cast<size_t>(failed) << " of " << drawn << " pages drawn\n";
  else
    std::cout << kTool.name << ": " << drawn - static_cast<size_t>(failed) << " of " << drawn
              << " pages drawn into " << folder << '\n';
  std::cout << expected.str();
  if (check)
    std::cout << kTool.name << ": check: " << found << (found == 1 ? " finding, " : " findings, ") << meant
              << " expected\n";
  return failed == 0 && found == 0 ? tool::kExitDone : tool::kExitFaults;
}

}  // namespace

int main(int argc, char **argv) { return melv::tool::run_main(kTool.name, argc, argv, run_tool); }
