// Numbers that have a name are written by it. Each rule names the files it
// reads, a line pattern whose first group is the number, the set the number
// must belong to for the line to be a fault (the model's page ids, its
// control ids, or any number) and the name to write instead. A literal meant
// as it is goes into the allow-list with its reason. A new vocabulary is one
// more row of kRules.
#include <fnmatch.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace bare_literals_test {

enum class Values { Any, PageIds, ControlIds };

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
    {"a dialog id declared as a local number", "*.?pp", "Dialog", R"(\bk\w*Dialog\w*\s*=\s*(\d+)\b)",
     Values::PageIds, "PageId::<name> of core/dialog_ids.hpp"},
    {"a control id declared as a local number", "*.?pp", "constexpr",
     R"(\bk\w*(?:Control|Choice|Button|Combo|Edit|List|Check|Spin|Icon|Picture|Box)\w*\s*=\s*(\d+)\s*[;,])",
     Values::ControlIds, "ControlId::<name> of core/dialog_ids.hpp"},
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
    // The data names a radio list's buttons by one placeholder over several
    // ids, so a single button has no name of its own.
    {"tests/ui/features/features_free_size_pages_test.cpp", "kInchButton = 2183", "a radio button without a name"},
    // The layout tool writes the templates the page ids name; it runs before
    // the settings library and its generated names exist.
    {"tools/melvpagegen/layout.cpp", "kWaitDialog = 4006", "the tool is built before the generated names"},
};

// The first column of a tab-separated model file, as numbers.
std::set<long> FirstColumn(const std::filesystem::path &file, int column) {
  std::set<long> values;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string field;
    for (int i = 0; i <= column && std::getline(fields, field, '\t'); ++i) {
    }
    if (!field.empty()) values.insert(std::stol(field, nullptr, 0));
  }
  return values;
}

struct Vocabulary {
  std::set<long> pages, controls;
};

const Vocabulary &ModelVocabulary() {
  static const Vocabulary vocabulary{FirstColumn(std::filesystem::path(MELV_MODEL_DATA_DIR) / "pages.tsv", 0),
                                     FirstColumn(std::filesystem::path(MELV_MODEL_DATA_DIR) / "controls.tsv", 1)};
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

bool InSet(const Rule &rule, const std::string &number, const Vocabulary &vocabulary) {
  if (rule.values == Values::Any) return true;
  const long value = std::stol(number, nullptr, 0);
  return (rule.values == Values::PageIds ? vocabulary.pages : vocabulary.controls).count(value) != 0;
}

// The faults of one file's text under every rule.
std::vector<Finding> Scan(const std::string &file, const std::string &text, const Vocabulary &vocabulary) {
  static const std::vector<std::regex> patterns = [] {
    std::vector<std::regex> compiled;
    for (const Rule &rule : kRules) compiled.emplace_back(rule.pattern);
    return compiled;
  }();
  std::vector<Finding> found;
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    for (size_t r = 0; r < std::size(kRules); ++r) {
      const Rule &rule = kRules[r];
      if (line.find(rule.needle) == std::string::npos || fnmatch(rule.files, file.c_str(), 0) != 0) continue;
      std::smatch match;
      if (!std::regex_search(line, match, patterns[r]) || !InSet(rule, match[1].str(), vocabulary)) continue;
      if (!IsAllowed(file, line)) found.push_back({file, number, &rule, line});
    }
  }
  return found;
}

// Seeded lines: each names the rule it must trip, or none.
TEST(BareLiterals, EachRuleFindsItsFaultAndLeavesOtherNumbers) {
  const Vocabulary vocabulary{{1003, 1010}, {2088, 2407}};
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
      {"    {1003, 2407},  // MVX_IDC_EDIT_BUTTON_OVERLAY", "a page or control id named only in a comment"},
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
  const Vocabulary vocabulary{{4006}, {}};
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
