// melv-modelgen on the model's data and on broken copies of it: every broken
// row is named with its file and line, and nothing is written.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fresh_root.hpp"

namespace {

namespace fs = std::filesystem;

// Result of one generator run: the exit code (-1 when popen failed or the process did not exit
// normally) and everything it printed.
struct GeneratorRun {
  int status;
  std::string output;
};

// Quotes each path in single quotes for the shell and sends stderr into stdout, so the error
// messages can be searched in the captured text. The generator path and string list come from
// MELV_MODELGEN and MELV_UI_STRING_LIST.
GeneratorRun Generate(const fs::path &data, const fs::path &out) {
  std::string command = std::string("'") + MELV_MODELGEN + "' --strings '" + MELV_UI_STRING_LIST + "' '" +
                        data.string() + "' '" + out.string() + "' 2>&1";
  FILE *pipe = ::popen(command.c_str(), "r");
  if (!pipe) return {-1, ""};
  std::string output;
  char chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) output.append(chunk, n);
  int status = ::pclose(pipe);
  // A run ended by a signal maps to -1, so a crash matches neither success (0) nor the failure
  // code (1) the tests expect.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// A copy of the model's data in the test's root, edited line by line.
class DataCopy {
 public:
  // Copies the whole data directory recursively to the fixed path model under the test's root, so
  // each test makes at most one copy.
  DataCopy() : dir_(melv::test::root() / "model") {
    fs::copy(MELV_MODEL_DATA, dir_, fs::copy_options::recursive);
  }
  const fs::path &dir() const { return dir_; }

  // Replaces the first line equal to `from` by `to` (nothing: deletes it);
  // returns "file:line" of that line.
  std::string Edit(const std::string &file, const std::string &from, const std::string &to, bool remove = false) {
    fs::path path = dir_ / file;
    std::ifstream in(path);
    std::vector<std::string> lines;
    std::string line;
    int found = 0;
    while (std::getline(in, line)) {
      lines.push_back(line);
      // found holds the line number counted from 1, so 0 can mean "no match".
      if (!found && line == from) found = static_cast<int>(lines.size());
    }
    // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a string.
    EXPECT_NE(found, 0) << "no line '" << from << "' in " << file;
    if (found == 0) return "";
    if (remove) {
      // The 1-based line number minus one is the vector index.
      lines.erase(lines.begin() + (found - 1));
    } else {
      lines[static_cast<size_t>(found - 1)] = to;
    }
    std::ofstream out(path, std::ios::trunc);
    for (const std::string &l : lines) out << l << '\n';
    // The result has the file:line form the generator prefixes to its messages; the tests search
    // for it followed by ": ".
    return path.string() + ":" + std::to_string(found);
  }

 private:
  fs::path dir_;
};

// On the unedited data the run succeeds and reports the bytes left per area; area 2 has 38 of its
// 5264 bytes free. It writes the tables source and both headers.
TEST(Generator, AcceptsTheModelAndReportsTheSpaceLeft) {
  fs::path out = melv::test::root() / "out";
  GeneratorRun run = Generate(MELV_MODEL_DATA, out);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("area 2: 38 of 5264 bytes left"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("area 3: "), std::string::npos);
  EXPECT_TRUE(fs::exists(out / "model_tables.cpp"));
  EXPECT_TRUE(fs::exists(out / "core" / "item_ids.hpp"));
  EXPECT_TRUE(fs::exists(out / "core" / "model_names.hpp"));
}

// One broken copy of the data. name becomes the test's name. from must equal a whole line of file,
// with tabs between columns. to replaces that line and may add rows through newlines. remove
// deletes the line instead. message is a substring the generator's output must contain. elsewhere
// marks cases reported at a row other than the edited one.
struct Breakage {
  const char *name;
  const char *file;
  const char *from;
  const char *to;
  bool remove;
  const char *message;
  bool elsewhere = false;  // reported at another row than the edited one
};

// Each entry changes one value in a real row. For example, "overlapping fields" moves item 87 from
// byte 440 to 439, where item 55 already lies, and "run end against the widths" says 447 where the
// widths end at 446. The first four entries, in four different rows, are reused together by
// ReportsEveryBrokenRowInOneRun, so their order matters there.
const Breakage kBreakages[] = {
    {"area-2 item over the pointer slots", "area_layout.tsv", "run\t2\t10434\t10434\t342", "run\t2\t10434\t10434\t347",
     false, "item 10434 at area-2 bytes 347-348 lies over the pointer slot of item 10005"},
    {"duplicate name index", "names.tsv", "11\tMVX_dmTTOption\t18", "10\tMVX_dmTTOption\t18", false,
     "duplicate name index 10 (first at line"},
    {"overlapping fields", "area1_runs.tsv", "87\t87\t440\t-\t-", "87\t87\t439\t-\t-", false,
     "item 87 at area-1 bytes 439 overlaps item 55 at byte 439"},
    {"run end against the widths", "area1_runs.tsv", "89\t91\t442\t446\t-", "89\t91\t442\t447\t-", false,
     "the widths of items 89-91 end the run at 446, the row says 447"},
    {"bits of one word split", "area1_runs.tsv", "100\t107\t462\t-\t0-7", "100\t107\t462\t-\t1-8", false,
     "bits of one word split across words"},
    {"field outside its area", "area_layout.tsv", "run\t2\t1453\t1543\t860", "run\t2\t1453\t1543\t864", false,
     "lies outside its area of 5264 bytes"},
    {"duplicate id", "items.tsv", "6\tdmFields\tu32\t1\tno\t-", "5\tdmFields\tu32\t1\tno\t-", false,
     "duplicate item id 5 (first at line"},
    {"missing id", "items.tsv", "100\tkdmHFFuncSelectDate\tbit\t1\tyes\tpreset", "", true,
     "id 100 is missing before item 101"},
    {"list without its end row", "options.tsv", "ORIENTATION\t-\tend\t-\t-", "", true,
     "list ORIENTATION (single) has no end row"},
    {"item 92 without its landscape list", "option_items.tsv", "92\tNUPTYPE", "92\tMEDIATYPE", false,
     "item 92 needs a portrait and a landscape option list"},
    {"described item without a name", "items.tsv", "40\tkdmSrcPaperLengthDot\tu32\t1\tno\t-",
     "40\tkdmSrcPaperLengthDot\tu32\t1\tyes\t-", false, "described item 40 has no row in names.tsv"},
    {"duplicate name", "names.tsv", "11\tMVX_dmTTOption\t18", "11\tMVX_dmColor\t18", false,
     "duplicate name MVX_dmColor"},
    {"map row naming an unknown item", "device_maps.tsv", "tray-field\tkdmTrayField0\t3",
     "tray-field\tkdmTrayFieldX\t3", false, "unknown item 'kdmTrayFieldX'"},
    {"map without its end row", "device_maps.tsv", "media\tend\t-", "", true, "map media has no end row"},
    {"map row after its end row", "device_maps.tsv", "media\tend\t-", "media\tend\t-\nmedia\t1\t1", false,
     "row after the end row of map media", true},
    {"lock pair for a missing item", "lock_pairs.tsv", "11927\t11976\t1494", "11927\t11976\t1510", false,
     "lock code 11973 pairs with item 1556, which is not in the catalogue"},
    {"lock code paired twice", "lock_pairs.tsv", "11923\t11926\t693", "11921\t11924\t693", false,
     "lock code 11921 already pairs at line"},
    {"page control naming an unknown page", "controls.tsv",
     "1001\t2001\tMVX_IDC_PRESET_ICONLIST\t0x32\t0\t0\t0\t2067\t0\t0\t0\t-",
     "1050\t2001\tMVX_IDC_PRESET_ICONLIST\t0x32\t0\t0\t0\t2067\t0\t0\t0\t-", false,
     "control 2001 names unknown page 1050"},
    {"control with an unknown name", "controls.tsv",
     "1001\t2001\tMVX_IDC_PRESET_ICONLIST\t0x32\t0\t0\t0\t2067\t0\t0\t0\t-",
     "1001\t2001\tMVX_IDC_PRESET_ICONLISTS\t0x32\t0\t0\t0\t2067\t0\t0\t0\t-", false,
     "name 'MVX_IDC_PRESET_ICONLISTS' is not in names.tsv"},
    {"item-control row against its control", "item_controls.tsv", "kdmMediaType\t1002\t2064",
     "kdmMediaType\t1002\t2066", false, "control 2066 of page 1002 is bound to item 53, not 54"},
    {"value list without its end row", "value_lists.tsv", "kdmTelLine\tend", "", true,
     "the value list of item 232 has no end row"},
    {"listed default off its list", "value_lists.tsv", "kdmTelLine\t1-4", "kdmTelLine\t2-4", false,
     "default 1 of item 232 is not on its value list", true},
    {"value too large for its item", "value_lists.tsv", "kdmTelLine\t1-4", "kdmTelLine\t1-4,256", false,
     "value 256 does not fit item 232 (at most 255)"},
    {"fixed list without its end row", "fixed_lists.tsv", "7\tend", "", true, "fixed list 7 has no end row"},
    {"fixed list naming a missing id", "fixed_lists.tsv", "8\t10111-10174", "8\t10111-10474", false,
     "id 10435 of fixed list 8 is not in the catalogue"},
    {"custom media off its formula", "custom_media.tsv",
     "2\t13709\twdmCustomMedia2Quot\twdmCustomMedia2Name\twdmMedia2NameCharSet",
     "2\t13709\twdmCustomMedia3Quot\twdmCustomMedia2Name\twdmMedia2NameCharSet", false,
     "item 1498 is not wdmCustomMedia2Quot"},
    {"free-size maximum below its minimum", "free_size_limits.tsv",
     "3\t4\t1\t59528\t6992\t14408\t3022\t59520\t6996\t14400\t3024",
     "3\t4\t1\t59528\t6992\t3000\t3022\t59520\t6996\t14400\t3024", false,
     "maximum 3000 is below its minimum 3022"},
    {"post-format string id twice", "post_format.tsv", "753\t753\t-\t2", "752\t752\t-\t2", false,
     "string id 752 is already in the table at line"},
    {"picture twice", "pictures.tsv", "7002\t0\t0\t0\t0x0\t13\t13\t0\t0\toption_off_grey",
     "7001\t0\t0\t0\t0x0\t13\t13\t0\t0\toption_off_grey", false, "picture 7001 is already in the table at line"},
    {"picture with unknown placement bits", "pictures.tsv", "7006\t0\t0\t0\t0x0\t16\t16\t0\t0\tindicator",
     "7006\t0\t0\t0\t0x8\t16\t16\t0\t0\tindicator", false, "placement flags 0x8 hold unknown bits"},
    {"picture of no size", "pictures.tsv", "7006\t0\t0\t0\t0x0\t16\t16\t0\t0\tindicator",
     "7006\t0\t0\t0\t0x0\t0\t16\t0\t0\tindicator", false, "a picture of 0 x 16 pixels"},
    {"background picture missing", "pictures.tsv", "7006\t0\t0\t0\t0x0\t16\t16\t0\t0\tindicator",
     "7006\t7005\t0\t0\t0x0\t16\t16\t0\t0\tindicator", false, "background picture 7005 is not in the table"},
    {"area past its picture", "picture_areas.tsv", "90\toutput\t8213\t88\t20\t104\t34\t-\t814\t-\t0\t-",
     "90\toutput\t8213\t88\t20\t110\t34\t-\t814\t-\t0\t-", false,
     "area 88,20-110,34 is empty or passes the 108 x 91 picture"},
    {"area key off its list", "picture_areas.tsv", "90\ttray\t8213\t4\t40\t20\t48\t-\t7175\t-\t0\t-",
     "90\ttray\t8213\t4\t40\t20\t48\t-\t814\t-\t0\t-", false, "key 814 is no option id of dmDefaultSource"},
    {"area key twice", "picture_areas.tsv", "90\ttray\t8213\t4\t40\t20\t48\t-\t7175\t-\t0\t-",
     "90\ttray\t8213\t4\t40\t20\t48\t-\t7174\t-\t0\t-", false, "key 7174 already has an area at line"},
    {"area shift naming an unknown item", "picture_areas.tsv",
     "90\ttray\t8213\t4\t40\t20\t48\t-\t7175\t-\t0\t-",
     "90\ttray\t8213\t4\t40\t20\t48\t-\t7175\t-\t0\tkdmNoSuchItem:2:0", false,
     "unknown item 'kdmNoSuchItem'"},
    {"fallback outside its spans", "fallbacks.tsv", "kdmTelNo\tkeep\t0\t-\t-", "kdmOther\tkeep\t0\t-\t-",
     false, "item 10274 lies in no span of the table"},
    {"fallback range upside down", "fallbacks.tsv", "kdmGammaC\tsigned-range\t5\t1\t9",
     "kdmGammaC\tsigned-range\t5\t9\t1", false, "range '9' to '1' is not a range of signed numbers"},
    {"duplicate resolution id", "resolutions.tsv", "4\t1200\t1200", "3\t1200\t1200", false,
     "duplicate resolution id 3"},
    {"language code of three letters", "languages.tsv", "15\t25\t1\t9\t\"ru\"", "15\t25\t1\t9\t\"rus\"", false,
     "language code \"rus\" is not two letters"},
    {"message with an unknown name", "messages.tsv", "MVX_ScaleIllegalMessage\t235\t0",
     "MVX_ScaleIllegalMessages\t235\t0", false, "name 'MVX_ScaleIllegalMessages' is not in names.tsv"},
    {"model flags with three words", "model_flags.tsv", "\"VARNEL strata 720N\"\t3,5,1,0\t1",
     "\"VARNEL strata 720N\"\t3,5,1\t1", false, "words '3,5,1' are not four numbers"},
    {"unknown item set", "items.tsv", "6\tdmFields\tu32\t1\tno\t-", "6\tdmFields\tu32\t1\tno\tpresets", false,
     "sets 'presets' is not '-' or a comma-separated list of preset, quality, stamp"},
    {"constant slot named twice", "constants.tsv", "60\tFreeSizeWidthMax\tnumber\t14408\tcustom paper width maximum, 1200-dpi dots",
     "60\tFreeSizeWidthMin\tnumber\t14408\tcustom paper width maximum, 1200-dpi dots", false,
     "name 'FreeSizeWidthMin' is taken"},
    {"constant slot name with a space", "constants.tsv", "36\tMachineId\tnumber\t90\tmodel machine id (kdmMachineID)",
     "36\tMachine Id\tnumber\t90\tmodel machine id (kdmMachineID)", false, "name 'Machine Id' is not an identifier"},
    {"event code named twice", "module_events.tsv", "event\t54\tFitSizeQuery\tmay the paper decisions fit the size: {answer}",
     "event\t53\tFitSizeQuery\tmay the paper decisions fit the size: {answer}", false, "event 53 is named twice"},
    {"event name taken", "module_events.tsv", "event\t54\tFitSizeQuery\tmay the paper decisions fit the size: {answer}",
     "event\t54\tCreate\tmay the paper decisions fit the size: {answer}", false, "event name 'Create' is taken"},
    {"extra record its control does not read", "control_extra.tsv", "1038\t2249\t1\t0 0 - - - - - -",
     "1038\t2263\t1\t0 0 - - - - - -", false, "a control of kind 0x3f reads no extra record 1"},
    {"link off its page", "controls.tsv",
     "1038\t2263\tMVX_IDC_USER_QUALITY_EDIT_BRIGHTNESS\t0x3f\t0\t0\t0\t2264\t0\t0\t0\t-",
     "1038\t2263\tMVX_IDC_USER_QUALITY_EDIT_BRIGHTNESS\t0x3f\t0\t0\t0\t2067\t0\t0\t0\t-", false,
     "links control 2067, which page 1038 does not have"},
    {"step target off its page", "control_extra.tsv", "1038\t3445\t+\t2273 -1", "1038\t3445\t+\t2001 -1", false,
     "page 1038 has no control 2001"},
    {"element row apart from its record", "control_extra.tsv", "1038\t3445\t+\t2273 -1",
     "1038\t3446\t+\t2273 -1", false, "element row of control 3446 does not follow a record row of that control"},
    {"second extra record for a control", "control_extra.tsv", "1038\t3446\t5\t-", "1038\t3445\t5\t-", false,
     "control 3445 of page 1038 already has an extra record"},
    {"switch that is no one-bit item", "control_extra.tsv", "1065\t2817\tswitches\t349-380,447-478,615-646",
     "1065\t2817\tswitches\t349-380,447-478,615-646,13", false, "item 13 is not a one-bit item"},
    {"switch list without its items", "control_extra.tsv", "1065\t2817\tswitches\t349-380,447-478,615-646", "",
     true, "switch list 2817 of page 1065 has no items in control_extra.tsv"},
    {"preview role bound to no item", "control_extra.tsv",
     "1002\t2039\t8\twdmWmChar wdmWmFontName wdmWmFontStyle wdmWmEffect wdmWmColor wdmWmDensity wdmWmAngle "
     "wdmWmFontPoint wdmWmImage wdmWmFontScale wdmWmPosi wdmWmPosiTile wdmWmOpaque",
     "1002\t2039\t8\tMVX_IDD_BASIC wdmWmFontName", false, "name 'MVX_IDD_BASIC' is bound to no item"},
    {"step entry with a third value", "control_extra.tsv", "1038\t3445\t+\t2273 -1",
     "1038\t3445\t+\t2273 -1 5", false, "an element of extra kind 5 has 2 values, not 3"},
    {"summary lines on a record of extra kind 4", "control_extra.tsv", "1020\t2248\t4\t0 0",
     "1020\t2248\t4\t0 0\n1020\t2248\t+\t240 - -", false, "a record of extra kind 4 takes no element rows", true},
    {"summary label outside the string list", "summary_layouts.tsv", "4027\t3086\t13331\t-\t-",
     "4027\t3086\t65000\t-\t-", false, "label 65000 is not in the UI's string list"},
    {"summary value of an unknown name", "summary_layouts.tsv",
     "4027\t3086\t13335\t-\tMVX_IDC_VERSION_EDIT_USERCODE", "4027\t3086\t13335\t-\tMVX_IDC_VERSION_EDIT_USER",
     false, "name 'MVX_IDC_VERSION_EDIT_USER' is not in names.tsv"},
    {"summary line of a control without a layout record", "summary_layouts.tsv", "4027\t3086\t13331\t-\t-",
     "4027\t3085\t13331\t-\t-", false, "control 3085 of page 4027 has no extra record of kind 4"},
    {"command code past 16 bits", "module_events.tsv", "command\t901\tSeparationCycle\tthe separation-sheet cycle follows the copy count",
     "command\t65536\tSeparationCycle\tthe separation-sheet cycle follows the copy count", false,
     "code '65536' is not a number from 0 to 65535"},
};

// Test listings show a case by its name, not by its bytes.
void PrintTo(const Breakage &b, std::ostream *os) { *os << b.name; }

// Runs the test below once for each entry of kBreakages.
class GeneratorBreakage : public ::testing::TestWithParam<Breakage> {};

// Each breakage must make the generator exit with 1, print its message and leave no tables source
// behind.
TEST_P(GeneratorBreakage, NamesTheBrokenRowAndWritesNothing) {
  const Breakage &b = GetParam();
  DataCopy data;
  std::string where = data.Edit(b.file, b.from, b.to, b.remove);
  fs::path out = melv::test::root() / "out";
  GeneratorRun run = Generate(data.dir(), out);
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find(b.message), std::string::npos) << run.output;
  EXPECT_FALSE(fs::exists(out / "model_tables.cpp"));
  // Row edits are named at the edited line; a deleted row at a later one.
  if (!b.remove && !b.elsewhere && std::string(b.file) != "option_items.tsv" &&
      std::string(b.name) != "described item without a name") {
    EXPECT_NE(run.output.find(where + ": "), std::string::npos) << where << "\n" << run.output;
  }
}

// Test names may hold only letters, digits and underscores, so every other character of a case's
// name becomes '_'; "area-2 item over the pointer slots" becomes
// area_2_item_over_the_pointer_slots.
INSTANTIATE_TEST_SUITE_P(Breakages, GeneratorBreakage, ::testing::ValuesIn(kBreakages),
                         [](const ::testing::TestParamInfo<Breakage> &param) {
                           std::string name;
                           for (const char *c = param.param.name; *c; ++c) name += std::isalnum(*c) ? *c : '_';
                           return name;
                         });

// Every extra kind the model may use comes out as its record, and the
// control's row points at it: a tab list, a two-part caption and scroll
// steps on controls made for the case, summary lines on a summary edit.
TEST(Generator, WritesEachExtraKindAndPointsItsControlAtIt) {
  DataCopy data;
  // Replacing this existing control row by itself plus two more adds controls 3900 (kind 0x68) and
  // 3901 (kind 0x18) to page 1038 without disturbing it.
  const std::string step = "1038\t3446\tMVX_IDC_USER_BALANCE_BUTTON_STEP_UP\t0x15\t0\t0\t0\t0\t0\t0\t0\t-";
  data.Edit("controls.tsv", step,
            step + "\n1038\t3900\tMVX_IDC_PRESET_BUTTON_CHANGE\t0x68\t0\t0\t0\t0\t0\t0\t0\t-"
                   "\n1038\t3901\tMVX_IDC_PRESET_BUTTON_DEFAULT\t0x18\t0\t0\t0\t0\t0\t0\t0\t-");
  // The kind-4 record of 1007/2148 changes from "0 0" to "1 7001", and new records follow: kind 6
  // with two element rows for 3900, kind 9 for 3901 and kind 3 for 2264.
  data.Edit("control_extra.tsv", "1007\t2148\t4\t0 0",
            "1007\t2148\t4\t1 7001\n"
            "1038\t3900\t6\t-\n1038\t3900\t+\t100 2273 2275\n1038\t3900\t+\t101 2277\n"
            "1038\t3901\t9\t10 11 0 1\n1038\t2264\t3\t1 -2 0");
  fs::path out = melv::test::root() / "out";
  GeneratorRun run = Generate(data.dir(), out);
  ASSERT_EQ(run.status, 0) << run.output;
  std::ifstream in(out / "model_tables.cpp");
  std::stringstream text;
  text << in.rdbuf();
  const std::string tables = text.str();
  // Each fragment ties input to output. Element row "100 2273 2275" becomes {100, 2, ...} because
  // it lists two ids. The kind-4 record's 1 and 7001 appear as 1u, 7001. The summary entries carry
  // 104 and 24, the decimal values of 0x68 and 0x18.
  for (const char *expected : {
           "constexpr TabEntry kExtraEntries_1038_3900[] = {\n    {100, 2, kExtraTab_1038_3900_0},\n"
           "    {101, 1, kExtraTab_1038_3900_1},\n};",
           "constexpr uint16_t kExtraTab_1038_3900_0[] = {2273, 2275};",
           "constexpr ExtraTabList kExtra_1038_3900 = {6, 2, kExtraEntries_1038_3900};",
           "constexpr ExtraJoinedCaption kExtra_1038_3901 = {9, 10, 11, 0, 1u};",
           "constexpr ExtraScrollSteps kExtra_1038_2264 = {3, 1, -2, 0};",
           "constexpr ExtraListNotes kExtra_1007_2148 = {4, 91, 1u, 7001, kExtraEntries_1007_2148};",
           "constexpr SummaryEntry kExtraEntries_1007_2148[] = {\n    {1001, 0, ",
           ", 3900, 104, ", "&kExtra_1038_3900, ", ", 3901, 24, ", "&kExtra_1038_3901, ", "&kExtra_1038_2264, ",
       }) {
    // Fragments are searched one by one, so their order in the file is not checked.
    EXPECT_NE(tables.find(expected), std::string::npos) << expected;
  }
}

// One run names every broken row, not only the first.
TEST(Generator, ReportsEveryBrokenRowInOneRun) {
  // All four edits go to one copy before a single run; none deletes a row, so each has a location
  // to look for.
  DataCopy data;
  std::vector<std::string> where;
  for (int i = 0; i < 4; ++i) {
    const Breakage &b = kBreakages[i];
    where.push_back(data.Edit(b.file, b.from, b.to));
  }
  GeneratorRun run = Generate(data.dir(), melv::test::root() / "out");
  EXPECT_EQ(run.status, 1);
  for (int i = 0; i < 4; ++i) {
    // Both the file:line and the message of every edit must appear, which shows the generator
    // keeps going after the first error.
    EXPECT_NE(run.output.find(where[static_cast<size_t>(i)] + ": "), std::string::npos) << where[i];
    EXPECT_NE(run.output.find(kBreakages[i].message), std::string::npos) << kBreakages[i].message;
  }
}

}  // namespace
