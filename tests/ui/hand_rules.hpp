// Small rule records made by hand for the UI's rule tests: a condition
// "item == value" in postfix cells and a chain of records in a vector.
#pragma once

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

}  // namespace melv::test
