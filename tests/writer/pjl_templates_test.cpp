// The PJL text of the command templates: the model's own JobStart,
// PageStart and PageEnd, and hand-made templates for every element kind,
// formatter and font line.
#include "core/model_database.hpp"
#include "pjl_fixture.hpp"

namespace melv::test {
namespace {

// Sets every item the model's JobStart template reads, then compares the three expanded blocks
// byte for byte. Most SET lines end with a space before CR LF, but the ECONOMODE and ENTER lines
// do not, so the expected text must keep that spacing exactly.
TEST_F(PjlTemplates, TheModelsTemplatesFollowTheSettings) {
  // Copies is a plain number, not a choice, so its value is written as it stands: QTY = 2.
  CfgSetItemValue(context_, dmCopies, 2);
  SetChoice(dmOrientation, "LANDSCAPE");
  SetChoice(dmPaperSize, "A4");
  SetChoice(dmDefaultSource, "TRAY2");
  // The media type and duplex as a merge leaves them: the private items
  // the job sends, the public members beside them.
  SetChoice(dmMediaType, "GLOSSY");
  // Both the public and the private media-type items get the same choice, as a merge would leave
  // them.
  SetChoice(kdmMediaType, "GLOSSY");
  SetChoice(dmPrintQuality, "1200");
  SetChoice(dmColor, "COLOR");
  SetChoice(dmDuplex, "LONGEDGE");
  // With the duplex function selected, the expected text carries BINDING = LEFT, which follows
  // kdmDuplexType.
  CfgSetItemValue(context_, kdmFuncSelectDuplex, 1);
  SetChoice(kdmDuplexType, "LEFT");
  SetChoice(kdmSortType, "SORT");
  // The staple function flag set to 1 gives the STAPLE = ON line; the second half of the test sets
  // it to 0 and the line disappears.
  CfgSetItemValue(context_, kdmFuncSelectStaple, 1);
  // TextBlocks answers the JobStart, PageStart and PageEnd expansions in that order.
  std::vector<std::string> texts = TextBlocks();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0],
            "\x1b%-12345X@PJL JOB\r\n"
            "@PJL SET QTY = 2 \r\n"
            "@PJL SET ORIENTATION = LANDSCAPE \r\n"
            "@PJL SET PAPER = A4 \r\n"
            "@PJL SET MEDIASOURCE = TRAY2 \r\n"
            "@PJL SET MEDIATYPE = GLOSSY \r\n"
            "@PJL SET RESOLUTION = 1200 \r\n"
            "@PJL SET RENDERMODE = COLOR \r\n"
            "@PJL SET DUPLEX = LONGEDGE \r\n"
            "@PJL SET BINDING = LEFT \r\n"
            "@PJL SET OUTPUTSORT = SORT \r\n"
            "@PJL SET STAPLE = ON \r\n"
            "@PJL SET ECONOMODE = OFF\r\n"
            "@PJL ENTER LANGUAGE = MELV\r\n");
  // The page-start block repeats the paper and media-type lines of the job start, with the same
  // trailing spaces.
  EXPECT_EQ(texts[1], "@PJL SET PAGESTART\r\n@PJL SET PAPER = A4 \r\n@PJL SET MEDIATYPE = GLOSSY \r\n");
  EXPECT_EQ(texts[2], "@PJL SET PAGEEND\r\n");

  // The conditional groups follow the settings: no staple line, the other
  // branch of the colour group.
  CfgSetItemValue(context_, kdmFuncSelectStaple, 0);
  // The GRAYSCALE choice selects the other branch of the colour group, so PAGEPROTECT = AUTO
  // appears where the colour branch wrote ECONOMODE = OFF.
  SetChoice(dmColor, "GRAYSCALE");
  texts = TextBlocks();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0].find("STAPLE"), std::string::npos);
  // RENDERMODE must be followed directly by DUPLEX, so no other line may come between them.
  EXPECT_NE(texts[0].find("@PJL SET RENDERMODE = GRAYSCALE \r\n@PJL SET DUPLEX"), std::string::npos);
  EXPECT_NE(texts[0].find("@PJL SET PAGEPROTECT = AUTO\r\n@PJL ENTER"), std::string::npos);
}

// With a null description, and with the test's own description that has no blocks assigned, each
// of the three blocks expands to an empty string.
TEST_F(PjlTemplates, WithoutADescriptionEveryTemplateIsEmpty) {
  UseOwnDescription();
  context_->description = nullptr;
  EXPECT_EQ(TextBlocks(), (std::vector<std::string>{"", "", ""}));
  // own_ is installed but its jobStart and page blocks are still unset.
  context_->description = own_.get();
  EXPECT_EQ(TextBlocks(), (std::vector<std::string>{"", "", ""}));
}

TEST_F(PjlTemplates, ElementsAndBlocksExpandTheSameInBothPasses) {
  UseOwnDescription();
  Plain(dmColor);
  CfgSetItemValue(context_, dmColor, 2);
  // A pick-one node for dmColor with prefix "C=" and suffix ";", so Item(dmColor) at value 2
  // writes "C=COLOR;".
  AddNode(dmColor, kKindPickOne, Choices({{1, "MONO"}, {2, "COLOR"}}), "C=", ";");

  // Two command strings of 3 bytes: 6 bytes; the counting pass answers 1
  // for a text without an item result.
  Expansion e = Expand(Block(List({Text("abc"), Text("def")})));
  EXPECT_EQ(e.text, "abcdef");
  EXPECT_EQ(e.counted, 6u);
  // The counting pass answers 1 for this block and the text pass answers 0 on success; -1 means
  // failure in either pass.
  EXPECT_EQ(e.countResult, 1);
  EXPECT_EQ(e.textResult, 0);

  struct Case {
    const char *name;
    CommandBlock *block;
    std::string text;
  };
  // Block(then, else, item, value) takes the then list only when the item's current value equals
  // the given value: dmColor is 2, so value 1 is false and value 2 is true. An empty Text adds
  // nothing.
  const Case cases[] = {
      {"a false condition without else writes nothing", Block(Text("then"), nullptr, dmColor, 1), ""},
      {"a false condition takes the else list", Block(Text("then"), Text("else"), dmColor, 1), "else"},
      {"a true condition takes the then list", Block(Text("then"), Text("else"), dmColor, 2), "then"},
      {"nested blocks and items in order",
       Block(List({Text("<"), Nested(Block(Item(dmColor), nullptr, dmColor, 2)), Text(">")})), "<C=COLOR;>"},
      {"a string of length 1 is nothing", Block(List({Text(""), Text("x")})), "x"},
      {"no lists at all", Block(nullptr), ""},
  };
  // TextOf runs the text pass, so each case checks only the written string.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TextOf(c.block), c.text);
  }
  // A false condition with no lists to write makes the counting pass answer 0, unlike the 1 for a
  // block of texts.
  EXPECT_EQ(Expand(Block(nullptr, nullptr, dmColor, 1)).countResult, 0);
}

// Each malformed block makes the counting and text passes answer -1, and the text pass leaves its
// output empty.
TEST_F(PjlTemplates, UnknownElementsAndKeywordsFailTheTemplate) {
  UseOwnDescription();
  Plain(dmColor);
  CfgSetItemValue(context_, dmColor, 0);
  // The only node answers variant 0, so Item(dmColor, 1) finds no node.
  AddNode(dmColor, kKindPickOne, Choices({{0, "ZERO"}}), nullptr, nullptr);
  struct Case {
    const char *name;
    CommandBlock *block;
  };
  const Case cases[] = {
      {"an element of unknown kind", Block(List({Text("a"), Element(9), Text("b")}))},
      {"a keyword without a node", Block(List({Item(dmCopies)}))},
      {"a node of another variant", Block(List({Item(dmColor, 1)}))},
      {"inside a nested block", Block(List({Nested(Block(List({Element(0)})))}))},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    uint32_t counted = 99;
    // Pass 0 is the counting pass and gets no buffer; only the result is checked here, not the
    // count.
    EXPECT_EQ(OutExpandTemplate(context_, c.block, 0, nullptr, &counted), -1);
    Expansion e = Expand(c.block);
    EXPECT_EQ(e.textResult, -1);
    EXPECT_EQ(e.text, "");
  }
  // An Identity node answers for every variant of its keyword.
  nodes_.front().kind = kKindPickOne | kKindIdentity;
  EXPECT_EQ(TextOf(Block(Item(dmColor, 3))), "ZERO");
  // And the whole block fails through the block writer: nothing written.
  own_->jobStart = Block(List({Text("a"), Element(7)}));
  WriterHarness h;
  // The header writer answers 0 and the sink stays empty, so a failing template leaves no partial
  // output.
  EXPECT_EQ(OutWriteJobHeader(h.writer(), context_), 0);
  EXPECT_TRUE(h.sink.bytes.empty());
}

TEST_F(PjlTemplates, ATextPassWithTooSmallABufferFailsWithoutWritingPastIt) {
  UseOwnDescription();
  // The text needs 10 bytes, but only 4 are offered through length.
  CommandBlock *block = Block(List({Text("abcdef"), Text("ghij")}));
  char buffer[8];
  // Filling the buffer with '#' makes any byte written past the offered length visible.
  std::memset(buffer, '#', sizeof buffer);
  uint32_t length = 4;
  EXPECT_EQ(OutExpandTemplate(context_, block, 1, buffer, &length), -1);
  // On failure the length is set back to 0 and the buffer starts with a terminator.
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(buffer[0], '\0');
  // Bytes 5 to 7 keep their '#' fill, so the writer stayed within its bound.
  EXPECT_EQ(std::string(buffer + 5, 3), "###");
}

TEST_F(PjlTemplates, FormattersWriteTheValueByTheNodesKind) {
  UseOwnDescription();
  // The fifth and sixth fields act as multiplier and divisor: 10 * 3 / 2 = 15. With a divisor of 0
  // the node writes nothing.
  NumericRange scale3by2{0, 0, 0, 0, 3, 2, 0, 0, 999};
  NumericRange divisorZero{0, 0, 0, 0, 1, 0, 0, 0, 999};
  // Scale 1 / 2: the 16-bit pattern of -10 is written as -5, so the value is read as signed before
  // scaling.
  NumericRange halves{0, 0, 0, 0, 1, 2, 0, -999, 999};
  // The second field is the text for true and the third the text for false. A null false text
  // means a value of 0 writes nothing at all.
  BooleanTexts onOff{0, const_cast<char *>("ON"), const_cast<char *>("OFF")};
  BooleanTexts onOnly{0, const_cast<char *>("ON"), nullptr};
  // Choice 3 has no command, so selecting it writes nothing.
  DescriptionChoice *colours = Choices({{1, "MONO"}, {2, "COLOR"}, {3, nullptr}});

  struct Case {
    const char *name;
    uint16_t item;
    uint16_t kind;
    void *values;
    uint64_t value;
    std::string text;
  };
  const Case cases[] = {
      {"PickOne: the current choice's command", dmColor, kKindPickOne, colours, 2, "[COLOR]"},
      {"PickOne: a value without a choice writes nothing", dmColor, kKindPickOne, colours, 7, ""},
      {"PickOne: a choice without command writes nothing", dmColor, kKindPickOne, colours, 3, ""},
      {"PickPage and PickSlot as PickOne", dmColor, kKindPickPage, colours, 1, "[MONO]"},
      {"PickMany writes nothing", dmColor, kKindPickMany, colours, 1, ""},
      {"TypeUnknown writes nothing", dmColor, kKindPickOne | kKindTypeUnknown, colours, 1, ""},
      {"Boolean true", dmColor, kKindBoolean, &onOff, 1, "[ON]"},
      {"Boolean false", dmColor, kKindBoolean, &onOff, 0, "[OFF]"},
      {"Boolean without the false text", dmColor, kKindBoolean, &onOnly, 0, ""},
      {"Numeric scaled 10 x 3 / 2", dmCopies, kKindNumeric, &scale3by2, 10, "[15]"},
      {"Numeric with a zero divisor writes nothing", dmCopies, kKindNumeric, &divisorZero, 10, ""},
      {"a signed item scales as a signed number", dmCopies, kKindNumeric, &halves, static_cast<uint16_t>(-10),
       "[-5]"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing the node list on each case leaves the node added below as the only one.
    own_->nodeList = nullptr;
    Plain(c.item);
    CfgSetItemValue(context_, c.item, c.value);
    // Each node wraps its value in "[" and "]". The empty expectations have no brackets, so the
    // prefix and suffix are dropped whenever the formatter writes nothing.
    AddNode(c.item, c.kind, c.values, "[", "]");
    EXPECT_EQ(TextOf(Block(Item(c.item))), c.text);
  }
}

TEST_F(PjlTemplates, StringItemsWriteTheirTextWithoutLineBreaks) {
  UseOwnDescription();
  StringLimits limits{0, 32, kCharsetAscii, 0};
  AddNode(kdmHFFontName, kKindString, &limits, "@PJL SET FONT = \"", "\"\r\n");
  CommandBlock *block = Block(Item(kdmHFFontName));
  ItemDescriptor *d = CfgFindDescriptor(context_, kdmHFFontName);
  // An empty text for the item, so the node writes neither its prefix nor its suffix.
  CfgWriteItemText(context_, d, u"");
  EXPECT_EQ(TextOf(block), "");  // an empty text writes nothing
  uint8_t *at = CfgGetItemAddress(context_, d);
  ASSERT_NE(at, nullptr);
  // Seven bytes copies "Gothic" together with its terminator.
  std::memcpy(at, "Gothic", 7);
  EXPECT_EQ(TextOf(block), "@PJL SET FONT = \"Gothic\"\r\n");
  // The CR LF inside the text is dropped and the characters around it are kept.
  std::memcpy(at, "Got\r\nhic", 9);  // no line break gets through
  EXPECT_EQ(TextOf(block), "@PJL SET FONT = \"Gothic\"\r\n");
  // A text filling the whole item has no terminator: it ends with the item.
  std::memset(at, 'x', 32);
  EXPECT_EQ(TextOf(block), "@PJL SET FONT = \"" + std::string(32, 'x') + "\"\r\n");

  // A wide item (given a keyword of its own and no special kind here) is
  // converted.
  Plain(dmDeviceName)->nameIndex = 32000;
  AddNode(dmDeviceName, kKindString, &limits, "N=", ";");
  const std::u16string name = u"Kestro\r\nA";
  // (9 + 1) * 2 = 20 bytes copies the UTF-16 text together with its terminator.
  std::memcpy(CfgGetItemAddress(context_, CfgFindDescriptor(context_, dmDeviceName)), name.c_str(),
              (name.size() + 1) * 2);
  // The wide text is narrowed and its CR LF dropped: "Kestro" followed by "A".
  EXPECT_EQ(TextOf(Block(Item(dmDeviceName))), "N=KestroA;");
}

// The font lines: the device fonts of a kind-4 element and the
// substitution table after a FontTbl element.
class PjlFontLines : public PjlTemplates {
 protected:
  // Both font-list items are zeroed before the base teardown, so the context holds no pointer into
  // deviceFonts_ or fontTable_ when they go.
  void TearDown() override {
    // The lists belong to the test, not to the context.
    if (context_ != nullptr) {
      CfgSetItemValue(context_, kdmDeviceFont, 0);
      CfgSetItemValue(context_, kdmFontTable, 0);
    }
    PjlTemplates::TearDown();
  }
  // Copies each UTF-16 unit with memcpy and writes no terminator; the zero-filled buffer supplies
  // one.
  static void PutName(uint8_t *at, const char16_t *name) {
    for (size_t i = 0; name[i] != u'\0'; ++i) std::memcpy(at + 2 * i, &name[i], 2);
  }
  // Builds 68-byte records: a 4-byte id, then the name at offset 4. The item stores the count and
  // a pointer to the test's own buffer.
  void DeviceFonts(std::vector<std::pair<uint32_t, const char16_t *>> fonts) {
    deviceFonts_.assign(68 * fonts.size(), 0);
    for (size_t i = 0; i < fonts.size(); ++i) {
      std::memcpy(&deviceFonts_[68 * i], &fonts[i].first, 4);
      PutName(&deviceFonts_[68 * i + 4], fonts[i].second);
    }
    CfgSetItemValue(context_, kdmDeviceFontNum, fonts.size());
    CfgSetItemValue(context_, kdmDeviceFont, reinterpret_cast<uintptr_t>(deviceFonts_.data()));
  }
  std::vector<uint8_t> deviceFonts_;
  std::vector<uint8_t> fontTable_;
};

// The device-font line joins id+name pairs with "/". A record is skipped when the low 16 bits of
// its id are 0xFFFF, and only those 16 bits are written, so 0x10003 becomes 3. When nothing is
// left, no line is written.
TEST_F(PjlFontLines, DeviceFontIdsSkipUnusedRecordsAndCloseTheList) {
  UseOwnDescription();
  // The device-font element sits between "<" and ">" so that an empty result shows as "<>".
  CommandBlock *block = Block(List({Text("<"), Element(kElementDeviceFonts), Text(">")}));
  struct Case {
    const char *name;
    std::vector<std::pair<uint32_t, const char16_t *>> fonts;
    std::string text;
  };
  const std::u16string longName(40, u'n');
  const Case cases[] = {
      {"two fonts", {{1, u"A"}, {2, u"B"}}, "<@PJL SET DEVFONTID = \"1+A/2+B\" \r\n>"},
      {"ids 0xFFFF are skipped, high bits ignored",
       {{0xFFFF, u"X"}, {0x10003, u"Courier"}, {0x2FFFF, u"Y"}},
       "<@PJL SET DEVFONTID = \"3+Courier\" \r\n>"},
      {"every record skipped: no line", {{0xFFFF, u"X"}}, "<>"},
      {"names stop at 32 bytes", {{5, longName.c_str()}}, "<@PJL SET DEVFONTID = \"5+" + std::string(32, 'n') + "\" \r\n>"},
      {"no fonts", {}, "<>"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    DeviceFonts(c.fonts);
    EXPECT_EQ(TextOf(block), c.text);
  }
}

TEST_F(PjlFontLines, AFontTableElementWritesItsOptionThenTheSubstitutionTable) {
  UseOwnDescription();
  Plain(dmColor);
  // A std::list keeps both FontChoice objects at fixed addresses, so the head link from one to the
  // other stays valid.
  std::list<FontChoice> fonts(2);
  auto it = fonts.begin();
  FontChoice &withPairs = *it++;
  FontChoice &withoutPairs = *it;
  std::memset(&withPairs, 0, sizeof withPairs);
  std::memset(&withoutPairs, 0, sizeof withoutPairs);
  // Choice 1 ("SUBST") links to choice 2 ("NOSUBST"). Only choice 1 has a pair count, so only it
  // draws the substitution table.
  withPairs.head = DescriptionChoice{&withoutPairs.head, 1, const_cast<char *>("SUBST")};
  withPairs.pairCount = 1;
  withoutPairs.head = DescriptionChoice{nullptr, 2, const_cast<char *>("NOSUBST")};
  DescriptionNode *node = AddNode(dmColor, kKindFontTbl, &withPairs.head, "F=", " \r\n");

  // Two 128-byte entries, each with the font to replace at offset 0 and its substitute at offset
  // 64, giving "Arial+Univers/Times New Roman+CG Times".
  fontTable_.assign(2 * 128, 0);
  PutName(&fontTable_[0], u"Arial");
  PutName(&fontTable_[64], u"Univers");
  PutName(&fontTable_[128], u"Times New Roman");
  PutName(&fontTable_[192], u"CG Times");
  CfgSetItemValue(context_, kdmFontTableNum, 2);
  CfgSetItemValue(context_, kdmFontTable, reinterpret_cast<uintptr_t>(fontTable_.data()));

  CommandBlock *block = Block(Item(dmColor));
  CfgSetItemValue(context_, dmColor, 1);
  EXPECT_EQ(TextOf(block), "F=SUBST \r\n@PJL SET SUBFONTTABLE = \"Arial+Univers/Times New Roman+CG Times\" \r\n");
  CfgSetItemValue(context_, dmColor, 2);
  EXPECT_EQ(TextOf(block), "F=NOSUBST \r\n");  // the choice has no pairs
  CfgSetItemValue(context_, dmColor, 1);
  CfgSetItemValue(context_, kdmFontTableNum, 0);
  // With a table count of 0 only the option line is written.
  EXPECT_EQ(TextOf(block), "F=SUBST \r\n");  // an empty table
  CfgSetItemValue(context_, kdmFontTableNum, 2);
  // Adding TypeUnknown suppresses the option line as well, not just the table.
  node->kind = kKindFontTbl | kKindTypeUnknown;
  EXPECT_EQ(TextOf(block), "");
}

// Items 19, 59 and 1020 carry names but no name index of their own: a
// keyword of theirs still reaches the item through the name table.
TEST_F(PjlTemplates, AKeywordOfAnItemWithoutOwnNameIndexReachesItThroughTheNameTable) {
  // dmCollate has no name index of its own, so its keyword must come from the name table.
  ASSERT_EQ(CfgFindDescriptor(context_, dmCollate)->nameIndex, 0);
  const NameTableEntry *name = CfgFindNameEntryByItem(dmCollate);
  ASSERT_NE(name, nullptr);
  auto &element = items_.emplace_back();
  // The item-command element is built by hand from the name table's index, with variant 0.
  element = ItemCommandElement{{nullptr, kElementItemCommand}, static_cast<uint16_t>(name->nameIndex), 0, 0};
  CommandBlock *block = Block(&element.head);
  CfgSetItemValue(context_, dmCollate, 1);
  // The model's node for dmCollate writes ON for 1 and OFF for 0.
  EXPECT_EQ(TextOf(block), "ON");
  CfgSetItemValue(context_, dmCollate, 0);
  EXPECT_EQ(TextOf(block), "OFF");
}

}  // namespace
}  // namespace melv::test
