// The fixture of the command-template tests: a context of the fixture's
// printer, the model's text blocks as the stream carries them (read back
// with melvdump's library), and hand-made descriptions, nodes and
// templates that replace the context's own description for a test.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <list>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "core/conversions.hpp"
#include "core/description/node_queries.hpp"
#include "core/driver_folder.hpp"
#include "core/ini_paths.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/printer_strings.hpp"
#include "core/settings_context.hpp"
#include "core/string_resources.hpp"
#include "fixture/printer_fixture.hpp"
#include "gr64/job_texts.hpp"
#include "gr64/writer/blocks.hpp"
#include "gr64/writer/pjl_chapters.hpp"
#include "gr64/writer/pjl_text.hpp"
#include "plat/registry.h"
#include "plat/spooler.h"
#include "writer_harness.hpp"

namespace melv::test {

using namespace melv::item;

inline std::string Payload(const dump::Block &b) { return std::string(b.payload.begin(), b.payload.end()); }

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

}  // namespace melv::test
