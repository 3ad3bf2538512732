// The two machines of the rule engine, each shared by the evaluation of
// the stored rules and that of the rules a context's rule index prepared,
// which differ only in how an item operand is read and a condition found:
// a postfix condition on the context's evaluation stack, and a list of
// Transact entries.
//
// A condition works above the values of an evaluation that asked for it
// and never reaches below them; the top is kept in a register and stored
// only before an item is read (a provider may evaluate conditions of its
// own above the values pushed so far) and when the condition ends.
#pragma once

#include <cstdint>

#include "core/context_modes.hpp"
#include "core/description/records.hpp"
#include "core/items.hpp"
#include "core/settings_context.hpp"
#include "core/string_resources.hpp"

namespace melv::rules {

inline uint32_t ApplyOperator(uint16_t op, uint32_t a, uint32_t b) {
  switch (op) {
    case kOpEqual:
      return a == b;
    case kOpNotEqual:
      return a != b;
    case kOpAnd:
      return a != 0 && b != 0;
    case kOpOr:
      return a != 0 || b != 0;
    case kOpGreater:
      return a > b;
    case kOpLess:
      return a < b;
    case kOpGreaterEqual:
      return a >= b;
    case kOpLessEqual:
      return a <= b;
    default:
      return 0;
  }
}

// A cell kind only prepared conditions have: an item operand compared with
// a literal (the three cells item, literal, binary operator in one), with
// the literal in `literal` and the operator in `op`.
inline constexpr uint16_t kRpnCompareLiteral = 0x8001;

// The value of the condition: cells up to the end cell {3, 10}; 0 for a
// malformed one, or when `readItem(cell, &value)` answers false (an item
// without descriptor). An item read twice in a row is read once. Only
// prepared cells (kFolded) may hold kRpnCompareLiteral.
template <bool kFolded, typename Cell, typename ReadItem>
uint32_t RunCondition(Cell *cells, SettingsContext *context, ReadItem readItem) {
  int32_t *stack = context && context->work ? context->work->context.evalStack : nullptr;
  if (!cells || !stack) return 0;
  int16_t &top = context->work->context.evalTop;
  const int start = top;
  if (start < 0 || start > kEvalStackEntries) return 0;
  int at = start;
  uint16_t rememberedId = 0;
  uint32_t rememberedValue = 0;
  uint32_t result = 0;
  for (Cell *cell = cells;; ++cell) {
    const uint16_t kind = cell->kind;
    if (kind == kRpnItem || (kFolded && kind == kRpnCompareLiteral)) {
      const uint16_t id = cell->operand;
      if (id == 0 || id != rememberedId) {
        top = static_cast<int16_t>(at);
        if (!readItem(*cell, &rememberedValue)) break;
        rememberedId = id;
      }
      if constexpr (kFolded) {
        if (kind == kRpnCompareLiteral) {
          // The item and the literal both had to fit on the stack.
          if (at + 1 >= kEvalStackEntries) break;
          stack[at++] = static_cast<int32_t>(ApplyOperator(cell->op, rememberedValue, cell->literal));
          continue;
        }
      }
      if (at >= kEvalStackEntries) break;
      stack[at++] = static_cast<int32_t>(rememberedValue);
    } else if (kind == kRpnLiteral) {
      if (at >= kEvalStackEntries) break;
      stack[at++] = static_cast<int32_t>(cell->operand);
    } else if (kind == kRpnOperator) {
      const uint16_t op = cell->operand;
      if (op == kOpEnd) {
        if (at > start) result = static_cast<uint32_t>(stack[--at]);
        break;
      }
      if (op == kOpNot) {
        if (at <= start) break;
        stack[at - 1] = stack[at - 1] == 0;
      } else if (op >= kOpEqual && op <= kOpLessEqual) {
        if (at - start < 2) break;
        const auto b = static_cast<uint32_t>(stack[--at]);
        stack[at - 1] = static_cast<int32_t>(ApplyOperator(op, static_cast<uint32_t>(stack[at - 1]), b));
      }
    }
  }
  top = static_cast<int16_t>(start);
  return result;
}

// The shared runner's item action: the item written by option id or text.
inline void SetActionItem(SettingsContext *context, const ActionEntry &action) {
  CfgSetItemOptionOrText(context, action.targetId, static_cast<uint32_t>(action.value));
}

// Runs a list of Transact entries from `first` (`next(entry)` the one after
// it, null at the end; an entry has `judge1` and `action` as a
// TransactEntry does): the actions of each entry whose condition holds
// (`holds(entry)`; an entry without one applies), until a page action,
// whose target is returned (else 0); `apply(action)` does an item action
// (the UI's runner runs a page command for one item). A false condition
// shared by consecutive entries stays false (no action ran in between); a
// true one is asked again, since the assignments of the entry before may
// have changed it.

template <typename Entry, typename Next, typename Holds, typename Apply>
uint16_t RunTransactEntriesWith(const Entry *first, Next next, Holds holds, Apply apply) {
  RuleLink tested = 0;
  bool testedHeld = false;
  for (const Entry *entry = first; entry; entry = next(entry)) {
    bool applies = true;
    if (entry->judge1) {
      if (entry->judge1 == tested && !testedHeld) {
        applies = false;
      } else {
        applies = holds(*entry);
        tested = entry->judge1;
        testedHeld = applies;
      }
    }
    if (!applies) continue;
    for (auto *action = RulLinkTarget<const ActionEntry>(entry->action); action;
         action = RulLinkTarget<const ActionEntry>(action->next)) {
      if (action->targetKind == 1) return action->targetId;
      apply(*action);
    }
  }
  return 0;
}

// The same with SetActionItem.
template <typename Entry, typename Next, typename Holds>
uint16_t RunTransactEntries(const Entry *first, Next next, SettingsContext *context, Holds holds) {
  return RunTransactEntriesWith(first, next, holds,
                                [context](const ActionEntry &action) { SetActionItem(context, action); });
}

}  // namespace melv::rules
