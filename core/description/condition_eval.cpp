// The evaluation stack of a context and the evaluator of postfix conditions.
#include "core/context.hpp"
#include "core/description/rule_evaluation.hpp"
#include "core/hooks.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"

namespace {

// The one judge-hook id RulComputeJudgeHook answers; every other id it is asked for gives 0.
constexpr uint16_t kJudgeHookCore = melv::item::wdmJudgeHookCore0;

// Null when the context or its work is missing, or before RulAllocEvalStack has allocated the
// stack, so every user of the stack fails softly.
int32_t *StackOf(SettingsContext *context) {
  return context && context->work ? context->work->context.evalStack : nullptr;
}

// The type codes whose items enter a condition by the length of their text rather than by an
// option value.
bool IsTextType(uint32_t type) {
  return type == 7 || type == 8 || type == 10 || type == 11 || type == 13 || type == 14 || type == 15;
}

// The length in characters of a text item's text.
uint32_t TextLength(SettingsContext *context, const ItemDescriptor *descriptor) {
  // At least 6 characters are read. Up to 1024 fit the local buffer with its terminator; a size
  // word of 2000 takes a heap buffer of 2001 units.
  const uint32_t chars = SizeOfWord(descriptor->sizeWord) < 6 ? 6 : SizeOfWord(descriptor->sizeWord);
  char16_t local[1025];
  char16_t *text = chars < 1025 ? local : static_cast<char16_t *>(CfgAlloc((chars + 1) * sizeof(char16_t)));
  // A failed allocation counts as empty text, length 0.
  if (!text) return 0;
  text[0] = 0;
  uint32_t length = 0;
  // The length stops at the first zero and never passes chars; a failed read leaves the length 0.
  if (CfgReadItemText(context, descriptor, text)) {
    while (length < chars && text[length]) ++length;
  }
  if (text != local) CfgFree(text);
  return length;
}

// The value an item operand enters a condition with. Computed and
// judge-hook items are asked of their providers each time; their stored
// bits are never read.
uint32_t OperandValue(SettingsContext *context, const ItemDescriptor *descriptor) {
  const uint16_t id = descriptor->id;
  // The computed items are a run of the catalogue whose ends the model does
  // not name.
  if (id >= 723 && id <= 914) return CfgGetHooks().computeItemValue(context, id);
  if (id >= melv::item::wdmJudgeHookUcf0 && id <= melv::item::wdmJudgeHookUcf915)
    return CfgGetHooks().judgeHookValue(context, id);
  if (id >= melv::item::wdmJudgeHookCore0 && id <= melv::item::wdmJudgeHookCore31) return RulComputeJudgeHook(context, id);
  if (IsTextType(TypeOfWord(descriptor->sizeWord))) return TextLength(context, descriptor);
  // Any other item enters with its stored option value.
  return CfgReadItemOption(context, descriptor);
}

// Each operator gives 0 or 1, compared as unsigned, so a value pushed from a negative number is
// greater than any small one. An unknown operator gives 0.
uint32_t Apply(uint16_t op, uint32_t a, uint32_t b) {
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

}  // namespace

// Resets the top to 0 and allocates the stack only once; a later call reuses it. -1 when there is
// no work or the allocation fails.
int RulAllocEvalStack(SettingsContext *context) {
  if (!context || !context->work) return -1;
  ContextState &state = context->work->context;
  state.evalTop = 0;
  if (!state.evalStack) state.evalStack = static_cast<int32_t *>(CfgAlloc(kEvalStackEntries * sizeof(int32_t)));
  return state.evalStack ? 0 : -1;
}

void RulFreeEvalStack(SettingsContext *context) {
  if (!context || !context->work) return;
  CfgFree(context->work->context.evalStack);
  context->work->context.evalStack = nullptr;
  context->work->context.evalTop = 0;
}

// Returns the new depth, 1 after the first push into an empty stack, or -1 when the stack is
// missing or full.
int RulPushEvalStack(SettingsContext *context, int32_t value) {
  int32_t *stack = StackOf(context);
  if (!stack) return -1;
  int16_t &top = context->work->context.evalTop;
  if (top < 0 || top >= kEvalStackEntries) return -1;
  stack[top++] = value;
  return top;
}

// A stored 0 and an empty or missing stack both give 0, so a caller cannot tell them apart.
int32_t RulPopEvalStack(SettingsContext *context) {
  int32_t *stack = StackOf(context);
  if (!stack) return 0;
  int16_t &top = context->work->context.evalTop;
  if (top <= 0 || top > kEvalStackEntries) return 0;
  return stack[--top];
}

// The cells carry no count: reading stops only at the end operator, an unknown item or a failed
// push or pop, so the cells must hold an end cell, as RulCheckCondition demands.
uint32_t RulEvalCondition(const RpnCell *cells, SettingsContext *context) {
  int32_t *stack = StackOf(context);
  if (!cells || !stack) return 0;
  int16_t &top = context->work->context.evalTop;
  const int16_t start = top;
  // A condition works above the values of an evaluation that asked for it
  // and never reaches below them.
  if (start < 0 || start > kEvalStackEntries) return 0;
  // at is this condition's top; floor stays at start so pops never take values below. Each push
  // and pop also moves the shared top, so a provider that evaluates a condition of its own starts
  // above these values.
  int floor = start, at = start;
  // The last item's value is kept, so an item appearing twice in a row is asked of its provider
  // once; id 0 is asked every time.
  uint16_t rememberedId = 0;
  uint32_t rememberedValue = 0;
  uint32_t result = 0;
  auto push = [&](uint32_t v) {
    if (at >= kEvalStackEntries) return false;
    stack[at++] = static_cast<int32_t>(v);
    top = static_cast<int16_t>(at);
    return true;
  };
  auto pop = [&](uint32_t *v) {
    if (at <= floor) return false;
    *v = static_cast<uint32_t>(stack[--at]);
    top = static_cast<int16_t>(at);
    return true;
  };
  for (const RpnCell *cell = cells;; ++cell) {
    bool ok = true;
    if (cell->kind == kRpnItem) {
      const uint16_t id = cell->operand;
      if (id == 0 || id != rememberedId) {
        const ItemDescriptor *descriptor = CfgFindDescriptor(context, id);
        // An item with no descriptor abandons the condition with result 0.
        if (!descriptor) break;
        // Providers may evaluate conditions of their own above this one.
        rememberedValue = OperandValue(context, descriptor);
        rememberedId = id;
      }
      ok = push(rememberedValue);
    } else if (cell->kind == kRpnLiteral) {
      ok = push(cell->operand);
    } else if (cell->kind == kRpnOperator) {
      const uint16_t op = cell->operand;
      uint32_t a = 0, b = 0;
      if (op == kOpEnd) {
        // The value on top is the result; any values left below it are dropped when the top is
        // restored. An end with nothing pushed gives 0.
        if (pop(&b)) result = b;
        break;
      }
      if (op == kOpNot) {
        // Example: cells A, !, End push A, pop it and push 1 when A is 0, else 0.
        ok = pop(&b) && push(b == 0);
      } else if (op >= kOpEqual && op <= kOpLessEqual) {
        // The right operand is popped first. Example: A, 5, <, End pops b=5 then a=A and pushes A
        // < 5.
        ok = pop(&b) && pop(&a) && push(Apply(op, a, b));
      }
    }
    if (!ok) break;
  }
  // Restored on every way out, success or not, so the caller's values and depth are as they were.
  top = start;
  return result;
}

// A null link counts as false.
uint32_t RulEvalJudge(RuleLink judge, SettingsContext *context) {
  return judge ? RulEvalCondition(RulLinkTarget<const RpnCell>(judge), context) : 0;
}

// 1 only when bit 0x100 of kdmFrontFunc is set, kdmAPIUseFlag is 0, bit 0 of kdmJobBinder is clear
// and the low bytes of kdmPreviewPrint and kdmSVInstalled are nonzero.
uint32_t RulComputeJudgeHook(SettingsContext *context, uint16_t id) {
  using namespace melv::item;
  if (id != kJudgeHookCore) return 0;
  return (CfgGetItemValue(context, kdmFrontFunc) & 0x100u) != 0 && CfgGetItemValue(context, kdmAPIUseFlag) == 0 &&
                 (CfgGetItemValue(context, kdmJobBinder) & 1u) == 0 &&
                 (CfgGetItemValue(context, kdmPreviewPrint) & 0xffu) != 0 &&
                 (CfgGetItemValue(context, kdmSVInstalled) & 0xffu) != 0
             ? 1
             : 0;
}
