// driver.ini: a full description, and every problem of a broken one named
// with its line.
#include <gtest/gtest.h>

#include "driver_ini.hpp"

namespace {

using melv::spool::DriverIni;
using melv::spool::parse_driver_ini;

TEST(DriverIni, ReadsEveryKeyWithoutRegardToCase) {
  DriverIni ini;
  std::vector<std::string> problems;
  // The text opens with a UTF-8 byte order mark, mixes CRLF and LF endings, has ';' and '#'
  // comment lines, a trailing '; ...' comment and no spaces around one '='; all of it must parse.
  ASSERT_TRUE(parse_driver_ini("\xEF\xBB\xBF; comment\r\n[driver]\r\nNAME = Kestro MELV ; trailing\r\n"
                               "driverpath=melvgr.dll\nDataFile = kestro.mdd\n# another comment\n"
                               "ConfigFile = melvui.dll\nDependentFiles = a.dll ,b.dll\n",
                               ini, problems))
      << problems[0];
  EXPECT_EQ(ini.name, "Kestro MELV");
  EXPECT_EQ(ini.help_file, "");
  // files() lists DriverPath, DataFile and ConfigFile in that order, then the dependents split at
  // commas with spaces trimmed; an unset help file adds nothing.
  EXPECT_EQ(ini.files(), (std::vector<std::string>{"melvgr.dll", "kestro.mdd", "melvui.dll", "a.dll", "b.dll"}));
  // The same ini and problems are reused; a DependentFiles whose whole value is empty is accepted
  // here.
  ASSERT_TRUE(parse_driver_ini("[Driver]\nName=x\nDriverPath=d\nDataFile=e\nConfigFile=f\nHelpFile=h.hlp\nDependentFiles=\n",
                               ini, problems));
  // A HelpFile comes after ConfigFile and before any dependents.
  EXPECT_EQ(ini.files(), (std::vector<std::string>{"d", "e", "f", "h.hlp"}));
}

TEST(DriverIni, NamesEveryProblemWithItsLine) {
  struct Case {
    const char *text;
    std::vector<std::string> problems;
  };
  const Case cases[] = {
      {"", {"no [Driver] section"}},
      {"[Driver]\nName = x\n", {"DriverPath is missing", "DataFile is missing", "ConfigFile is missing"}},
      {"[Driver]\nName = x\nDriverPath = ..\\evil.dll\nDataFile = a/b\nConfigFile = c\nBogus = 1\nName = y\n",
       {"3: DriverPath: '..\\evil.dll' is not a plain file name in the folder",
        "4: DataFile: 'a/b' is not a plain file name in the folder", "6: unknown key 'Bogus'", "7: Name is given twice"}},
      {"Name = x\n[Other]\n[Driver\n[Driver]\nName\nDriverPath = \nDataFile = ..\nConfigFile = c\nDependentFiles = a,,b\n",
       {"1: a key outside the [Driver] section", "2: unknown section [Other] (only [Driver])",
        "3: a section header must end with ']'", "5: expected KEY = VALUE", "6: DriverPath is empty",
        "7: DataFile: '..' is not a plain file name in the folder", "9: DependentFiles is empty", "Name is missing"}},
  };
  for (const Case &c : cases) {
    DriverIni ini;
    std::vector<std::string> problems;
    EXPECT_FALSE(parse_driver_ini(c.text, ini, problems)) << c.text;
    EXPECT_EQ(problems, c.problems) << c.text;
  }
}

TEST(DriverIni, PlainFileNames) {
  for (const char *good : {"melvgr.dll", "a b.txt", "x"}) EXPECT_TRUE(melv::spool::is_plain_file_name(good)) << good;
  for (const char *bad : {"", ".", "..", "a\\b", "a/b", "c:x", "a*", "a\tb", "a\"b"})
    EXPECT_FALSE(melv::spool::is_plain_file_name(bad)) << bad;
  // Length is bounded too: a name of 201 'x' characters is refused.
  EXPECT_FALSE(melv::spool::is_plain_file_name(std::string(201, 'x')));
}

}  // namespace
