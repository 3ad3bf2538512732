// The PJL text of the command templates: the model's own JobStart,
// PageStart and PageEnd as the stream carries them (read back with
// melvdump's library), and hand-made templates over hand-made nodes for
// every element kind, formatter and special writer.
#include <gtest/gtest.h>

#include <cstring>
#include <list>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "core/description/node_queries.hpp"
#include "core/item_ids.hpp"
#include "core/description/conversions.hpp"
#include "core/driver_folder.hpp"
#include "core/ini_paths.hpp"
#include "core/items.hpp"
#include "core/printer_strings.hpp"
#include "core/string_resources.hpp"
#include "core/pending.hpp"
#include "fixture/printer_fixture.hpp"
#include "gr64/job_texts.hpp"
#include "gr64/writer/blocks.hpp"
#include "gr64/writer/pjl_chapters.hpp"
#include "gr64/writer/pjl_text.hpp"
#include "plat/registry.h"
#include "plat/spooler.h"
#include "writer_harness.hpp"

namespace melv::test {
namespace {

using namespace melv::item;

std::string Payload(const dump::Block &b) { return std::string(b.payload.begin(), b.payload.end()); }

class PjlTemplates : public PrinterFixture {
 protected:
  void SetUp() override {
    PrinterFixture::SetUp();
    context_ = CfgOpenContext(printer_, printer_, nullptr, kModeGraphicsCall);
    ASSERT_NE(context_, nullptr);
    GrResetJobTextTable();
  }
  void TearDown() override {
    if (context_ != nullptr) {
      if (model_ != nullptr) context_->description = model_;
      CfgDestroyContext(context_, kReleaseDestroy);
    }
    GrResetJobTextTable();
    PrinterFixture::TearDown();
  }

  // The three text blocks of a one-page job, decoded.
  std::vector<std::string> TextBlocks() {
    WriterHarness h;
    EXPECT_EQ(OutWriteJobHeader(h.writer(), context_), 1);
    EXPECT_EQ(OutWritePageHeader(h.writer(), context_), 1);
    EXPECT_EQ(OutWritePageTrailer(h.writer(), context_), 1);
    Decoded d = DecodeStream(h.sink.bytes);
    std::vector<std::string> texts;
    for (const dump::Block &b : d.got.blocks)
      if (b.code == kBlockJobText || b.code == kBlockPageStart || b.code == kBlockPageEnd) texts.push_back(Payload(b));
    return texts;
  }

  // --- hand-made descriptions: the context's own is swapped out -----------

  void UseOwnDescription() {
    model_ = context_->description;
    own_ = std::make_unique<CompiledDescription>();
    std::memset(own_.get(), 0, sizeof *own_);
    context_->description = own_.get();
  }
  int16_t Keyword(uint16_t item) { return CfgFindDescriptor(context_, item)->nameIndex; }
  DescriptionNode *AddNode(uint16_t item, uint16_t kind, void *values, const char *first = nullptr,
                           const char *second = nullptr) {
    DescriptionNode &n = nodes_.emplace_back();
    std::memset(&n, 0, sizeof n);
    n.keywordId = static_cast<uint16_t>(Keyword(item));
    n.itemId = item;
    n.kind = kind;
    n.values = values;
    if (first != nullptr || second != nullptr) {
      texts_.push_back({const_cast<char *>(first), const_cast<char *>(second)});
      n.optionCommand = &texts_.back();
    }
    n.next = own_->nodeList;
    own_->nodeList = &n;
    const int slot = RulNodeSlotIndex(item);
    if (slot >= 0) own_->nodeSlots[slot] = &n;
    return &n;
  }
  // A choice list of (option id, command) pairs.
  DescriptionChoice *Choices(std::vector<std::pair<uint32_t, const char *>> rows) {
    DescriptionChoice *first = nullptr;
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
      DescriptionChoice &c = choices_.emplace_back();
      c = DescriptionChoice{first, it->first, const_cast<char *>(it->second)};
      first = &c;
    }
    return first;
  }
  CommandElement *Item(uint16_t item, int16_t variant = 0) {
    auto &e = items_.emplace_back();
    e = ItemCommandElement{{nullptr, kElementItemCommand}, static_cast<uint16_t>(Keyword(item)), variant, 0};
    return &e.head;
  }
  CommandElement *Text(const char *text) {
    auto &e = strings_.emplace_back();
    e = StringCommandElement{{nullptr, kElementString}, std::strlen(text) + 1, const_cast<char *>(text)};
    return &e.head;
  }
  CommandElement *Nested(CommandBlock *block) {
    auto &e = nested_.emplace_back();
    e = BlockCommandElement{{nullptr, kElementBlock}, block};
    return &e.head;
  }
  CommandElement *Element(uint64_t kind) {
    auto &e = bare_.emplace_back();
    e = CommandElement{nullptr, kind};
    return &e;
  }
  CommandElement *List(std::vector<CommandElement *> elements) {
    for (size_t i = 0; i + 1 < elements.size(); ++i) elements[i]->next = elements[i + 1];
    return elements.empty() ? nullptr : elements.front();
  }
  // A block whose condition is "item == value" (no condition when item is 0).
  CommandBlock *Block(CommandElement *then, CommandElement *otherwise = nullptr, uint16_t item = 0,
                      uint16_t value = 0) {
    CommandBlock &b = blocks_.emplace_back();
    b = CommandBlock{0, then, otherwise};
    if (item != 0) {
      auto &cells = conditions_.emplace_back();
      cells = {RpnCell{kRpnItem, item}, RpnCell{kRpnLiteral, value}, RpnCell{kRpnOperator, kOpEqual},
               RpnCell{kRpnOperator, kOpEnd}};
      b.condition = RulLinkOf(cells.data());
    }
    return &b;
  }

  // Sets a list item of the model's description to the choice with that
  // command.
  void SetChoice(uint16_t item, const char *command) {
    DescriptionNode *node = RulFindItemNode(item, context_);
    ASSERT_NE(node, nullptr) << item;
    for (auto *c = static_cast<DescriptionChoice *>(node->values); c != nullptr; c = c->next) {
      if (c->command != nullptr && std::strcmp(c->command, command) == 0) {
        CfgSetItemOption(context_, item, static_cast<uint32_t>(c->optionId));
        return;
      }
    }
    FAIL() << "no choice " << command << " for item " << item;
  }
  // The context's own descriptor of an item, reading its value as the
  // option id (no option list) and written by the special writer `kind`.
  ItemDescriptor *Plain(uint16_t item, uint8_t kind = 0) {
    ItemDescriptor *d = CfgFindDescriptor(context_, item);
    d->side.options = nullptr;
    d->specialKind = kind;
    return d;
  }

  // Both passes of a block: the text, the counting pass's length and
  // result, and the text pass's result.
  struct Expansion {
    std::string text;
    uint32_t counted = 0;
    int countResult = 0;
    int textResult = 0;
  };
  Expansion Expand(const CommandBlock *block) {
    Expansion e;
    e.countResult = OutExpandTemplate(context_, block, 0, nullptr, &e.counted);
    std::vector<char> buffer(e.counted + 1, '\x7f');
    uint32_t length = e.counted;
    e.textResult = OutExpandTemplate(context_, block, 1, buffer.data(), &length);
    EXPECT_EQ(length, e.textResult < 0 ? 0u : e.counted);
    EXPECT_EQ(buffer[length], '\0');
    e.text.assign(buffer.data(), length);
    return e;
  }
  std::string TextOf(const CommandBlock *block) {
    Expansion e = Expand(block);
    EXPECT_GE(e.textResult, 0);
    return e.text;
  }

  SettingsContext *context_ = nullptr;
  CompiledDescription *model_ = nullptr;
  std::unique_ptr<CompiledDescription> own_;
  std::list<DescriptionNode> nodes_;
  std::list<OptionCommandTexts> texts_;
  std::list<DescriptionChoice> choices_;
  std::list<ItemCommandElement> items_;
  std::list<StringCommandElement> strings_;
  std::list<BlockCommandElement> nested_;
  std::list<CommandElement> bare_;
  std::list<CommandBlock> blocks_;
  std::list<std::vector<RpnCell>> conditions_;
};

TEST_F(PjlTemplates, TheModelsTemplatesFollowTheSettings) {
  CfgSetItemValue(context_, dmCopies, 2);
  SetChoice(dmOrientation, "LANDSCAPE");
  SetChoice(dmPaperSize, "A4");
  SetChoice(dmDefaultSource, "TRAY2");
  SetChoice(dmMediaType, "GLOSSY");
  SetChoice(dmPrintQuality, "1200");
  SetChoice(dmColor, "COLOR");
  SetChoice(dmDuplex, "LONGEDGE");
  SetChoice(kdmSortType, "SORT");
  CfgSetItemValue(context_, kdmFuncSelectStaple, 1);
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
            "@PJL SET OUTPUTSORT = SORT \r\n"
            "@PJL SET STAPLE = ON \r\n"
            "@PJL SET ECONOMODE = OFF\r\n"
            "@PJL ENTER LANGUAGE = MELV\r\n");
  EXPECT_EQ(texts[1], "@PJL SET PAGESTART\r\n@PJL SET PAPER = A4 \r\n@PJL SET MEDIATYPE = GLOSSY \r\n");
  EXPECT_EQ(texts[2], "@PJL SET PAGEEND\r\n");

  // The conditional groups follow the settings: no staple line, the other
  // branch of the colour group.
  CfgSetItemValue(context_, kdmFuncSelectStaple, 0);
  SetChoice(dmColor, "GRAYSCALE");
  texts = TextBlocks();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0].find("STAPLE"), std::string::npos);
  EXPECT_NE(texts[0].find("@PJL SET RENDERMODE = GRAYSCALE \r\n@PJL SET DUPLEX"), std::string::npos);
  EXPECT_NE(texts[0].find("@PJL SET PAGEPROTECT = AUTO\r\n@PJL ENTER"), std::string::npos);
}

TEST_F(PjlTemplates, WithoutADescriptionEveryTemplateIsEmpty) {
  UseOwnDescription();
  context_->description = nullptr;
  EXPECT_EQ(TextBlocks(), (std::vector<std::string>{"", "", ""}));
  context_->description = own_.get();
  EXPECT_EQ(TextBlocks(), (std::vector<std::string>{"", "", ""}));
}

TEST_F(PjlTemplates, ElementsAndBlocksExpandTheSameInBothPasses) {
  UseOwnDescription();
  Plain(dmColor);
  CfgSetItemValue(context_, dmColor, 2);
  AddNode(dmColor, kKindPickOne, Choices({{1, "MONO"}, {2, "COLOR"}}), "C=", ";");

  // Two command strings of 3 bytes: 6 bytes; the counting pass answers 1
  // for a text without an item result.
  Expansion e = Expand(Block(List({Text("abc"), Text("def")})));
  EXPECT_EQ(e.text, "abcdef");
  EXPECT_EQ(e.counted, 6u);
  EXPECT_EQ(e.countResult, 1);
  EXPECT_EQ(e.textResult, 0);

  struct Case {
    const char *name;
    CommandBlock *block;
    std::string text;
  };
  const Case cases[] = {
      {"a false condition without else writes nothing", Block(Text("then"), nullptr, dmColor, 1), ""},
      {"a false condition takes the else list", Block(Text("then"), Text("else"), dmColor, 1), "else"},
      {"a true condition takes the then list", Block(Text("then"), Text("else"), dmColor, 2), "then"},
      {"nested blocks and items in order",
       Block(List({Text("<"), Nested(Block(Item(dmColor), nullptr, dmColor, 2)), Text(">")})), "<C=COLOR;>"},
      {"a string of length 1 is nothing", Block(List({Text(""), Text("x")})), "x"},
      {"no lists at all", Block(nullptr), ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TextOf(c.block), c.text);
  }
  EXPECT_EQ(Expand(Block(nullptr, nullptr, dmColor, 1)).countResult, 0);
}

TEST_F(PjlTemplates, UnknownElementsAndKeywordsFailTheTemplate) {
  UseOwnDescription();
  Plain(dmColor);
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
  EXPECT_EQ(OutWriteJobHeader(h.writer(), context_), 0);
  EXPECT_TRUE(h.sink.bytes.empty());
}

TEST_F(PjlTemplates, ATextPassWithTooSmallABufferFailsWithoutWritingPastIt) {
  UseOwnDescription();
  CommandBlock *block = Block(List({Text("abcdef"), Text("ghij")}));
  char buffer[8];
  std::memset(buffer, '#', sizeof buffer);
  uint32_t length = 4;
  EXPECT_EQ(OutExpandTemplate(context_, block, 1, buffer, &length), -1);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(buffer[0], '\0');
  EXPECT_EQ(std::string(buffer + 5, 3), "###");
}

TEST_F(PjlTemplates, FormattersWriteTheValueByTheNodesKind) {
  UseOwnDescription();
  NumericRange scale3by2{0, 0, 0, 0, 3, 2, 0, 0, 999};
  NumericRange divisorZero{0, 0, 0, 0, 1, 0, 0, 0, 999};
  NumericRange halves{0, 0, 0, 0, 1, 2, 0, -999, 999};
  BooleanTexts onOff{0, const_cast<char *>("ON"), const_cast<char *>("OFF")};
  BooleanTexts onOnly{0, const_cast<char *>("ON"), nullptr};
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
    own_->nodeList = nullptr;
    Plain(c.item);
    CfgSetItemValue(context_, c.item, c.value);
    AddNode(c.item, c.kind, c.values, "[", "]");
    EXPECT_EQ(TextOf(Block(Item(c.item))), c.text);
  }
}

TEST_F(PjlTemplates, StringItemsWriteTheirTextWithoutLineBreaks) {
  UseOwnDescription();
  StringLimits limits{0, 32, kCharsetAscii, 0};
  AddNode(kdmHFFontName, kKindString, &limits, "@PJL SET FONT = \"", "\"\r\n");
  CommandBlock *block = Block(Item(kdmHFFontName));
  EXPECT_EQ(TextOf(block), "");  // an empty text writes nothing
  ItemDescriptor *d = CfgFindDescriptor(context_, kdmHFFontName);
  uint8_t *at = CfgGetItemAddress(context_, d);
  ASSERT_NE(at, nullptr);
  std::memcpy(at, "Gothic", 7);
  EXPECT_EQ(TextOf(block), "@PJL SET FONT = \"Gothic\"\r\n");
  // A text filling the whole item has no terminator: it ends with the item.
  std::memset(at, 'x', 32);
  EXPECT_EQ(TextOf(block), "@PJL SET FONT = \"" + std::string(32, 'x') + "\"\r\n");
}

// The font lines: the device fonts of a kind-4 element and the
// substitution table after a FontTbl element.
class PjlFontLines : public PjlTemplates {
 protected:
  void TearDown() override {
    // The lists belong to the test, not to the context.
    if (context_ != nullptr) {
      CfgSetItemValue(context_, kdmDeviceFont, 0);
      CfgSetItemValue(context_, kdmFontTable, 0);
    }
    PjlTemplates::TearDown();
  }
  static void PutName(uint8_t *at, const char16_t *name) {
    for (size_t i = 0; name[i] != u'\0'; ++i) std::memcpy(at + 2 * i, &name[i], 2);
  }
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

TEST_F(PjlFontLines, DeviceFontIdsSkipUnusedRecordsAndCloseTheList) {
  UseOwnDescription();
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
  std::list<FontChoice> fonts(2);
  auto it = fonts.begin();
  FontChoice &withPairs = *it++;
  FontChoice &withoutPairs = *it;
  std::memset(&withPairs, 0, sizeof withPairs);
  std::memset(&withoutPairs, 0, sizeof withoutPairs);
  withPairs.head = DescriptionChoice{&withoutPairs.head, 1, const_cast<char *>("SUBST")};
  withPairs.pairCount = 1;
  withoutPairs.head = DescriptionChoice{nullptr, 2, const_cast<char *>("NOSUBST")};
  DescriptionNode *node = AddNode(dmColor, kKindFontTbl, &withPairs.head, "F=", " \r\n");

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
  EXPECT_EQ(TextOf(block), "F=SUBST \r\n");  // an empty table
  CfgSetItemValue(context_, kdmFontTableNum, 2);
  node->kind = kKindFontTbl | kKindTypeUnknown;
  EXPECT_EQ(TextOf(block), "");
}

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
  EXPECT_EQ(TextOf(block), "M=-15;");
  node->values = &divisorZero;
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
  EXPECT_EQ(TextOf(block), "@PJL SET MELVDRIVERNAME = \"" + driver + "\" \r\n<\"" + printer + "\">");
  // Without a driver name (nor a printer name) the line is left out and the
  // node's own text stays.
  ContextWorkArea *work = context_->work;
  context_->work = nullptr;
  EXPECT_EQ(TextOf(block), "<>");
  context_->work = work;

  Plain(dmCopies, 5);
  EXPECT_EQ(TextOf(block), "<" + Narrow(CfgGetPrinterIniPath(context_)) + ">");
  Plain(dmCopies, 12);
  EXPECT_EQ(TextOf(block), "<" + Narrow(CfgGetDriverDirectory(context_)) + ">");

  // The help file's name is printer data only an administrator writes.
  PlatSpoolerActAsAdministrator(TRUE);
  HANDLE admin = nullptr;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(melv::test::kFixturePrinter, &admin, &all));
  const char16_t help[] = u"melvhelp.chm";
  EXPECT_EQ(SetPrinterDataW(admin, u"HelpFileName", REG_SZ, reinterpret_cast<const BYTE *>(help), sizeof help), 0u);
  ClosePrinter(admin);
  PlatSpoolerActAsAdministrator(FALSE);
  Plain(dmCopies, 6);
  EXPECT_EQ(TextOf(block), "<melvhelp.chm>");
  Plain(dmCopies, 7);
  EXPECT_EQ(TextOf(block), "<melvhelp.DLL>");

  // The colour-profile kinds are handled and write nothing yet.
  Plain(dmCopies, 101);
  EXPECT_EQ(TextOf(block), "");
}

TEST_F(PjlTemplates, TheDateKindWritesADateLineAndTheTime) {
  UseOwnDescription();
  BooleanTexts unused{0, nullptr, nullptr};
  AddNode(dmCopies, kKindBoolean, &unused, "@PJL SET TIME = ", " \r\n");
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
  std::memcpy(at, "(12)-34\0", 8);
  EXPECT_EQ(TextOf(block), "<1234>");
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
  std::memcpy(GrFindJobText(731)->text, sent.c_str(), (sent.size() + 1) * 2);
  struct Case {
    uint64_t value;
    std::string text;
  };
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
  CfgLoadString(context_, 15002, expected, 261, 0);
  EXPECT_EQ(TextOf(block), "@PJL SET HFTEXT = \"" + Narrow(expected) + "\" \r\n");
  EXPECT_EQ(std::u16string(GrFindJobText(735)->text), std::u16string(expected));
}

// A chapter list of the test's own.
std::vector<ChapterEntry> chapterList;
ChapterEntry *TestChapterEntry(SettingsContext *, int n) {
  return n >= 0 && n < static_cast<int>(chapterList.size()) ? &chapterList[static_cast<size_t>(n)] : nullptr;
}
ChapterEntry Chapter(uint16_t page, int16_t tray, uint8_t kind, uint8_t print, const char16_t *range = u"") {
  ChapterEntry e{page, tray, kind, print, {}};
  for (size_t i = 0; range[i] != u'\0' && i < 15; ++i) e.pageRange[i] = range[i];
  return e;
}

TEST_F(PjlTemplates, ChapterLinesListTheTraysAndEveryEntry) {
  UseOwnDescription();
  BooleanTexts onOff{0, const_cast<char *>("CH=ON\r\n"), const_cast<char *>("CH=OFF\r\n")};
  DescriptionNode *node = AddNode(kdmFuncSelectChapter, kKindBoolean, &onOff);
  Plain(wdmChapterTray);
  AddNode(wdmChapterTray, kKindPickOne, Choices({{5, "TRAY5"}, {6, "TRAY6"}}));
  CfgSetItemValue(context_, wdmChapterTrayMax, 3);
  CfgSetItemValue(context_, kdmFuncSelectDuplex, 1);
  auto lines = [&](uint32_t value) {
    CfgSetItemValue(context_, wdmChapterNum, chapterList.size());
    PjlText out{nullptr, 0, 0};
    OutWriteChapterSettings(context_, value, node, TestChapterEntry, &out);
    std::string text(out.length, '\0');
    PjlText write{text.data(), static_cast<uint32_t>(text.size()), 0};
    OutWriteChapterSettings(context_, value, node, TestChapterEntry, &write);
    EXPECT_EQ(write.length, out.length);
    return text;
  };

  // Two page entries on tray 5 with print kinds 0 and 2: one tray, whose
  // print kind (and so its duplex line) is the later 2.
  chapterList = {Chapter(3, 5, 0, 0), Chapter(7, 5, 0, 2)};
  EXPECT_EQ(lines(1),
            "CH=ON\r\n"
            "@PJL SET CHAPTERPRINTTRAY1 = TRAY5 \r\n"
            "@PJL SET CHAPTERPRINTDUPLEX1 = OFF \r\n"
            "@PJL SET CHAPTERPAGENUMBER1 = 3 \r\n"
            "@PJL SET CHAPTERPAGE1 = BLANK \r\n"
            "@PJL SET CHAPTERPAGETRAY1 = CHAPTERPRINTTRAY1 \r\n"
            "@PJL SET CHAPTERPAGENUMBER2 = 7 \r\n"
            "@PJL SET CHAPTERPAGE2 = COPY \r\n"
            "@PJL SET CHAPTERPAGETRAY2 = CHAPTERPRINTTRAY1 \r\n");

  // A range on a second tray printed on both sides, and a plain break.
  chapterList = {Chapter(2, 6, 3, 1, u"4-6"), Chapter(9, 0, 1, 0), Chapter(12, 5, 0, 1)};
  EXPECT_EQ(lines(1),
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
            "@PJL SET CHAPTERPAGETRAY3 = CHAPTERPRINTTRAY2 \r\n");

  // A range without "-" starts and ends on its page; a tray past the limit
  // is not listed and its entries point one past the last.
  CfgSetItemValue(context_, wdmChapterTrayMax, 1);
  chapterList = {Chapter(2, 6, 3, 0, u"8"), Chapter(5, 5, 0, 1)};
  EXPECT_EQ(lines(1),
            "CH=ON\r\n"
            "@PJL SET CHAPTERPRINTTRAY1 = TRAY6 \r\n"
            "@PJL SET CHAPTERPRINTDUPLEX1 = OFF \r\n"
            "@PJL SET CHAPTERPAGESTART1 = 8 \r\n"
            "@PJL SET CHAPTERPAGEEND1 = 8 \r\n"
            "@PJL SET CHAPTERPAGETRAY1 = CHAPTERPRINTTRAY1 \r\n"
            "@PJL SET CHAPTERPAGENUMBER2 = 5 \r\n"
            "@PJL SET CHAPTERPAGE2 = COPY \r\n"
            "@PJL SET CHAPTERPAGETRAY2 = CHAPTERPRINTTRAY2 \r\n");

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
