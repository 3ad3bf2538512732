// The special writers of the job header: resolution-scaled margins and
// shifts, names and paths, the date, item blobs, job texts and the chapter
// lines.
#include "administered_printer.hpp"
#include "core/chapters.hpp"
#include "pjl_fixture.hpp"

namespace melv::test {
namespace {

// Converts to a narrow string of at most 600 bytes; a null text gives the empty string.
std::string Narrow(const char16_t *wide) {
  char text[600];
  RulWideToAnsiZ(text, wide != nullptr ? wide : u"", sizeof text);
  return text;
}

TEST_F(PjlTemplates, ResolutionScaledKindsConvertToTheDestinationResolution) {
  UseOwnDescription();
  NumericRange plain{0, 0, 0, 0, 1, 1, 0, -9999, 9999};
  NumericRange divisorZero{0, 0, 0, 0, 1, 0, 0, -9999, 9999};
  DescriptionNode *node = AddNode(dmCopies, kKindNumeric, &plain, "M=", ";");
  CommandBlock *block = Block(Item(dmCopies));
  CfgSetItemValue(context_, kdmDstResolutionW, 600);
  CfgSetItemValue(context_, dmCopies, 100);
  struct Case {
    uint8_t kind;
    uint64_t direction;
    std::string text;
  };
  // At destination resolution 600 the value 100 comes out as 50. Kind 9 negates it for directions
  // 2 and 4, and kind 10 negates it for directions 3 and 4.
  const Case cases[] = {
      {2, 0, "M=50;"},  {2, 4, "M=50;"},   // margins are never negated
      {9, 1, "M=50;"},  {9, 2, "M=-50;"},  {9, 3, "M=50;"},  {9, 4, "M=-50;"},
      {10, 2, "M=50;"}, {10, 3, "M=-50;"}, {10, 4, "M=-50;"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << int(c.kind) << " direction " << c.direction);
    Plain(dmCopies, c.kind);
    CfgSetItemValue(context_, kdmShiftDir, c.direction);
    EXPECT_EQ(TextOf(block), c.text);
  }
  Plain(dmCopies, 2);
  CfgSetItemValue(context_, dmCopies, static_cast<uint16_t>(-30));
  // Kind 2 keeps the sign of a negative value and halves it in the same way, so -30 becomes -15.
  EXPECT_EQ(TextOf(block), "M=-15;");
  node->values = &divisorZero;
  // With the second range, which differs from the first only in its sixth field, the item writes
  // nothing, not even the node's own texts.
  EXPECT_EQ(TextOf(block), "");
}

TEST_F(PjlTemplates, NameAndPathKindsWriteTheirOwnTexts) {
  UseOwnDescription();
  BooleanTexts unused{0, const_cast<char *>("T"), const_cast<char *>("F")};
  AddNode(dmCopies, kKindBoolean, &unused, "<", ">");
  CommandBlock *block = Block(Item(dmCopies));

  Plain(dmCopies, 3);
  const std::string driver = Narrow(CfgGetDriverName(context_));
  const std::string printer = Narrow(CfgGetPrinterName(context_));
  ASSERT_FALSE(driver.empty());
  // Kind 3 writes a driver-name line first, then the node's texts around the printer name in
  // quotes.
  EXPECT_EQ(TextOf(block), "@PJL SET MELVDRIVERNAME = \"" + driver + "\" \r\n<\"" + printer + "\">");
  // Without a driver name (nor a printer name) the line is left out and the
  // node's own text stays.
  ContextWorkArea *work = context_->work;
  context_->work = nullptr;
  EXPECT_EQ(TextOf(block), "<>");
  context_->work = work;

  Plain(dmCopies, 5);
  // Kind 5 writes the printer's settings file path between the node's texts, and kind 12 writes
  // the driver folder.
  EXPECT_EQ(TextOf(block), "<" + Narrow(CfgGetPrinterIniPath(context_)) + ">");
  Plain(dmCopies, 12);
  EXPECT_EQ(TextOf(block), "<" + Narrow(CfgGetDriverDirectory(context_)) + ">");

  // The help file's name is printer data only an administrator writes.
  ASSERT_TRUE(set_printer_text(melv::test::kFixturePrinter, u"HelpFileName", u"melvhelp.chm"));
  Plain(dmCopies, 6);
  EXPECT_EQ(TextOf(block), "<melvhelp.chm>");
  Plain(dmCopies, 7);
  // Kind 7 writes the help file's name with its extension replaced, so melvhelp.chm becomes
  // melvhelp.DLL.
  EXPECT_EQ(TextOf(block), "<melvhelp.DLL>");

  // The colour-profile kinds are handled: on a machine without colour they
  // write nothing.
  Plain(dmCopies, 101);
  EXPECT_EQ(TextOf(block), "");
}

TEST_F(PjlTemplates, TheDateKindWritesADateLineAndTheTime) {
  UseOwnDescription();
  BooleanTexts unused{0, nullptr, nullptr};
  AddNode(dmCopies, kKindBoolean, &unused, "@PJL SET TIME = ", " \r\n");
  // Kind 1 writes a DATE line of its own, then the node's prefix, the time in quotes and the
  // node's suffix.
  Plain(dmCopies, 1);
  const std::string text = TextOf(Block(Item(dmCopies)));
  EXPECT_TRUE(std::regex_match(text, std::regex("@PJL SET DATE = \"[0-9]{4}/[0-9]{2}/[0-9]{2}\" \r\n"
                                                "@PJL SET TIME = \"[0-9]{2}:[0-9]{2}:[0-9]{2}\" \r\n")))
      << text;
}

TEST_F(PjlTemplates, ItemBlobsLoseDashesAndBracketsAndKeepLessThanTheirSize) {
  UseOwnDescription();
  BooleanTexts unused{0, nullptr, nullptr};
  AddNode(kdmUserCode, kKindBoolean, &unused, "<", ">");
  Plain(kdmUserCode, 8);
  uint8_t *at = CfgGetItemAddress(context_, CfgFindDescriptor(context_, kdmUserCode));
  ASSERT_NE(at, nullptr);
  CommandBlock *block = Block(Item(kdmUserCode));
  // The blob is copied up to its terminator with '(', ')' and '-' dropped, so "(12)-34" becomes
  // 1234.
  std::memcpy(at, "(12)-34\0", 8);
  EXPECT_EQ(TextOf(block), "<1234>");
  // With no terminator in the 9 bytes of the item, only 8 are kept.
  std::memcpy(at, "123456789", 9);  // the whole item, no terminator
  EXPECT_EQ(TextOf(block), "<12345678>");
}

TEST_F(PjlTemplates, JobTextsComeFromTheTableByTheChoicesOption) {
  UseOwnDescription();
  Plain(dmColor, 13);
  AddNode(dmColor, kKindPickOne, Choices({{731, "FORM1"}, {733, nullptr}, {735, "FORM3"}, {5, "PLAIN"}}),
          "@PJL SET HFTEXT = \"", "\" \r\n");
  CommandBlock *block = Block(Item(dmColor));
  const std::u16string sent = u"Top\r\n@PJL SET X = 1";
  // The row text is copied with its terminator, (size + 1) × 2 bytes. Its CR and LF are dropped
  // when it is written.
  std::memcpy(GrFindJobText(731)->text, sent.c_str(), (sent.size() + 1) * 2);
  struct Case {
    uint64_t value;
    std::string text;
  };
  // Kind 13 looks up a table row by the option id. With no row it falls back to the choice's
  // command, and with no choice or no command it writes nothing.
  const Case cases[] = {
      {731, "@PJL SET HFTEXT = \"Top@PJL SET X = 1\" \r\n"},  // no line break gets through
      {733, ""},                                              // a choice without command
      {5, "@PJL SET HFTEXT = \"PLAIN\" \r\n"},                // no row: the choice's command
      {9, ""},                                                // no choice
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.value);
    CfgSetItemValue(context_, dmColor, c.value);
    EXPECT_EQ(TextOf(block), c.text);
  }
  // An empty row takes its default text from the resources, once.
  CfgSetItemValue(context_, dmColor, 735);
  char16_t expected[261] = {};
  // Row 735 is empty, so the text comes from string resource 15002. The row itself keeps that text
  // afterwards.
  CfgLoadString(context_, 15002, expected, 261, 0);
  EXPECT_EQ(TextOf(block), "@PJL SET HFTEXT = \"" + Narrow(expected) + "\" \r\n");
  EXPECT_EQ(std::u16string(GrFindJobText(735)->text), std::u16string(expected));
}

// A chapter list of the test's own.
std::vector<ChapterEntry> chapterList;
// This returns null for any index outside the list, which ends the reader's walk of the entries.
ChapterEntry *TestChapterEntry(SettingsContext *, int n) {
  return n >= 0 && n < static_cast<int>(chapterList.size()) ? &chapterList[static_cast<size_t>(n)] : nullptr;
}
ChapterEntry Chapter(uint16_t page, int16_t tray, uint8_t kind, uint8_t print, const char16_t *range = u"") {
  ChapterEntry e{page, tray, kind, print, {}};
  // At most 15 characters of the range are copied.
  for (size_t i = 0; range[i] != u'\0' && i < 15; ++i) e.pageRange[i] = range[i];
  return e;
}

// The option text decides by the low byte of a list node's kind: a tray
// (PickSlot), paper (PickPage) or font (FontTbl) list gives its choice's
// command as a PickOne list does; a PickMany list gives none.
TEST_F(PjlTemplates, OptionTextsOfEveryOneChoiceList) {
  UseOwnDescription();
  Plain(wdmChapterTray);
  struct Case {
    const char *name;
    uint16_t kind;
    const char *text;
  };
  const Case cases[] = {
      {"PickOne", kKindPickOne, "TRAY5"},
      {"PickSlot", kKindPickSlot, "TRAY5"},
      {"PickPage", kKindPickPage, "TRAY5"},
      {"FontTbl", kKindFontTbl, "TRAY5"},
      {"PickMany", kKindPickMany, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Each case adds a new node for the same item. AddNode puts it at the head of the list and in
    // the item's slot, so the lookup finds this case's node.
    AddNode(wdmChapterTray, c.kind, Choices({{5, "TRAY5"}, {6, "TRAY6"}}));
    const char *text = OutGetOptionText(context_, wdmChapterTray, 5);
    EXPECT_EQ(text == nullptr ? std::string("(none)") : std::string(text), c.text == nullptr ? "(none)" : c.text);
  }
}

TEST_F(PjlTemplates, ChapterLinesListTheTraysAndEveryEntry) {
  UseOwnDescription();
  BooleanTexts onOff{0, const_cast<char *>("CH=ON\r\n"), const_cast<char *>("CH=OFF\r\n")};
  DescriptionNode *node = AddNode(kdmFuncSelectChapter, kKindBoolean, &onOff);
  Plain(wdmChapterTray);
  AddNode(wdmChapterTray, kKindPickOne, Choices({{5, "TRAY5"}, {6, "TRAY6"}}));
  CfgSetItemValue(context_, kdmFuncSelectDuplex, 1);
  auto lines = [&](uint32_t value) {
    // The entry count is set from the current list before each run, so a cleared list reads as no
    // entries.
    CfgSetItemValue(context_, wdmChapterNum, chapterList.size());
    PjlText out{nullptr, 0, 0};
    // The first pass has no buffer and only counts; the second writes into exactly that many
    // bytes. The lengths of the two passes must agree.
    OutWriteChapterSettings(context_, value, node, TestChapterEntry, &out);
    std::string text(out.length, '\0');
    PjlText write{text.data(), static_cast<uint32_t>(text.size()), 0};
    OutWriteChapterSettings(context_, value, node, TestChapterEntry, &write);
    EXPECT_EQ(write.length, out.length);
    return text;
  };

  const struct {
    const char *name;
    uint64_t trayMax;
    std::vector<ChapterEntry> list;
    std::string lines;
  } cases[] = {
      {"two page entries on tray 5 with print kinds 0 and 2: one tray, whose print kind (and so its duplex "
       "line) is the later 2",
       3,
       {Chapter(3, 5, 0, 0), Chapter(7, 5, 0, 2)},
       "CH=ON\r\n"
       "@PJL SET CHAPTERPRINTTRAY1 = TRAY5 \r\n"
       "@PJL SET CHAPTERPRINTDUPLEX1 = OFF \r\n"
       "@PJL SET CHAPTERPAGENUMBER1 = 3 \r\n"
       "@PJL SET CHAPTERPAGE1 = BLANK \r\n"
       "@PJL SET CHAPTERPAGETRAY1 = CHAPTERPRINTTRAY1 \r\n"
       "@PJL SET CHAPTERPAGENUMBER2 = 7 \r\n"
       "@PJL SET CHAPTERPAGE2 = COPY \r\n"
       "@PJL SET CHAPTERPAGETRAY2 = CHAPTERPRINTTRAY1 \r\n"},
      {"a range on a second tray printed on both sides, and a plain break",
       3,
       {Chapter(2, 6, 3, 1, u"4-6"), Chapter(9, 0, 1, 0), Chapter(12, 5, 0, 1)},
       "CH=ON\r\n"
       "@PJL SET CHAPTERPRINTTRAY1 = TRAY6 \r\n"
       "@PJL SET CHAPTERPRINTDUPLEX1 = ON \r\n"
       "@PJL SET CHAPTERPRINTTRAY2 = TRAY5 \r\n"
       "@PJL SET CHAPTERPRINTDUPLEX2 = ON \r\n"
       "@PJL SET CHAPTERPAGESTART1 = 4 \r\n"
       "@PJL SET CHAPTERPAGEEND1 = 6 \r\n"
       "@PJL SET CHAPTERPAGETRAY1 = CHAPTERPRINTTRAY1 \r\n"
       "@PJL SET CHAPTERPAGENUMBER2 = 9 \r\n"
       "@PJL SET CHAPTERPAGE2 = BREAK \r\n"
       "@PJL SET CHAPTERPAGENUMBER3 = 12 \r\n"
       "@PJL SET CHAPTERPAGE3 = COPY \r\n"
       "@PJL SET CHAPTERPAGETRAY3 = CHAPTERPRINTTRAY2 \r\n"},
      {"a range without '-' starts and ends on its page; a tray past the limit is not listed and its entries "
       "point one past the last",
       1,
       {Chapter(2, 6, 3, 0, u"8"), Chapter(5, 5, 0, 1)},
       "CH=ON\r\n"
       "@PJL SET CHAPTERPRINTTRAY1 = TRAY6 \r\n"
       "@PJL SET CHAPTERPRINTDUPLEX1 = OFF \r\n"
       "@PJL SET CHAPTERPAGESTART1 = 8 \r\n"
       "@PJL SET CHAPTERPAGEEND1 = 8 \r\n"
       "@PJL SET CHAPTERPAGETRAY1 = CHAPTERPRINTTRAY1 \r\n"
       "@PJL SET CHAPTERPAGENUMBER2 = 5 \r\n"
       "@PJL SET CHAPTERPAGE2 = COPY \r\n"
       "@PJL SET CHAPTERPAGETRAY2 = CHAPTERPRINTTRAY2 \r\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    CfgSetItemValue(context_, wdmChapterTrayMax, c.trayMax);
    chapterList = c.list;
    EXPECT_EQ(lines(1), c.lines);
  }

  // Chapters off, or no entries: the Boolean text alone.
  EXPECT_EQ(lines(0), "CH=OFF\r\n");
  chapterList.clear();
  EXPECT_EQ(lines(1), "CH=ON\r\n");

  // In a template the chapter list is the settings library's (none yet).
  Plain(kdmFuncSelectChapter, 11);
  CfgSetItemValue(context_, kdmFuncSelectChapter, 1);
  EXPECT_EQ(TextOf(Block(Item(kdmFuncSelectChapter))), "CH=ON\r\n");
}

}  // namespace
}  // namespace melv::test
