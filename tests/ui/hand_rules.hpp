// Small rule records made by hand for the UI's rule tests: a condition
// "item == value" in postfix cells, a chain of records in a vector and a
// list node whose choices a rule excludes or marks.
#pragma once

#include <algorithm>
#include <vector>

#include "core/description/records.hpp"

namespace melv::test {

struct Equals {
  RpnCell cells[4];
  Equals(uint16_t id, uint16_t value)
      : cells{{kRpnItem, id}, {kRpnLiteral, value}, {kRpnOperator, kOpEqual}, {kRpnOperator, kOpEnd}} {}
  RuleLink link() const { return RulLinkOf(cells); }
};

// Links the records in order through their `next` fields → the first.
template <typename T>
RuleLink Chain(std::vector<T> &records) {
  for (size_t i = 0; i + 1 < records.size(); ++i) records[i].next = RulLinkOf(&records[i + 1]);
  return records.empty() ? 0 : RulLinkOf(records.data());
}

// A list node of option ids, in order; a choice listed in excluded is
// excluded while the condition holds (first condition), one listed in
// marked is marked while it holds (second condition). A choice in both
// gets one rule with both. The records live in the object.
class HandListNode {
 public:
  DescriptionNode *build(const std::vector<uint16_t> &options, RuleLink condition,
                         const std::vector<uint16_t> &excluded = {}, uint16_t kind = kKindPickOne,
                         const std::vector<uint16_t> &marked = {}) {
    choices_.assign(options.size(), DescriptionChoice{});
    for (size_t i = 0; i < options.size(); ++i) {
      choices_[i].optionId = options[i];
      if (i + 1 < options.size()) choices_[i].next = &choices_[i + 1];
    }
    // Rules in the list's order, then those of options the list lacks.
    std::vector<uint16_t> ruled;
    for (const std::vector<uint16_t> *more : {&options, &excluded, &marked})
      for (uint16_t option : *more)
        if (std::find(ruled.begin(), ruled.end(), option) == ruled.end()) ruled.push_back(option);
    rules_.clear();
    for (uint16_t option : ruled) {
      const bool excludes = std::find(excluded.begin(), excluded.end(), option) != excluded.end();
      const bool marks = std::find(marked.begin(), marked.end(), option) != marked.end();
      if (!excludes && !marks) continue;
      ItemRuleEntry rule{};
      rule.optionId = option;
      rule.judge1 = excludes ? condition : 0;
      rule.judge2 = marks ? condition : 0;
      rules_.push_back(rule);
    }
    exclusive_ = ExclusiveRecord{};
    exclusive_.itemRule = Chain(rules_);
    node_ = DescriptionNode{};
    node_.kind = kind;
    node_.values = choices_.data();
    node_.exclusive = &exclusive_;
    return &node_;
  }
  ExclusiveRecord *exclusive() { return &exclusive_; }
  DescriptionNode *node() { return &node_; }

 private:
  std::vector<DescriptionChoice> choices_;
  std::vector<ItemRuleEntry> rules_;
  ExclusiveRecord exclusive_{};
  DescriptionNode node_{};
};

}  // namespace melv::test
