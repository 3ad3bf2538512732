// The dialog pages' tools run as programs: melv-pagegen lays out a small
// model and names every control it cannot caption; melvpages draws every
// page of the built driver in both languages, its feature pages filled
// from a seeded user state.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "fresh_root.hpp"
#include "mini_pdf.hpp"
#include "plat/commctrl.h"
#include "plat/driverui.h"
#include "plat/module.h"
#include "plat/spooler.h"
#include "plat/testing.h"
#include "plat/user_script.h"
#include "png_picture.hpp"

namespace {

namespace fs = std::filesystem;
using melv::test::Finished;
using melv::test::root;
using melv::test::run_program;
using melv::test::write_file;

// A model of two pages: a sheet page with a combo, an edit and its spin,
// and a dialog with a check box; the combo shows item 13, whose one value
// is option 2.
void write_small_model() {
  write_file("model/pages.tsv", "# page\tname\tkind\thelp\n1001\tA_PAGE\t0x1\t0\n1012\tA_DIALOG\t0x4\t0\n");
  write_file("model/controls.tsv",
             "# controls\n"
             "1001\t2007\tA_COMBO\t0x2b\t0\t0\t0\t0\t0\t0\t0\t-\n"
             "1001\t2220\tAN_EDIT\t0x3f\t0\t0\t0\t2221\t0\t0\t0\t-\n"
             "1001\t2221\tA_SPIN\t0x17\t0\t0\t0\t2220\t0\t0\t0\t-\n"
             "1012\t2071\tA_CHECK\t0x16\t0\t0\t0\t0\t0\t0\t0\t-\n");
  write_file("model/names.tsv", "1\tA_COMBO\t13\n2\tAN_EDIT\t12\n3\tA_SPIN\t0\n4\tA_CHECK\t0\n");
  write_file("model/option_items.tsv", "13\tSOURCE\n");
  write_file("model/options.tsv", "SOURCE\t-\t1\t2\tTRAY1\nSOURCE\t-\tend\t-\t-\n");
}

// The texts of the small model; the combo's label, its value and the check
// box's caption as given.
std::string strings(bool with_check_caption, const std::string &label = "Tray", const std::string &value = "Tray 1",
                    const std::string &check = "Cover") {
  std::string text = "language 0x0409\nstring 31001 \"Page\"\nstring 31012 \"Dialog\"\nstring 2007 \"" + label +
                     "\"\nstring 2220 \"Length\"\nstring 2 \"" + value + "\"\n";
  for (int id = 3900; id <= 3911; ++id) text += "string " + std::to_string(id) + " \"t\"\n";
  text += "string 20002 \"Change\"\nstring 20003 \"Maintenance\"\n";
  if (with_check_caption) text += "string 2071 \"" + check + "\"\n";
  return text;
}

// A control of a written template: its place and size.
struct Placed {
  int x = 0, y = 0, cx = 0, cy = 0;
  bool found = false;
};

// The place of the control written at `at` ("control KIND ID "title" x y cx cy").
Placed PlacedAt(const std::string &source, size_t at) {
  if (at == std::string::npos) return {};
  const size_t quote = source.find('"', source.find('"', at) + 1);
  Placed placed;
  std::istringstream numbers(source.substr(quote + 1));
  numbers >> placed.x >> placed.y >> placed.cx >> placed.cy;
  placed.found = true;
  return placed;
}

// The control `id` of dialog `dialog` in a source melv-pagegen wrote.
Placed PlacedControl(const std::string &source, int dialog, const std::string &kind, int id) {
  const size_t start = source.find("dialog " + std::to_string(dialog) + "\n");
  const size_t end = source.find("\nend\n", start);
  const size_t at = source.find("control " + kind + " " + std::to_string(id) + " ", start);
  return start == std::string::npos || at > end ? Placed{} : PlacedAt(source, at);
}

TEST(PageGen, ACompleteModelBecomesASourceTheResourceCompilerTakes) {
  write_small_model();
  write_file("strings.mrc", strings(true));
  const std::string out = (root() / "out" / "pages.mrc").string();
  fs::create_directories(root() / "out");
  const Finished run =
      run_program(MELV_TOOL_PAGEGEN, {(root() / "model").string(), (root() / "strings.mrc").string(), out});
  ASSERT_EQ(run.code(), 0) << run.err;
  EXPECT_TRUE(fs::exists(root() / "out" / "pages_8000.cur"));
  EXPECT_TRUE(fs::exists(root() / "out" / "pages_8001.cur"));
  const Finished compiled = run_program(MELV_TOOL_MELVRES, {"-l", "0x409", "--image", (root() / "out.bin").string(),
                                                           "--source", (root() / "out.c").string(), out});
  EXPECT_EQ(compiled.code(), 0) << compiled.err;
}

// Longer texts make wider controls: a label as long as it is on one line
// up to a share, then broken into lines; a combo as wide as its widest
// value; a check box as wide as its caption; nothing on another control.
TEST(PageGen, TheLayoutGivesEveryTextItsRoom) {
  write_small_model();
  struct Case {
    const char *what;
    std::string label, value, check;
  };
  const Case cases[] = {
      {"short texts", "Tray", "Tray 1", "Cover"},
      {"long texts", "Paper source of the pages", "Large-capacity tray of the paper feeder unit",
       "Covers and inserted sheets from another tray"},
      {"a label past its share", "The tray the pages are printed from unless a page names another one", "Tray 1",
       "Cover"},
  };
  std::vector<std::string> sources;
  for (const Case &c : cases) {
    write_file("strings.mrc", strings(true, c.label, c.value, c.check));
    const std::string out = (root() / "pages.mrc").string();
    const Finished run =
        run_program(MELV_TOOL_PAGEGEN, {(root() / "model").string(), (root() / "strings.mrc").string(), out});
    ASSERT_EQ(run.code(), 0) << c.what << ": " << run.err;
    sources.push_back(melv::test::read_file(out));
  }
  const auto label_of = [](const std::string &source) {  // the label before the combo
    return PlacedAt(source, source.rfind("control STATIC 65535", source.find("control COMBOBOX 2007")));
  };
  const Placed short_combo = PlacedControl(sources[0], 1001, "COMBOBOX", 2007);
  const Placed long_combo = PlacedControl(sources[1], 1001, "COMBOBOX", 2007);
  ASSERT_TRUE(short_combo.found && long_combo.found);
  EXPECT_GT(long_combo.cx, short_combo.cx) << "a longer value";
  EXPECT_GT(long_combo.x, short_combo.x) << "after a longer label";
  EXPECT_GT(label_of(sources[1]).cx, label_of(sources[0]).cx);
  EXPECT_EQ(label_of(sources[1]).cy, label_of(sources[0]).cy) << "a label within its share keeps one line";
  EXPECT_GT(label_of(sources[2]).cy, label_of(sources[0]).cy) << "a label past its share breaks into lines";
  EXPECT_GT(PlacedControl(sources[1], 1012, "BUTTON", 2071).cx, PlacedControl(sources[0], 1012, "BUTTON", 2071).cx);
  // The edit and its spin stay beside each other, after the label.
  for (const std::string &source : sources) {
    const Placed edit = PlacedControl(source, 1001, "EDIT", 2220), spin = PlacedControl(source, 1001, "SCROLLBAR", 2221);
    EXPECT_LT(edit.x + edit.cx, spin.x);
    EXPECT_EQ(edit.y, spin.y);
    const Placed combo = PlacedControl(source, 1001, "COMBOBOX", 2007);
    EXPECT_GE(edit.y, combo.y + 14) << "the edit's cell is below the combo's";
  }
}

TEST(PageGen, AControlWithoutItsCaptionIsNamedAndNothingIsWritten) {
  write_small_model();
  write_file("strings.mrc", strings(false));
  const std::string out = (root() / "pages.mrc").string();
  const Finished run =
      run_program(MELV_TOOL_PAGEGEN, {(root() / "model").string(), (root() / "strings.mrc").string(), out});
  EXPECT_EQ(run.code(), 1);
  EXPECT_NE(run.err.find("controls.tsv:5: control 2071 (A_CHECK) on page 1012 has no caption: no string 2071"),
            std::string::npos)
      << run.err;
  EXPECT_FALSE(fs::exists(out));
}

// Both languages drawn into a folder emptied first → the run.
Finished DrawBothLanguages(const fs::path &folder, bool check = false) {
  fs::remove_all(folder);
  if (check) return run_program(MELV_TOOL_MELVPAGES, {folder.string(), "--language", "all", "--check"});
  return run_program(MELV_TOOL_MELVPAGES, {folder.string(), "--language", "all"});
}

// The findings of a checked run, one per line of its messages, and its
// verdict: exit 1 with findings, 0 without, and the count it tells.
std::vector<std::string> Findings(const Finished &run) {
  std::vector<std::string> findings;
  std::istringstream lines(run.err);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("melvpages: us: page ", 0) == 0 || line.rfind("melvpages: gm: page ", 0) == 0)
      findings.push_back(line);
  EXPECT_EQ(run.code(), findings.empty() ? 0 : 1) << run.err;
  EXPECT_NE(run.out.find("melvpages: check: " + std::to_string(findings.size()) + " finding"), std::string::npos)
      << run.out;
  return findings;
}

// The review finds nothing on any page, in both languages and with the
// locks' indicators shown: every text whole, no two controls on one
// another, no empty list, no bare number, no label without its field.
void ExpectNoFinding(const std::vector<std::string> &findings) {
  for (const std::string &finding : findings) ADD_FAILURE() << finding;
}

// A drawn control as controls.tsv lists it.
struct ShownControl {
  bool visible = false;
  int entries = -1;
  std::string text;
  bool found = false;
};

ShownControl FindControl(const std::string &table, int page, int control) {
  const std::string key = std::to_string(page) + "\t" + std::to_string(control) + "\t";
  for (size_t at = 0; at < table.size();) {
    const size_t end = table.find('\n', at);
    const std::string line = table.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? table.size() : end + 1;
    if (line.rfind(key, 0) != 0) continue;
    std::vector<std::string> fields;
    for (size_t from = 0;;) {
      const size_t tab = line.find('\t', from);
      fields.push_back(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
      if (tab == std::string::npos) break;
      from = tab + 1;
    }
    if (fields.size() < 7) break;
    return {fields[3] == "1", std::stoi(fields[4]), fields[6], true};
  }
  return {};
}

// Every page drawn in each language, with an index naming them and one
// index over both, kept in the build folder where a reviewer finds them
// (build/<preset>/pages/all), and checked.
TEST(MelvPages, DrawsEveryPageInBothLanguages) {
  const fs::path all = fs::path(MELV_PAGES_OUTPUT) / "all";
  // What a killed run left in the folder goes; a living run's stays.
  fs::remove_all(all);
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  ASSERT_GT(gone, 0);
  ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
  const fs::path killed = all / (".melvpages." + std::to_string(gone) + "-AbCdEf");
  const fs::path living = all / (".melvpages." + std::to_string(getpid()) + "-AbCdEf");
  for (const fs::path &left : {killed, living}) {
    fs::create_directories(left / "us");
    std::ofstream(left / "us" / "1001-MVX_IDD_PRESET.png") << "cut";
  }
  const Finished run = run_program(MELV_TOOL_MELVPAGES, {all.string(), "--language", "all", "--check"});
  EXPECT_FALSE(fs::exists(killed));
  EXPECT_TRUE(fs::exists(living));
  fs::remove_all(living);
  EXPECT_EQ(run.out.rfind("melvpages: 158 of 158 pages drawn into " + all.string() + "\n", 0), 0u) << run.out;
  ExpectNoFinding(Findings(run));
  // What the check accepts as meant is told apart from the findings, each
  // with its reason, and counted.
  size_t accepted = 0;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) accepted += line.find(": expected: ") != std::string::npos;
  for (const char *language : {"us", "gm"})
    EXPECT_NE(run.out.find(std::string("melvpages: ") + language +
                           ": page 4001 MVX_FILEOPEN: expected: empty list: list 1120 LISTBOX has no entry "
                           "(the common file dialog fills"),
              std::string::npos)
        << run.out;
  EXPECT_NE(run.out.find("melvpages: check: 0 findings, " + std::to_string(accepted) + " expected\n"),
            std::string::npos)
      << run.out;
  struct Case {
    const char *language;
    const char *caption;  // the preset page's, in the index
  };
  for (const Case &c : {Case{"us", "Presets"}, Case{"gm", "Vorgaben"}}) {
    SCOPED_TRACE(c.language);
    const fs::path folder = all / c.language;
    int pictures = 0;
    for (const fs::directory_entry &entry : fs::directory_iterator(folder))
      if (entry.path().extension() == ".png" && fs::file_size(entry.path()) > 0) ++pictures;
    EXPECT_EQ(pictures, 79);
    EXPECT_TRUE(fs::exists(folder / "1001-MVX_IDD_PRESET.png"));
    EXPECT_TRUE(fs::exists(folder / "4006-MVX_IDD_DLG_STATUS.png"));
    const std::string index = melv::test::read_file(folder / "index.html");
    size_t rows = 0;
    for (size_t at = index.find("<tr>"); at != std::string::npos; at = index.find("<tr>", at + 1)) ++rows;
    EXPECT_EQ(rows, 79u);
    EXPECT_NE(index.find(std::string("<br>") + c.caption + "</td>"), std::string::npos);
  }
  const std::string both = melv::test::read_file(all / "index.html");
  EXPECT_NE(both.find("href=\"us/index.html\""), std::string::npos);
  EXPECT_NE(both.find("href=\"gm/index.html\""), std::string::npos);
}

// The seeded user state shows on the feature pages in both languages: the
// lists hold the seeded entries and the summaries and names their texts.
TEST(MelvPages, TheFeaturePagesShowTheSeededState) {
  const Finished run = DrawBothLanguages(root() / "seeded");
  ASSERT_EQ(run.code(), 0) << run.err;
  struct Case {
    int page, control;
    const char *what;
    int entries;       // at least; -1 for a text control
    const char *text;  // contained in its text; empty: any text but none
  };
  const Case cases[] = {
      {1001, 2001, "preset icon list", 3, ""},
      {1002, 2036, "preset choice of a tab page", 3, "Office"},
      {1007, 2139, "maintenance list", 3, "PresetList0"},
      {1007, 2145, "maintenance name", -1, "Office"},
      {1007, 2148, "maintenance summary", -1, "CONFIDENTIAL"},
      {1007, 2148, "maintenance summary's stamp density", -1, ": 50 %"},
      {1007, 2148, "maintenance summary's stamp size", -1, ": 48 pt"},
      {1007, 2148, "maintenance summary's stamp angle", -1, ": 45°"},
      {4032, 3164, "limitation status's scale", -1, ": 100 %"},
      {1003, 2089, "stamp choice", 3, "CONFIDENTIAL"},
      {1006, 2134, "user quality list", 3, ""},
      {1021, 2281, "quality set name", -1, "Photo"},
      {1009, 2385, "font substitution list", 1, "> "},
      {1009, 2384, "device fonts", 5, "Courier"},
      {1017, 2364, "custom size list", 10, "Postcard"},
      {1017, 2365, "custom size name", -1, "Postcard"},
      {1020, 2248, "status summary", -1, ""},
      {4027, 3086, "version summary", -1, ""},
      {4032, 3164, "limitation status", -1, "Letterhead"},
      {1044, 2800, "chapter list", 3, ""},
  };
  for (const char *language : {"us", "gm"}) {
    const std::string table = melv::test::read_file(root() / "seeded" / language / "controls.tsv");
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(language) + ": " + c.what);
      const ShownControl shown = FindControl(table, c.page, c.control);
      ASSERT_TRUE(shown.found);
      EXPECT_TRUE(shown.visible);
      if (c.entries >= 0) {
        EXPECT_GE(shown.entries, c.entries);
      } else if (c.text[0] == 0) {
        EXPECT_FALSE(shown.text.empty());
      }
      EXPECT_NE(shown.text.find(c.text), std::string::npos) << shown.text;
    }
  }
}

// The pages as a printer's context fills them, with the tray, media and
// print-type locks on, kept in the build folder for review and checked.
TEST(MelvPages, DrawsThePagesWithTheirLocksForReview) {
  const fs::path folder = fs::path(MELV_PAGES_OUTPUT) / "locked";
  fs::remove_all(folder);
  const Finished run = run_program(MELV_TOOL_MELVPAGES, {folder.string(), "--locks", "--check"});
  EXPECT_EQ(run.out.rfind("melvpages: 79 of 79 pages drawn into " + folder.string() + "\n", 0), 0u) << run.out;
  ExpectNoFinding(Findings(run));
  // On the basic page the locked controls carry the lock indicator between
  // their label and their box, and the free ones nothing there.
  const melv::test::PngPicture basic((folder / "1002-MVX_IDD_BASIC.png").string());
  ASSERT_TRUE(basic.read());
  struct Row {
    const char *label;
    int top;  // of the control's row, in the picture
    bool locked;
  };
  const Row rows[] = {{"Paper source", 75, true}, {"Paper size", 105, false}, {"Print type", 135, true},
                      {"Print size", 165, false}, {"Media type", 195, true},  {"Output tray", 225, false}};
  for (const Row &r : rows) {
    SCOPED_TRACE(r.label);
    const RECT between{112, r.top, 134, r.top + 22};
    const int marks = basic.count(basic.pixel(between.left, between.top), between, true);
    if (r.locked) {
      EXPECT_GT(marks, 100) << "no lock indicator";
    } else {
      EXPECT_EQ(marks, 0);
    }
  }
}

// The check of a printer as a user has it, unseeded: the check's findings
// of both languages.
std::vector<std::string> CheckPrinter(const std::string &printer) {
  const fs::path folder = root() / ("pages-" + printer);
  fs::remove_all(folder);
  return Findings(
      run_program(MELV_TOOL_MELVPAGES, {folder.string(), "--printer", printer, "--language", "all", "--check"}));
}

constexpr int kEditTab = 2;  // the printing defaults' third page
void ShowEditPage(void *) { SendMessageW(GetActiveWindow(), PSM_SETCURSEL, kEditTab, 0); }

// As a user at a printer's printing defaults: the second preset on the
// presets page, a stamp and its second kind on the edit page, OK; the
// sheet's device mode becomes the printer's default, as the spooler keeps
// it. Answers what went wrong, empty when nothing did.
std::string ChoosePresetAndStamp(const std::u16string &printer) {
  PlatSpoolerActAsAdministrator(TRUE);
  struct Done {
    HANDLE printer = nullptr;
    HMODULE ui = nullptr;
    ~Done() {
      if (ui != nullptr) FreeLibrary(ui);
      if (printer != nullptr) ClosePrinter(printer);
      PlatSpoolerActAsAdministrator(FALSE);
      PlatUserReset();
    }
  } done;
  PRINTER_DEFAULTSW rights{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(printer.c_str(), &done.printer, &rights)) return "the printer cannot be opened";
  DWORD needed = 0;
  GetPrinterDriverW(done.printer, nullptr, 2, nullptr, 0, &needed);
  std::vector<BYTE> info(needed);
  if (needed < sizeof(DRIVER_INFO_2W) || !GetPrinterDriverW(done.printer, nullptr, 2, info.data(), needed, &needed))
    return "its driver cannot be read";
  DRIVER_INFO_2W driver;
  std::memcpy(&driver, info.data(), sizeof driver);
  done.ui = LoadLibraryW(driver.pConfigFile);
  const auto properties = done.ui != nullptr ? reinterpret_cast<PFN_DrvDocumentProperties>(
                                                   GetProcAddress(done.ui, "DrvDocumentProperties"))
                                             : nullptr;
  if (properties == nullptr) return "its user-interface library cannot be loaded";
  std::u16string name = printer;
  const LONG size = properties(nullptr, done.printer, name.data(), nullptr, nullptr, 0);
  if (size <= 0) return "no device-mode size";
  std::vector<uint8_t> defaults(static_cast<size_t>(size)), chosen(static_cast<size_t>(size));
  if (properties(nullptr, done.printer, name.data(), reinterpret_cast<PDEVMODEW>(defaults.data()), nullptr,
                 DM_OUT_BUFFER) != IDOK)
    return "no printing defaults";
  PlatUserChooseIndex(2001, 1);  // the presets page's icon list
  PlatUserCall(ShowEditPage, nullptr);
  PlatUserClick(2088, 0);  // stamp / overlay
  PlatUserChooseIndex(2089, 1);  // its kind
  PlatUserClick(IDOK, 0);
  const LONG answer = properties(nullptr, done.printer, name.data(), reinterpret_cast<PDEVMODEW>(chosen.data()),
                                 reinterpret_cast<PDEVMODEW>(defaults.data()), DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER);
  if (answer != IDOK) return "the sheet answered " + std::to_string(answer);
  if (PlatUserFailedSteps() != 0) return std::to_string(PlatUserFailedSteps()) + " steps could not be taken";
  PRINTER_INFO_8W kept{reinterpret_cast<LPDEVMODEW>(chosen.data())};
  if (!SetPrinterW(done.printer, 8, reinterpret_cast<LPBYTE>(&kept), 0)) return "the defaults cannot be kept";
  return "";
}

// The printers a user has: the one melvprint sets up, as it is, and one
// melvspool adds from the same driver files once a preset and a stamp,
// then two-sided printing and pages per sheet are its saved defaults. Their pages are
// as clean as those of the seeded printer: the driver's default presets,
// quality sets, stamps and custom sizes, the system's fonts.
TEST(MelvPages, AUsersOwnPrintersShowCleanPages) {
  melv::test::write_platform_ini("");  // the test's root is melvprint's state root
  write_file("page.pdf", melv::test::MiniPdf("0 0 0 rg 100 100 50 50 re f"));
  const Finished print = run_program(MELV_TOOL_MELVPRINT, {"--root", root().string(), "--vector", "--dpi", "600",
                                                           "--no-pictures", "--out", (root() / "page.melv").string(),
                                                           (root() / "page.pdf").string()});
  ASSERT_EQ(print.code(), 0) << print.err;
  {
    SCOPED_TRACE("melvprint's printer");
    ExpectNoFinding(CheckPrinter("Kestro MELV"));
  }
  const Finished added = run_program(
      MELV_TOOL_MELVSPOOL, {"add", "Kestro B", "--driver-dir", (root() / "melvprint-driver").string()});
  ASSERT_EQ(added.code(), 0) << added.err;
  ASSERT_EQ(ChoosePresetAndStamp(u"Kestro B"), "");
  const Finished saved =
      run_program(MELV_TOOL_MELVSET, {"Kestro B", "--save", "-o", "DUPLEX=ON", "-o", "NUP=2IN1P1"});
  ASSERT_EQ(saved.code(), 0) << saved.out << saved.err;
  SCOPED_TRACE("the added printer with its saved choices");
  ExpectNoFinding(CheckPrinter("Kestro B"));
  // The presets the driver delivers are the printer's from its set-up; the
  // stamp chosen is on.
  const std::string table = melv::test::read_file(root() / "pages-Kestro B" / "us" / "controls.tsv");
  EXPECT_GE(FindControl(table, 1001, 2001).entries, 3);
}

TEST(MelvPages, RefusesWhatItCannotUse) {
  write_file("a-file", "x");
  const Finished file = run_program(MELV_TOOL_MELVPAGES, {(root() / "a-file").string()});
  EXPECT_EQ(file.code(), 3);
  EXPECT_EQ(file.err.rfind("melvpages: " + (root() / "a-file").string() + ": cannot make the folder", 0), 0u)
      << file.err;
  const Finished language = run_program(MELV_TOOL_MELVPAGES, {(root() / "out").string(), "--language", "fr"});
  EXPECT_EQ(language.code(), 2);
  EXPECT_NE(language.err.find("--language takes us, gm or all"), std::string::npos) << language.err;
  const Finished folder = run_program(MELV_TOOL_MELVPAGES, {});
  EXPECT_EQ(folder.code(), 2);
  EXPECT_NE(folder.err.find("expected one OUTDIR"), std::string::npos) << folder.err;
  const Finished printer = run_program(MELV_TOOL_MELVPAGES, {(root() / "out").string(), "--printer", "No such"});
  EXPECT_EQ(printer.code(), 3);
  EXPECT_NE(printer.err.find("No such: no such printer"), std::string::npos) << printer.err;
}

}  // namespace
