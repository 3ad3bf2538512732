// Typed names of the file dialogs: completion, extension replacement, the
// settings-file buttons' refusals, full paths from the folder list and the
// bound every path keeps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/dialog_types.hpp"
#include "ui64/dialogs/typed_names.hpp"

namespace {

// The extension is added only when the part after the last backslash has no dot. A dot in a folder
// name does not count, so "dir\" becomes "dir\.nst" and an empty name becomes ".nst".
TEST(TypedNames, CompletionAddsTheExtensionOnlyToANameWithoutOne) {
  struct Case {
    const char16_t *name, *completed;
  };
  const Case cases[] = {
      {u"report", u"report.nst"},
      {u"report.nst", u"report.nst"},
      {u"report.txt", u"report.txt"},
      {u"C:\\a.b\\report", u"C:\\a.b\\report.nst"},  // a dot of a folder is no extension
      {u"dir\\", u"dir\\.nst"},
      {u"", u".nst"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(UiCompleteFileName(c.name, u"nst"), c.completed) << std::u16string(c.name).size();
}

// Only the text after the last dot is replaced: "a.b.txt" keeps "a.b". A dot at position 0 starts
// no extension, so ".npo" is appended. For "trailing." the empty extension is filled in.
TEST(TypedNames, AReplacedExtensionKeepsTheNameBeforeItsLastDot) {
  struct Case {
    const char16_t *name, *replaced;
  };
  const Case cases[] = {
      {u"overlay.txt", u"overlay.npo"},
      {u"a.b.txt", u"a.b.npo"},
      {u"overlay", u"overlay.npo"},
      {u".hidden", u".hidden.npo"},  // a dot at position 0 is no extension
      {u"trailing.", u"trailing.npo"},
  };
  for (const Case &c : cases) EXPECT_EQ(UiReplaceFileExtension(c.name, u"npo"), c.replaced);
}

// A name is refused when it has no stem before its extension or folder end. Examples are "",
// ".nst", "folder\", "\report" and "sub\.nst". A folder with no extension is refused too, as in
// "C:\a\report". "sub\report.nst" is taken.
TEST(TypedNames, TheButtonsRefuseNamesWithoutAUsableStem) {
  struct Case {
    const char16_t *name;
    bool refused;
  };
  const Case cases[] = {
      {u"report", false},       {u"report.nst", false}, {u"sub\\report.nst", false}, {u"", true},
      {u".nst", true},          {u"folder\\", true},    {u"\\report", true},         {u"sub\\.nst", true},
      {u"C:\\a\\report", true},  // a folder and no extension
  };
  for (const Case &c : cases) EXPECT_EQ(UiIsRefusedButtonName(c.name), c.refused) << std::u16string(c.name).size();
}

TEST(TypedNames, AFullPathComesFromTheFolderListOrTheNameItself) {
  const std::vector<std::u16string> entries = {u"c:\\", u"Users", u"me", u"Documents", u"other"};
  // The entries up to index 3 are joined with backslashes after the root, ending in a backslash.
  // Index 0 gives the root alone.
  const std::u16string folder = UiFolderListPath(entries, 3);
  EXPECT_EQ(folder, u"c:\\Users\\me\\Documents\\");
  EXPECT_EQ(UiFolderListPath(entries, 0), u"c:\\");
  struct Case {
    const char16_t *name, *path;
  };
  const Case cases[] = {
      {u"report", u"c:\\Users\\me\\Documents\\report.nst"},
      {u"sub\\report.txt", u"c:\\Users\\me\\Documents\\sub\\report.txt"},
      {u"D:\\x\\report", u"D:\\x\\report.nst"},
      {u"\\top\\report", u"c:\\top\\report.nst"},
      {u"\\\\server\\share\\report", u"\\\\server\\share\\report.nst"},
  };
  for (const Case &c : cases) {
    std::u16string path;
    // A relative name goes under the folder. A drive path and a UNC path stand as typed. A name
    // starting with a single backslash takes its drive from the root argument. The extension is
    // added only where the name has none.
    EXPECT_TRUE(UiTypedNameFullPath(u"c:\\", folder, c.name, u"nst", &path));
    EXPECT_EQ(path, c.path);
  }
}

TEST(TypedNames, APathOf259CharactersOrMoreIsRefused) {
  const std::u16string folder = u"c:\\";
  struct Case {
    size_t nameLength;  // the name without its completion
    bool taken;
  };
  // "c:\" + name + ".nst": 258 characters are taken, 259 are not.
  const Case cases[] = {{251, true}, {252, false}, {1024, false}, {100000, false}};
  for (const Case &c : cases) {
    std::u16string path = u"unchanged";
    EXPECT_EQ(UiTypedNameFullPath(u"c:\\", folder, std::u16string(c.nameLength, u'n'), u"nst", &path), c.taken)
        << c.nameLength;
    // A taken path is the name plus 7 characters. A refusal empties the output, which started as
    // "unchanged".
    EXPECT_EQ(path.size(), c.taken ? c.nameLength + 7 : 0u);
  }
  std::u16string path;
  // A 300-character folder alone goes past the bound, however short the name.
  EXPECT_FALSE(UiTypedNameFullPath(u"c:\\", std::u16string(300, u'f'), u"x", u"nst", &path)) << "a deep folder";
}

TEST(TypedNames, SeveralNamesAreSplitAtBlanks) {
  // Runs of blanks split like one blank, and a string of blanks alone gives no names.
  EXPECT_EQ(UiSplitSeveralNames(u"a.nst b  c"), (std::vector<std::u16string>{u"a.nst", u"b", u"c"}));
  EXPECT_TRUE(UiSplitSeveralNames(u"   ").empty());
}

TEST(TypedNames, TheFolderOfAPathKeepsADrivesRoot) {
  // The folder drops the last backslash except at a drive's root. A bare name has no folder.
  EXPECT_EQ(UiFolderOfPath(u"C:\\a\\b\\name.nst"), u"C:\\a\\b");
  EXPECT_EQ(UiFolderOfPath(u"C:\\name.nst"), u"C:\\");
  EXPECT_EQ(UiFolderOfPath(u"name.nst"), u"");
}

TEST(TypedNames, APagesExtensionDecidesTheMatch) {
  PageDescriptor settings{};
  settings.id = 4009;
  settings.kind = 0x2000;
  // Kind 0x2000 gives "nst". The match ignores case and looks at the end of the path. A name too
  // short to hold a dot and the extension does not match.
  EXPECT_EQ(UiPageExtension(&settings), u"nst");
  EXPECT_TRUE(UiNameMatchesPage(&settings, u"C:\\x\\A.NST"));
  EXPECT_FALSE(UiNameMatchesPage(&settings, u"C:\\x\\a.nsr"));
  EXPECT_FALSE(UiNameMatchesPage(&settings, u"st")) << "a short name";
  PageDescriptor none{};
  EXPECT_TRUE(UiPageExtension(&none).empty());
}

}  // namespace
