// melvexc's tables and status records say every capability code, status
// code and record field by its name: no line of the library's sources writes
// one of them as a bare number. Each rule carries a line it must catch, so a
// rule that no longer matches anything fails too.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace named_codes_test {

struct Rule {
  const char *files;     // one source, or a folder of the library (every .cpp and .hpp in it)
  const char *pattern;   // what must not appear on any line
  const char *seeded;   // a line the pattern catches
  const char *why;
};

// Interface versions (the version columns), record sizes of 0 (a layout a
// code does not have) and the job types of code 10 have no names and stay
// numbers; none of the rules below reaches them.
constexpr Rule kRules[] = {
    {"src/code64/exclude/numeric/capability_table.cpp", R"(\b(Row|Unsupported)\(\s*\d)",
     "    Row(8, dmColor, Color),", "a capability row by its code's number"},
    {"src/code64/exclude/numeric/capability_table.cpp", R"(\bRow\(\s*[\w:]+,\s*0\s*,)",
     "    Row(C::kAlways, 0, Always),", "a row without an item says kNoItem"},
    {"src/code64/exclude/numeric/status_table.cpp", R"(\b(Row|Simple|Unserved)\(\s*\d)",
     "    With(Simple(2, dmDefaultSource), kSimpleH),", "a status row by its code's number"},
    {"src/code64/exclude/numeric/status_table.cpp", R"(\bRow\(\s*[\w:]+,\s*\d+,\s*0\s*,)",
     "    With(Row(S::kCommand, 1, 0, {}), kSimpleH),", "a row without a primary item says kNoItem"},
    {"src/code64/exclude/numeric/all_capabilities.cpp", R"(\b(Number|Pair|List)\(\s*\d)",
     "    Number(17, AT(lMaxCopies), S::kCopies),", "a block field by its capability's number"},
    {"src/code64/exclude/numeric/all_capabilities.cpp", R"(\b(Number|Pair|List)\([^;]*\bAT\(\w+\),\s*(\w+,\s*)?\d)",
     "    List(C::kPapers, AT(cPapers), AT(pPapers), kValue, 7),", "a block field's status code by number"},
    {"src/code64/exclude/status/records_simple.cpp", R"(^\s*\{\s*\d+\s*,)", "    {22, kdmExtOutputDirection, 0, kNoCapability, kNone},",
     "a simple record's row by its code's number"},
    {"src/code64/exclude/status/records_colour.cpp", R"(^\s*\{\s*\d+\s*,)", "    {39, kdmColorMode, kNoCapability},",
     "a colour record's row by its code's number"},
    {"src/code64/exclude/status/status_terms.cpp", R"(^\s*\{\s*\d+\s*,)", "    {7, 2, {{0, 0}, {32, 1}, {32, 12}, {0, 0}}},",
     "a version, size or switch row by its code's number"},
    {"src/code64/exclude/status/status_terms.cpp", R"(\{\s*[1-9]\d*\s*,\s*\d+\s*\})", "{{0, 0}, {32, 1}, {408, 10}}",
     "a layout's size as a number"},
    {"src/code64/exclude/status/resolve_after_set.cpp", R"(^\s*\{\s*\d+\s*,\s*\{)", "    {14, {kdmNUPPOSTKind, kdmNUPType}},",
     "the rules a code runs, by its code's number"},
    {"src/code64/exclude/status", R"(\bApi(Put)?Field\(\s*\w+\s*,\s*\d)", "  const uint32_t type = ApiField(record, 4);",
     "a record field by its byte offset"},
    {"src/code64/exclude/status", R"(\b(code|c)\s*[=!<>]=?\s*[1-9])", "  if (code == 19 && marked) return false;",
     "a status code compared by number"},
    {"src/code64/exclude/numeric/interface_version.cpp", R"(\bkBase\w+\[\]\s*=\s*\{\s*\{\s*\d)",
     "constexpr CodeRange kBaseStatus[] = {{1, 36}, {38, 43}};", "the base code sets' ranges by number"},
    {"src/code64/exclude/numeric/capability_dispatch.cpp", R"(\bcase\s+\d+\s*:)", "    case 8: case 55: case 61:",
     "a capability code chosen by number"},
    {"src/code64/exclude/numeric/caller_devmode.hpp", R"(\bkDevmode\w+\s*=\s*(0x)?\d)",
     "inline constexpr uint32_t kDevmodeReload = 0x1;", "a device-mode flag the header names"},
    {"src/code64/exclude/status/status_terms.hpp", R"(\bkErr\w+\s*=\s*\d)", "  kErrNotSupported = 2,",
     "a last error the header names"},
    {"src/code64/exclude", R"(\b(ApiAskCapability|ApiHasCapability|ApiCapabilityListHas)\(\s*\w+\s*,\s*\d)",
     "  if (!ApiHasCapability(session, 84)) return kRefused;", "a capability asked by number"},
    {"src/code64/exclude", R"(\b(ApiAskCode|ApiGetCaps)\([^,]+,\s*\d)", "  if (ApiGetCaps(session->handle, 124, maximum) != 1)",
     "a capability asked by number"},
    {"src/code64/exclude/numeric", R"(\bMELVDRV_(CAP|STATUS)_)", "  if (call.code == MELVDRV_CAP_FUNCTION_BIT2) return 0;",
     "the typed names of codes.hpp stand for the header's macros everywhere else"},
    {"src/code64/exclude/status", R"(\bMELVDRV_(CAP|STATUS)_)", "  if (code == MELVDRV_STATUS_SORT) return 0;",
     "the typed names of codes.hpp stand for the header's macros everywhere else"},
};

// The one file that spells the header's macros: the typed names are made there.
constexpr const char *kNamesFile = "src/code64/exclude/numeric/codes.hpp";

std::vector<std::filesystem::path> SourcesOf(const std::filesystem::path &root, const char *files) {
  const std::filesystem::path at = root / files;
  if (!std::filesystem::is_directory(at)) return {at};
  std::vector<std::filesystem::path> sources;
  for (const auto &entry : std::filesystem::recursive_directory_iterator(at)) {
    const auto extension = entry.path().extension();
    if (entry.is_regular_file() && (extension == ".cpp" || extension == ".hpp") &&
        entry.path() != root / kNamesFile && entry.path().string().find("/include/") == std::string::npos)
      sources.push_back(entry.path());
  }
  return sources;
}

TEST(NamedCodes, EveryRuleCatchesTheLineItStandsFor) {
  for (const Rule &rule : kRules) {
    SCOPED_TRACE(rule.why);
    EXPECT_TRUE(std::regex_search(rule.seeded, std::regex(rule.pattern))) << rule.seeded;
  }
}

TEST(NamedCodes, NoSourceWritesACodeOrARecordOffsetAsANumber) {
  const std::filesystem::path root = MELV_SOURCE_ROOT;
  for (const Rule &rule : kRules) {
    const std::regex pattern(rule.pattern);
    const std::vector<std::filesystem::path> sources = SourcesOf(root, rule.files);
    ASSERT_FALSE(sources.empty()) << rule.files;
    for (const auto &source : sources) {
      std::ifstream in(source);
      ASSERT_TRUE(in) << source;
      std::string line;
      for (int number = 1; std::getline(in, line); ++number)
        EXPECT_FALSE(std::regex_search(line, pattern))
            << source.lexically_relative(root).string() << ":" << number << ": " << rule.why << "\n  " << line;
    }
  }
}

}  // namespace named_codes_test
