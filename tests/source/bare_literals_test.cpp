// Numbers that have a name are written by it. Each rule names the files it
// reads, a line pattern whose first group is the number (the first two for
// a page and control pair, or a page's name and a control number), the set
// the number must belong to for the line to be a fault (the model's page
// ids, its control ids, its event codes, or any number) and the name to
// write instead. A line is a fault when any match of the pattern on it is.
// A literal meant as it is goes into the allow-list with its reason. A new
// vocabulary is one more row of kRules.
#include <fnmatch.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace bare_literals_test {

// PagePair: group 1 a page (a number or a PageId name), group 2 a control.
enum class Values { Any, PageIds, ControlIds, PagePair, Events };

struct Rule {
  const char *what;     // the fault, as a reader would say it
  const char *files;    // fnmatch pattern over the path from the source root ('*' crosses '/')
  const char *needle;   // a plain substring every faulty line holds (a cheap first test)
  const char *pattern;  // ECMAScript; group 1 is the number
  Values values;
  const char *use;  // what to write instead
};

constexpr Rule kRules[] = {
    {"a page id declared as a local number", "*.?pp", "Page", R"(\bk\w*Page\w*\s*=\s*(\d+)\b)", Values::PageIds,
     "PageId::<name> of core/dialog_ids.hpp"},
    {"a dialog id declared as a local number", "*.?pp", "Dialog", R"(\bk\w*Dialog\w*\s*=\s*(\d+)\b)", Values::PageIds,
     "PageId::<name> of core/dialog_ids.hpp"},
    {"a control id declared as a local number", "*.?pp", "=", R"(\bk[A-Z]\w*\s*=\s*(\d+)\s*[;,])", Values::ControlIds,
     "ControlId::<name> of core/dialog_ids.hpp"},
    {"a page or control id named only in a comment", "*.?pp", "MVX_ID", R"((?:^|[^\w.])(\d+)\b[^/]*//\s*MVX_ID[DC]_)",
     Values::Any, "PageId::<name> or ControlId::<name> of core/dialog_ids.hpp"},
    {"merge flags written as a number", "*.?pp", "Merge",
     R"((?:\bkMerge\w*|Merge\w*Flags\w*)\s*=\s*(0x[0-9a-fA-F]+)\b)", Values::Any,
     "the kMerge* names of core/work/merge_state.hpp"},
    {"merge flags passed as a number", "*.?pp", "Merge",
     R"(MergeIncomingDevmode\((?:[^()]|\([^()]*\))*,\s*(0x[0-9a-fA-F]+|\d+)\s*\))", Values::Any,
     "the kMerge* names of core/work/merge_state.hpp"},
    {"a platform name declared again", "*.?pp", "constexpr",
     R"(constexpr\s+\w+\s+(?:EN|DM|CBN|BN|LBN)_\w+\s*=\s*(\w+))", Values::Any,
     "the platform's own name (plat/controls.h, plat/devmode.h)"},
    {"a platform number named only in a comment", "*.?pp", "//",
     R"(=\s*(0x[0-9a-fA-F]+|\d+)u?\s*;\s*//\s*(?:EN|DM|CBN|BN|LBN)_[A-Z]+)", Values::Any,
     "the platform's own name (plat/controls.h, plat/devmode.h)"},
    {"a control of a named page written as a number", "*.?pp", "PageId::", R"(PageId::(\w+)\s*,\s*(\d+)\b)",
     Values::PagePair, "ControlId::<name> of core/dialog_ids.hpp"},
    {"a page and control pair written as numbers", "*.?pp", ",", R"((?:[{(]|,\s)\s*(\d+)\s*,\s*(\d+)\b)",
     Values::PagePair, "PageId::<name>, ControlId::<name> of core/dialog_ids.hpp"},
    {"a list of control ids written as numbers", "*.?pp", "constexpr",
     R"(constexpr\s+(?:std::initializer_list<|std::array<)?u?int\d+_t\b[^=]*=\s*\{\s*(\d+)\b)", Values::ControlIds,
     "ControlId::<name> of core/dialog_ids.hpp, in a list of ControlId"},
    {"a list of page ids written as numbers", "*.?pp", "constexpr",
     R"(constexpr\s+(?:std::initializer_list<|std::array<)?u?int\d+_t\b[^=]*=\s*\{\s*(\d+)\b)", Values::PageIds,
     "PageId::<name> of core/dialog_ids.hpp, in a list of PageId"},
    {"an event code declared as a local number", "*.?pp", "Event", R"(\bk\w*Event\w*\s*=\s*(\d+)\b)", Values::Events,
     "kEvent<name> of core/model_names.hpp"},
    {"an event raised by its number", "*.?pp", "Event(", R"(Broadcast\w*Event\(\s*\w+\s*,\s*(\d+)\b)", Values::Events,
     "kEvent<name> of core/model_names.hpp"},
    {"an event compared with its number", "*.?pp", "event", R"(\bevent\s*[!=]=\s*(\d+)\b)", Values::Events,
     "kEvent<name> of core/model_names.hpp"},
};

struct Allowed {
  const char *file;    // path from the source root
  const char *text;    // a substring of the line ("" for every line of the file)
  const char *reason;  // why the literal is meant
};

constexpr Allowed kAllowed[] = {
    {"tests/source/bare_literals_test.cpp", "", "the check's own rules and fixtures"},
    {"core/include/core/work/merge_state.hpp", "", "where the merge flags get their names"},
    {"src/code64/ui64/runner/file_dialog_request.hpp", "kFileDialogTextChars = 1025", "a length in characters"},
    {"core/include/core/work/file_dialog_state.hpp", "kFileDialogPathChars = 1025", "a length in characters"},
    {"src/code64/ui64/runner/sub_dialog_runner.cpp", "kGroupCaption = 5001", "a string id"},
    // The layout tool writes the templates the page ids name; it runs before
    // the settings library and its generated names exist.
    {"tools/melvpagegen/layout.cpp", "", "the tool is built before the generated names"},
    {"src/code64/ui64/features/stamps/stamp_list.cpp", "MVX_IDD_DIALOG_STAMP_CHAR, 5005}", "a title string id"},
    {"tests/core/description/generator_test.cpp", "kExtraTab_", "the generator's expected output"},
    // The page checker and its test speak of pages and controls by the
    // numbers of the templates; they are built without the settings library.
    {"tools/melvpages/page_check.cpp", "", "the checker reads templates by number"},
    {"tests/tools/pages_tools_test.cpp", "", "the page tool's findings name numbers"},
};

// The fields of each row of a tab-separated model file.
std::vector<std::vector<std::string>> Rows(const char *name) {
  std::vector<std::vector<std::string>> rows;
  std::ifstream in(std::filesystem::path(MELV_MODEL_DATA_DIR) / name);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::vector<std::string> &row = rows.emplace_back();
    for (std::string field; std::getline(fields, field, '\t');) row.push_back(field);
  }
  return rows;
}

struct Vocabulary {
  std::set<long> pages, controls, events;
  std::map<std::string, long> pageNames;
};

const Vocabulary &ModelVocabulary() {
  static const Vocabulary vocabulary = [] {
    Vocabulary v;
    for (const auto &row : Rows("pages.tsv")) {
      v.pages.insert(std::stol(row.at(0), nullptr, 0));
      v.pageNames[row.at(1)] = std::stol(row.at(0), nullptr, 0);
    }
    // A name the data gives several ids (a radio list's placeholder) is
    // generated for none of them: those ids have no name to use.
    std::map<std::string, std::set<long>> idsOfName;
    for (const auto &row : Rows("controls.tsv")) idsOfName[row.at(2)].insert(std::stol(row.at(1), nullptr, 0));
    for (const auto &[name, ids] : idsOfName)
      if (ids.size() == 1) v.controls.insert(*ids.begin());
    for (const auto &row : Rows("module_events.tsv"))
      if (row.at(0) == "event") v.events.insert(std::stol(row.at(1), nullptr, 0));
    return v;
  }();
  return vocabulary;
}

struct Finding {
  std::string file;
  int line;
  const Rule *rule;
  std::string text;
};

bool IsAllowed(const std::string &file, const std::string &line) {
  for (const Allowed &allowed : kAllowed)
    if (file == allowed.file && line.find(allowed.text) != std::string::npos) return true;
  return false;
}

bool IsPage(const std::string &page, const Vocabulary &vocabulary) {
  if (vocabulary.pageNames.count(page)) return true;
  return std::isdigit(static_cast<unsigned char>(page[0])) && vocabulary.pages.count(std::stol(page, nullptr, 0));
}

bool InSet(const Rule &rule, const std::smatch &match, const Vocabulary &vocabulary) {
  const auto value = [&match](int group) { return std::stol(match[group].str(), nullptr, 0); };
  switch (rule.values) {
    case Values::Any:
      return true;
    case Values::PageIds:
      return vocabulary.pages.count(value(1)) != 0;
    case Values::ControlIds:
      return vocabulary.controls.count(value(1)) != 0;
    case Values::Events:
      return vocabulary.events.count(value(1)) != 0;
    case Values::PagePair:
      return IsPage(match[1].str(), vocabulary) && vocabulary.controls.count(value(2)) != 0;
  }
  return false;
}

// Any match of the rule's pattern on the line is in the rule's set.
bool Trips(const Rule &rule, const std::regex &pattern, const std::string &line, const Vocabulary &vocabulary) {
  for (auto it = std::sregex_iterator(line.begin(), line.end(), pattern); it != std::sregex_iterator(); ++it)
    if (InSet(rule, *it, vocabulary)) return true;
  return false;
}

// A cheap first test for the page and control rules, which read most
// lines: a line without a number as long as the shortest id holds none.
bool IsIdSet(Values values) {
  return values == Values::PageIds || values == Values::ControlIds || values == Values::PagePair;
}

size_t Digits(long value) { return std::to_string(value).size(); }

size_t IdDigits(const Vocabulary &vocabulary) {
  size_t digits = 0;
  for (const std::set<long> *ids : {&vocabulary.pages, &vocabulary.controls})
    if (!ids->empty()) digits = digits == 0 ? Digits(*ids->begin()) : std::min(digits, Digits(*ids->begin()));
  return std::max<size_t>(digits, 1);
}

size_t LongestDigitRun(const std::string &line) {
  size_t longest = 0, run = 0;
  for (const char c : line) {
    run = std::isdigit(static_cast<unsigned char>(c)) ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

// The faults of one file's text under every rule.
std::vector<Finding> Scan(const std::string &file, const std::string &text, const Vocabulary &vocabulary) {
  static const std::vector<std::regex> patterns = [] {
    std::vector<std::regex> compiled;
    for (const Rule &rule : kRules) compiled.emplace_back(rule.pattern);
    return compiled;
  }();
  const size_t idDigits = IdDigits(vocabulary);
  std::vector<Finding> found;
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    const bool mayHoldId = LongestDigitRun(line) >= idDigits;
    for (size_t r = 0; r < std::size(kRules); ++r) {
      const Rule &rule = kRules[r];
      if (line.find(rule.needle) == std::string::npos || fnmatch(rule.files, file.c_str(), 0) != 0) continue;
      if (IsIdSet(rule.values) && !mayHoldId) continue;
      if (Trips(rule, patterns[r], line, vocabulary) && !IsAllowed(file, line))
        found.push_back({file, number, &rule, line});
    }
  }
  return found;
}

// Seeded lines: each names the rule it must trip, or none.
TEST(BareLiterals, EachRuleFindsItsFaultAndLeavesOtherNumbers) {
  const Vocabulary vocabulary{
      {1003, 1010, 1030}, {2007, 2088, 2407, 2861}, {18, 67}, {{"MVX_IDD_PRESET", 1001}, {"MVX_IDD_EDIT", 1003}}};
  const struct {
    const char *line;
    const char *rule;  // nullptr: no fault
  } cases[] = {
      {"constexpr uint16_t kEditPage = 1003;", "a page id declared as a local number"},
      {"inline constexpr uint16_t kInitialSettingsPage = 1010;  // labels", "a page id declared as a local number"},
      {"constexpr uint16_t kChapterDialog = 1010;", "a dialog id declared as a local number"},
      {"constexpr uint16_t kNameChars = 1025;", nullptr},
      {"constexpr uint16_t kPageCount = 4;", nullptr},
      {"constexpr uint16_t kStampChoice = 2088;", "a control id declared as a local number"},
      {"constexpr uint16_t kStampChoice = 2089;", nullptr},
      {"constexpr uint16_t kSummary = 2861, kFile = 2089;", "a control id declared as a local number"},
      {"    {kEditPage, 2407},  // MVX_IDC_EDIT_BUTTON_OVERLAY", "a page or control id named only in a comment"},
      {"constexpr UiPageControlPair kSourceTrays[] = {{PageId::MVX_IDD_PRESET, 2007}, {0, 0}};",
       "a control of a named page written as a number"},
      {"    {PageId::MVX_IDD_EDIT, ControlId::MVX_IDC_EDIT_CHOICE_STAMP, kStampOn},", nullptr},
      {"    {kCharStamp, PageId::MVX_IDD_EDIT, 13187},", nullptr},
      {"    {1030, 2861, item::kdmFuncSelectCover},", "a page and control pair written as numbers"},
      {"  TakeNameIndex(context, 1003, 2407, {1010, 2088});", "a page and control pair written as numbers"},
      {"    {2400, 2088}, {1003, 15},", nullptr},
      {"constexpr uint16_t kPageChoices[] = {2007, 2017};", "a list of control ids written as numbers"},
      {"constexpr std::initializer_list<uint16_t> kStampControls = {2088, 2089};",
       "a list of control ids written as numbers"},
      {"constexpr uint16_t kPatternSteps[] = {2400, 15};", nullptr},
      {"constexpr uint16_t kTonerSavePages[2] = {1003, 1010};", "a list of page ids written as numbers"},
      {"constexpr uint32_t kComboValueChangedEvent = 67;", "an event code declared as a local number"},
      {"constexpr uint32_t kEventCount = 99;", nullptr},
      {"  EXPECT_EQ(CfgBroadcastModuleEvent(context, 18, record), 10);", "an event raised by its number"},
      {"  UiBroadcastControlEvent(context, kEventComboValueChanged, control);", nullptr},
      {"      if (event == 67) CfgRequestUpdate(context, bits);", "an event compared with its number"},
      {"inline constexpr uint32_t kJobMergeFlags = 0x20008;", "merge flags written as a number"},
      {"  CfgMergeIncomingDevmode(context, nullptr, 0x4000008);", "merge flags passed as a number"},
      {"  CfgMergeIncomingDevmode(context, nullptr, kMergeFromStoredSettings);", nullptr},
      {"  EXPECT_EQ(CfgMergeIncomingDevmode(context, data.data(), kMergeEnable), 1);", nullptr},
      {"constexpr uint32_t EN_CHANGE_CODE = 0x300;", "a platform name declared again"},
      {"constexpr uint16_t kEditChanged = 0x300;   // EN_CHANGE", "a platform number named only in a comment"},
      {"  if (code == EN_CHANGE) return 1;", nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.line);
    const std::vector<Finding> found = Scan("src/code64/ui64/features/seeded.cpp", c.line, vocabulary);
    if (!c.rule) {
      EXPECT_TRUE(found.empty()) << found.front().rule->what;
      continue;
    }
    ASSERT_EQ(found.size(), 1u);
    EXPECT_STREQ(found.front().rule->what, c.rule);
  }
}

TEST(BareLiterals, AnAllowedLineIsLeftButOnlyInItsFile) {
  const Vocabulary vocabulary{{4006}, {}, {}, {}};
  const std::string line = "constexpr uint16_t kWaitDialog = 4006;";
  EXPECT_TRUE(Scan("tools/melvpagegen/layout.cpp", line, vocabulary).empty());
  EXPECT_EQ(Scan("tools/melvpagegen/other.cpp", line, vocabulary).size(), 1u);
}

// The project's own sources: no rule finds a fault.
TEST(BareLiterals, TheSourcesWriteNamedNumbersByName) {
  const Vocabulary &vocabulary = ModelVocabulary();
  ASSERT_FALSE(vocabulary.pages.empty());
  ASSERT_FALSE(vocabulary.controls.empty());
  const std::filesystem::path root(MELV_SOURCE_ROOT);
  std::vector<Finding> found;
  int files = 0;
  for (const char *folder : {"src", "core", "tests", "bench", "fuzz", "tools", "devdata", "common"}) {
    if (!std::filesystem::exists(root / folder)) continue;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(root / folder)) {
      const std::string extension = entry.path().extension().string();
      if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".hpp")) continue;
      std::ifstream in(entry.path());
      std::ostringstream text;
      text << in.rdbuf();
      const std::string relative = std::filesystem::relative(entry.path(), root).generic_string();
      for (Finding &f : Scan(relative, text.str(), vocabulary)) found.push_back(std::move(f));
      ++files;
    }
  }
  EXPECT_GT(files, 100);
  for (const Finding &f : found)
    ADD_FAILURE() << f.file << ":" << f.line << ": " << f.rule->what << "; use " << f.rule->use << "\n  " << f.text;
}

}  // namespace bare_literals_test
