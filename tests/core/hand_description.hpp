// A description built by hand for a context of the fixture: nodes of given
// kinds with choices, string nodes, the paper node with its printable
// areas, and rules whose conditions compare dmCopies (an item
// without option list) with a number, so a test turns a rule on by setting
// the copies. The context's own description is put back when it goes.
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "core/description/records.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "fixture/printer_fixture.hpp"

namespace melv::test {

class HandDescription {
 public:
  explicit HandDescription(SettingsContext *context) : context_(context), model_(context->description) {
    context_->description = header_.get();
  }
  ~HandDescription() { context_->description = model_; }
  HandDescription(const HandDescription &) = delete;
  HandDescription &operator=(const HandDescription &) = delete;

  DescriptionNode &node(uint16_t id, uint16_t kind, std::vector<uint32_t> options = {}) {
    DescriptionNode &n = attach(id, kind);
    DescriptionChoice *previous = nullptr;
    for (uint32_t option : options) {
      DescriptionChoice &c = choices_.emplace_back();
      c.optionId = option;
      if (previous) previous->next = &c;
      else n.values = &c;
      previous = &c;
    }
    return n;
  }
  // A String node whose current value is a string id.
  DescriptionNode &text(uint16_t id, uint16_t current) {
    DescriptionNode &n = attach(id, kKindString);
    n.values = &strings_.emplace_back(StringLimits{current, 32, kCharsetAscii, 0});
    return n;
  }
  // The PickPage node of dmPaperSize: papers by option id with their size
  // (tenths of a millimetre) and printable areas.
  struct Paper {
    uint32_t option;
    int32_t width, length;
    std::vector<PageAreaRecord> areas;
  };
  DescriptionNode &papers(const std::vector<Paper> &list) {
    DescriptionNode &n = attach(item::dmPaperSize, kKindPickPage);
    DescriptionChoice *previous = nullptr;
    for (const Paper &p : list) {
      PageChoice &c = pages_.emplace_back();
      c.head.optionId = p.option;
      c.width = p.width;
      c.length = p.length;
      PageAreaRecord **area = &c.pageAreas;
      for (const PageAreaRecord &a : p.areas) {
        *area = &areas_.emplace_back(a);
        area = &(*area)->next;
      }
      if (previous) previous->next = &c.head;
      else n.values = &c.head;
      previous = &c.head;
    }
    return n;
  }
  // The UI resource library the description names.
  void resources(const char16_t *name) { header_->uiResDllName = const_cast<char16_t *>(name); }
  DescriptionNode &numeric(uint16_t id, int32_t minimum, int32_t maximum, int32_t current) {
    DescriptionNode &n = node(id, kKindNumeric);
    NumericRange &range = ranges_.emplace_back();
    range.minimum = minimum;
    range.maximum = maximum;
    range.current = current;
    n.values = &range;
    return n;
  }
  // "dmCopies == n"; 0 for no condition.
  RuleLink copies_are(uint16_t n) {
    if (n == 0) return 0;
    return RulLinkOf(conditions_
                         .emplace_back(std::vector<RpnCell>{{kRpnItem, item::dmCopies},
                                                            {kRpnLiteral, n},
                                                            {kRpnOperator, kOpEqual},
                                                            {kRpnOperator, kOpEnd}})
                         .data());
  }
  // The node's own conditions (option 0).
  void own_rules(DescriptionNode &n, uint16_t excludedAt, uint16_t markedAt) {
    ExclusiveRecord &r = record(n);
    r.judge1 = copies_are(excludedAt);
    r.judge2 = copies_are(markedAt);
  }
  // A choice excluded while dmCopies is excludedAt, marked while markedAt.
  void choice_rules(DescriptionNode &n, uint32_t option, uint16_t excludedAt, uint16_t markedAt) {
    ExclusiveRecord &r = record(n);
    ItemRuleEntry &e = entries_.emplace_back();
    e.optionId = static_cast<uint16_t>(option);
    e.judge1 = copies_are(excludedAt);
    e.judge2 = copies_are(markedAt);
    e.next = r.itemRule;
    r.itemRule = RulLinkOf(&e);
  }

 private:
  DescriptionNode &attach(uint16_t id, uint16_t kind) {
    DescriptionNode &n = nodes_.emplace_back();
    n.itemId = id;
    n.kind = kind;
    n.next = header_->nodeList;
    header_->nodeList = &n;
    if (const int slot = RulNodeSlotIndex(id); slot >= 0) header_->nodeSlots[slot] = &n;
    return n;
  }
  ExclusiveRecord &record(DescriptionNode &n) {
    if (!n.exclusive) n.exclusive = &records_.emplace_back();
    return *n.exclusive;
  }

  SettingsContext *context_;
  CompiledDescription *model_;
  std::unique_ptr<CompiledDescription> header_ = std::make_unique<CompiledDescription>();
  std::deque<DescriptionNode> nodes_;
  std::deque<DescriptionChoice> choices_;
  std::deque<NumericRange> ranges_;
  std::deque<StringLimits> strings_;
  std::deque<PageChoice> pages_;
  std::deque<PageAreaRecord> areas_;
  std::deque<ExclusiveRecord> records_;
  std::deque<ItemRuleEntry> entries_;
  std::deque<std::vector<RpnCell>> conditions_;
};

// Makes an item of the context described (or not) and takes its option list
// away, so values are their own option ids.
inline ItemDescriptor *PlainItem(SettingsContext *context, uint16_t id, bool described = true) {
  ItemDescriptor *d = CfgFindDescriptor(context, id);
  if (!d) return nullptr;
  d->nameIndex = described ? static_cast<int16_t>(d->nameIndex ? d->nameIndex : 1) : 0;
  d->side.options = nullptr;
  return d;
}

// The context fixture with a description built by hand for each test.
class HandDescribed : public ContextFixture {
 protected:
  void SetUp() override {
    ContextFixture::SetUp();
    hand_ = std::make_unique<HandDescription>(context_);
  }
  void TearDown() override {
    hand_.reset();
    ContextFixture::TearDown();
  }

  std::unique_ptr<HandDescription> hand_;
};

}  // namespace melv::test
