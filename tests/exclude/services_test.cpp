// The numeric interface's services: narrow file names, paths and overlay
// names in a single-byte and a double-byte code page, a path proven usable
// without harm to a file that is there, the colour items of an object, the
// alert test's trial value, the process-wide load-share flags, the chapter
// operations and the installed font families.
#include <gtest/gtest.h>

#include <string>

#include "core/chapters.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "file_helpers.hpp"
#include "fresh_root.hpp"
#include "numeric/services.hpp"
#include "numeric_fixture.hpp"

namespace melv::test {
namespace {

namespace item = melv::item;

using Services = NumericFixture;

// 0x95 0x5C is one character in code page 932 whose trail byte is '\';
// 0x83 0x7C one whose trail byte is '|'. In code page 1252 they are two.
constexpr const char *kTrailBackslash = "\x95\x5c";
constexpr const char *kTrailBar = "\x83\x7c";

// Joins the parts in order; an empty list gives an empty string.
std::string Cat(std::initializer_list<const char *> parts) {
  std::string s;
  for (const char *p : parts) s += p;
  return s;
}

// The same bytes are read under each code page: under 932 a lead and trail byte form one
// character, so its trail byte never counts as a separator. Under 1252 the trail byte stands
// alone; backslashName then splits at it (file part ".npo", not a valid name), and barName holds a
// '|', so it fails as a name, as a path and as an overlay.
TEST_F(Services, NarrowNamesAndPathsStepOverDoubleByteCharactersWhole) {
  const std::string backslashName = Cat({"a", kTrailBackslash, ".npo"});
  const std::string barName = Cat({kTrailBar, ".npo"});
  const std::string inFolder = Cat({"C:\\f\\", kTrailBackslash, "x.npo"});
  const struct {
    int codePage;
    const std::string &text;
    int validName, validPath, overlay;
    const char *filePart;
    const char *extension;
  } cases[] = {
      {932, backslashName, 1, 1, 1, "a\x95\x5c.npo", "npo"},
      {1252, backslashName, 0, 1, 1, ".npo", "npo"},
      {932, barName, 1, 1, 1, "\x83\x7c.npo", "npo"},
      {1252, barName, 0, 0, 0, "\x83\x7c.npo", "npo"},
      {932, inFolder, 0, 1, 1, "\x95\x5cx.npo", "npo"},
      {1252, inFolder, 0, 1, 1, "x.npo", "npo"},
  };
  // Expected overlays {1, 1, 0, 0, 0}: the extension matches whatever its case, "x.npo.txt" is
  // judged by its last extension, "C:x:y.npo" with its second colon is refused, and a bare "x" has
  // no extension.
  const std::string plain[] = {"C:\\f\\x.npo", "x.NPO", "x.npo.txt", "C:x:y.npo", "x"};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.codePage << " " << c.text);
    use_platform_ini("[system]\nansi_code_page = " + std::to_string(c.codePage) + "\n");
    EXPECT_EQ(ApiIsValidFileName(c.text.c_str()), c.validName);
    EXPECT_EQ(ApiIsValidPath(c.text.c_str()), c.validPath);
    EXPECT_EQ(ApiIsOverlayFileName(c.text.c_str()), c.overlay);
    EXPECT_STREQ(ApiFindFileNamePart(c.text.c_str()), c.filePart);
    int length = 0;
    EXPECT_STREQ(ApiFindExtensionPart(c.text.c_str(), &length), c.extension);
    // Every case's extension is "npo", so the length is always 3.
    EXPECT_EQ(length, 3);
    // Plain ASCII reads the same in both.
    const int overlays[] = {1, 1, 0, 0, 0};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(ApiIsOverlayFileName(plain[i].c_str()), overlays[i]) << plain[i];
  }
  // Preset to 7 so the test shows the call writing 0; a dot inside a folder name is not an
  // extension, and the whole input comes back from its start.
  int length = 7;
  EXPECT_STREQ(ApiFindExtensionPart("C:\\dir.d\\name", &length), "C:\\dir.d\\name") << "a dot of a folder";
  EXPECT_EQ(length, 0);
  // A null name gives 0 rather than a fault.
  EXPECT_EQ(ApiIsValidFileName(nullptr), 0);
  // A space is enough to make the text not alphanumeric.
  EXPECT_EQ(ApiIsAlphanumeric("ab12"), 1);
  EXPECT_EQ(ApiIsAlphanumeric("ab 12"), 0);
}

// Only kind 3 accepts the file, and only when it exists at an absolute path; a name differing only
// in case still finds it. Kinds 1 and 2 refuse even the existing file.
TEST_F(Services, AnOverlayOrBitmapFileMustBeThereAtAnAbsolutePath) {
  CreateDirectoryW(u"C:\\overlays", nullptr);
  ASSERT_TRUE(put_file(u"C:\\overlays\\form.npo", "overlay"));
  const struct {
    int kind;
    const char *path;
    int usable;
  } cases[] = {
      {3, "C:\\overlays\\form.npo", 1},  {3, "C:\\overlays\\other.npo", 0}, {3, "overlays\\form.npo", 0},
      {3, "C:\\overlays\\form.NPO", 1},  {2, "C:\\overlays\\form.npo", 0},  {1, "C:\\overlays\\form.npo", 0},
  };
  for (const auto &c : cases) EXPECT_EQ(ApiIsUsableFile(nullptr, c.kind, c.path), c.usable) << c.kind << c.path;
}

TEST_F(Services, PreparingAPathLeavesAFileThatIsThereAsItIs) {
  for (int codePage : {1252, 932}) {
    SCOPED_TRACE(codePage);
    use_platform_ini("[system]\nansi_code_page = " + std::to_string(codePage) + "\n");
    CreateDirectoryW(u"C:\\jobs", nullptr);
    ASSERT_TRUE(put_file(u"C:\\jobs\\kept.txt", "another process's data"));
    char full[260] = {};
    // The existing file's path comes back as given, and its contents are compared afterwards to
    // show the call left them alone.
    EXPECT_EQ(ApiPrepareFullPath("C:\\jobs\\kept.txt", full), 1);
    EXPECT_STREQ(full, "C:\\jobs\\kept.txt");
    EXPECT_EQ(get_file(u"C:\\jobs\\kept.txt"), "another process's data");
    // A new file in a missing folder: both made and removed again.
    const std::string fresh = codePage == 932 ? Cat({"C:\\jobs\\", kTrailBackslash, "\\new.txt"}) : "C:\\jobs\\n\\new.txt";
    // Under 932 the missing folder is the one double-byte character whose trail byte is '\', so
    // the folder must be made whole, not split at that byte.
    EXPECT_EQ(ApiPrepareFullPath(fresh.c_str(), full), 1);
    EXPECT_EQ(std::string(full), fresh);
    // A null output buffer is accepted too.
    EXPECT_EQ(ApiPrepareFullPath(fresh.c_str(), nullptr), 1);
    // The file made to prove the path is removed again, so afterwards it is not there to be
    // usable.
    EXPECT_EQ(ApiIsUsableFile(nullptr, 3, fresh.c_str()), 0);
    EXPECT_EQ(ApiPrepareFullPath("C:\\no\\such\\folders\\x.txt", full), 0) << "only the last folder is made";
    EXPECT_EQ(ApiPrepareFullPath("", full), 0);
  }
}

// While adjusting (mode 1), objects 1, 0 and 2 pick the Line, Text and Image variants. Object 3,
// mode 0, or an item with no variants (dmCopies) comes back unchanged.
TEST_F(Services, AColourItemMapsToItsObjectsVariantWhileAdjusting) {
  const uint32_t h = enable();
  SettingsContext *c = context(h);
  const struct {
    uint64_t adjust, object;
    uint16_t item, mapped;
  } cases[] = {
      {1, 1, item::kdmBrightness, item::wdmBrightnessLine},
      {1, 1, item::kdmDitherType, item::wdmDitherTypeLine},
      {1, 0, item::kdmDitherType, item::wdmDitherTypeText},
      {1, 2, item::kdmBrightness, item::wdmBrightnessImage},
      {1, 3, item::kdmBrightness, item::kdmBrightness},
      {0, 1, item::kdmDitherType, item::kdmDitherType},
      {1, 1, item::dmCopies, item::dmCopies},
  };
  // The first case's two ids are pinned as numbers, so a renumbering shows up here rather than as
  // a wrong mapping.
  EXPECT_EQ(item::kdmBrightness, 138);
  EXPECT_EQ(item::wdmBrightnessLine, 971);
  for (const auto &k : cases) {
    CfgSetItemValue(c, item::kdmAdjustMode, k.adjust);
    CfgSetItemValue(c, item::kdmAdjustObject, k.object);
    EXPECT_EQ(ApiMapAdjustedItem(c, k.item), k.mapped) << k.item << " " << k.object;
  }
}

TEST_F(Services, AnAlertTestWithoutAMatchKeepsTheTrialValue) {
  const uint32_t h = enable();
  SettingsContext *c = context(h);
  // Gives the item a pick-one node with two options.
  describe(h).node(item::kdmStapleType, kKindPickOne, {2401, 2402});
  CfgSetItemValue(c, item::kdmStapleType, 1);
  // The fifth argument is the mode, the fourth the trial value: in mode 1, trial value 2 stays on
  // the item even though the test reports no match.
  EXPECT_EQ(ApiAlertMatches(c, item::kdmStapleType, 123, 2, 1), 0);
  EXPECT_EQ(CfgGetItemValue(c, item::kdmStapleType), 2u);
  EXPECT_EQ(ApiAlertMatches(c, item::kdmStapleType, 123, 1, 0), 0);
  EXPECT_EQ(CfgGetItemValue(c, item::kdmStapleType), 2u) << "mode 0 sets nothing";
}

// A flag marked during one session survives that session's disable and a later session's refresh;
// kLoadShareEntries and -1 lie outside the entries and read false.
TEST_F(Services, LoadShareFlagsGatherOverEverySession) {
  const uint32_t first = enable();
  ApiMarkLoadShareOffered(3);
  ApiDisable(first);
  const uint32_t later = enable();
  ApiRefreshLoadShareList(context(later));
  EXPECT_TRUE(ApiIsLoadShareOffered(3));
  EXPECT_FALSE(ApiIsLoadShareOffered(kLoadShareEntries));
  EXPECT_FALSE(ApiIsLoadShareOffered(-1));
}

// Three entries under a maximum of 4: deleting index 0 shifts the rest down, the count drops from
// 3 to 2, and the vacated third entry is zeroed. An unknown operation (7) or null arguments return
// 0, and clearing sets the count to 0.
TEST_F(Services, ChapterOperations) {
  const uint32_t h = enable();
  SettingsContext *c = context(h);
  CfgSetItemValue(c, item::wdmChapterMax, 4);
  CfgSetItemValue(c, item::wdmChapterNum, 3);
  const ChapterEntry entries[] = {{2, 1, 0, 0, {}}, {5, 3, 0, 0, {}}, {8, 2, 0, 0, {}}};
  for (int i = 0; i < 3; ++i) *RulGetChapterEntry(c, i) = entries[i];
  ApiChapterArgs args{};
  args.index = 0;
  ASSERT_EQ(ApiChapterProfileOp(c, kOpChapterDelete, &args), 1);
  EXPECT_EQ(args.result, 0);
  EXPECT_EQ(CfgGetItemValue(c, item::wdmChapterNum), 2u);
  EXPECT_EQ(RulGetChapterEntry(c, 0)->page, 5);
  EXPECT_EQ(RulGetChapterEntry(c, 1)->page, 8);
  // Index 2 now lies beyond the count of 2, so it is read through the list base.
  const ChapterEntry *third = RulGetChapterList(c) + 2;
  EXPECT_EQ(third->page, 0);
  EXPECT_EQ(third->tray, 0);
  EXPECT_EQ(ApiChapterProfileOp(c, 7, &args), 0) << "no such operation";
  EXPECT_EQ(ApiChapterProfileOp(c, kOpChapterDelete, nullptr), 0);
  args = {};
  ASSERT_EQ(ApiChapterProfileOp(c, kOpChapterClear, &args), 1);
  EXPECT_EQ(CfgGetItemValue(c, item::wdmChapterNum), 0u);
}

// The plain family is installed; a leading '@', an empty or null face, and a name longer than a
// face may be are all refused.
TEST_F(Services, AFontIsInstalledWhenTheDesktopHasItsTrueTypeFamily) {
  const struct {
    const char *face;
    int installed;
  } cases[] = {{"DejaVu Sans", 1}, {"No Such Font", 0}, {"@DejaVu Sans", 0}, {"", 0}, {nullptr, 0},
               {"A face name far longer than the thirty-two characters a face has", 0}};
  for (const auto &c : cases) EXPECT_EQ(ApiIsFontInstalled(nullptr, c.face), c.installed) << (c.face ? c.face : "null");
}

}  // namespace
}  // namespace melv::test
