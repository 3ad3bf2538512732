// File-name helpers: file parts, extensions, base names, valid names,
// absolute paths and extension replacement.
#include <gtest/gtest.h>

#include <string>

#include "core/file_names.hpp"

namespace {

// Each case goes through both CfgIsValidFileName and CfgHasShortExtension with one expected
// answer, so the two must agree. The cases show that a name needs something before its last dot
// and one to three characters after it. ".ini" and "a." fail, a dot in a folder name does not
// count, and an empty or null name answers 0.
TEST(FileNames, AValidNameHasABaseNameAndAnExtensionOfOneToThreeCharacters) {
  const struct {
    const char16_t *name;
    int valid;
  } cases[] = {
      {u".ini", 0},     {u"name", 0},           {u"name.long", 0}, {u"a.b", 1},
      {u"a.ini", 1},    {u"C:\\dir.d\\a.ini", 1}, {u"C:\\dir.d\\name", 0}, {u"a.", 0},
      {u"a.b.ini", 1},  {u"", 0},               {nullptr, 0},
  };
  for (const auto &c : cases) {
    // Each char16_t is narrowed to a char for the trace, which is enough for the ASCII names here;
    // a null name is traced as "null".
    SCOPED_TRACE(c.name ? std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)) : "null");
    EXPECT_EQ(CfgIsValidFileName(c.name), c.valid);
    EXPECT_EQ(CfgHasShortExtension(c.name), c.valid);
  }
}

TEST(FileNames, FilePartExtensionAndBaseNameAreFoundInTheLastComponent) {
  EXPECT_EQ(std::u16string(CfgFindFileName(u"C:\\a.b\\name.ini")), u"name.ini");
  EXPECT_EQ(std::u16string(CfgFindFileName(u"name.ini")), u"name.ini");
  EXPECT_EQ(CfgFindFileName(nullptr), nullptr);
  // length starts at 99 so that each call is seen to write it.
  size_t length = 99;
  EXPECT_EQ(std::u16string(CfgFindExtension(u"C:\\a.b\\name.x.ini", &length)), u"ini");
  EXPECT_EQ(length, 3u);
  // With no dot in the last component the answer is the file part itself with length 0. A path
  // ending in a backslash answers the whole path, also with length 0.
  EXPECT_EQ(std::u16string(CfgFindExtension(u"C:\\a.b\\name", &length)), u"name");
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(std::u16string(CfgFindExtension(u"C:\\a.b\\", &length)), u"C:\\a.b\\");
  EXPECT_EQ(length, 0u);
  // The pointer starts at the file part, but the length 4 covers "name", which runs only to the
  // first dot of that part.
  EXPECT_EQ(std::u16string(CfgFindBaseName(u"C:\\x\\name.x.ini", &length)), u"name.x.ini");
  EXPECT_EQ(length, 4u);
}

TEST(FileNames, AbsolutePathsAreDrivePathsAndUncPaths) {
  EXPECT_EQ(CfgIsAbsolutePath(u"C:\\a"), 1);
  EXPECT_EQ(CfgIsAbsolutePath(u"\\\\srv\\share"), 1);
  EXPECT_EQ(CfgIsAbsolutePath(u"C:a"), 0);
  EXPECT_EQ(CfgIsAbsolutePath(u"\\a"), 0);
  EXPECT_EQ(CfgIsAbsolutePath(u"a"), 0);
  EXPECT_EQ(CfgIsAbsolutePath(nullptr), 0);
}

// size is the output buffer in characters. "set.nsd" is 7 characters plus its terminator, so 8
// fits and 7 is refused. A refused or empty path answers 0 and leaves the buffer empty.
TEST(FileNames, TheExtensionIsReplacedWithinTheBuffer) {
  const struct {
    const char16_t *path;
    size_t size;
    int answer;
    const char16_t *result;
  } cases[] = {
      {u"C:\\a.b\\set.ini", 260, 1, u"C:\\a.b\\set.nsd"},
      {u"C:\\a.b\\set.x.ini", 260, 1, u"C:\\a.b\\set.x.nsd"},
      {u"C:\\a.b\\set", 260, 1, u"C:\\a.b\\set.nsd"},  // no extension: one is added
      {u"set.ini", 8, 1, u"set.nsd"},
      {u"set.ini", 7, 0, u""},
      {u"", 260, 0, u""},
  };
  for (const auto &c : cases) {
    // The buffer starts as "unchanged", so a failing case shows that the call empties it.
    char16_t out[260] = u"unchanged";
    EXPECT_EQ(CfgSetExtNsd(out, c.path, c.size), c.answer);
    EXPECT_EQ(std::u16string(out), c.result);
  }
  char16_t out[260];
  EXPECT_EQ(CfgSetExtNsq(out, u"a.nst", 260), 1);
  EXPECT_EQ(std::u16string(out), u"a.nsq");
  // In place.
  char16_t same[260] = u"C:\\set.ini";
  // Source and destination may be the same buffer.
  EXPECT_EQ(CfgReplaceExtension(same, same, u"nsr", 260), 1);
  EXPECT_EQ(std::u16string(same), u"C:\\set.nsr");
}

}  // namespace
