// The evaluation stack of a context and the evaluator of postfix conditions.
#include "core/context_modes.hpp"
#include "core/description/rule_evaluation.hpp"
#include "core/hooks.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "rule_machine.hpp"

namespace {

// Only this first core hook has a computed value; RulComputeJudgeHook returns 0 for every other
// core hook id.
constexpr uint16_t kJudgeHookCore = melv::item::wdmJudgeHookCore0;

int32_t *StackOf(SettingsContext *context) {
  // Null when there is no context or no work area, which Push and Pop turn into their failure
  // results.
  return context && context->work ? context->work->context.evalStack : nullptr;
}

bool IsTextType(uint32_t type) {
  return type == 7 || type == 8 || type == 10 || type == 11 || type == 13 || type == 14 || type == 15;
}

// The length in characters of a text item's text.
uint32_t TextLength(SettingsContext *context, const ItemDescriptor *descriptor) {
  // The buffer holds at least six characters plus a terminator. Texts under 1025 characters use
  // the stack buffer; longer ones use a heap block that is freed before return.
  const uint32_t chars = SizeOfWord(descriptor->sizeWord) < 6 ? 6 : SizeOfWord(descriptor->sizeWord);
  char16_t local[1025];
  char16_t *text = chars < 1025 ? local : static_cast<char16_t *>(CfgAlloc((chars + 1) * sizeof(char16_t)));
  // An allocation failure reads as length 0.
  if (!text) return 0;
  text[0] = 0;
  uint32_t length = 0;
  // Counting stops at the first zero or at the buffer's character count, whichever comes first.
  if (CfgReadItemText(context, descriptor, text)) {
    while (length < chars && text[length]) ++length;
  }
  if (text != local) CfgFree(text);
  return length;
}

}  // namespace

uint32_t RulOperandValue(SettingsContext *context, const ItemDescriptor *descriptor) {
  const uint16_t id = descriptor->id;
  // The computed items are a run of the catalogue whose ends the model does
  // not name.
  if (id >= 723 && id <= 914) return RulPassComputedItem(context, id);
  // Order matters: computed ids come first, then UCF hooks, then core hooks, and only after those
  // does the item's type decide between text length and its stored option.
  if (id >= melv::item::wdmJudgeHookUcf0 && id <= melv::item::wdmJudgeHookUcf915)
    return CfgGetHooks().judgeHookValue(context, id);
  if (id >= melv::item::wdmJudgeHookCore0 && id <= melv::item::wdmJudgeHookCore31) return RulComputeJudgeHook(context, id);
  if (IsTextType(TypeOfWord(descriptor->sizeWord))) return TextLength(context, descriptor);
  return CfgReadItemOption(context, descriptor);
}

bool RulReadsAsOption(const ItemDescriptor *descriptor) {
  const uint16_t id = descriptor->id;
  // True only for ids outside the computed run and outside the whole span from the first UCF hook
  // to the last core hook, and not of a text type.
  return !(id >= 723 && id <= 914) && !(id >= melv::item::wdmJudgeHookUcf0 && id <= melv::item::wdmJudgeHookCore31) && !IsTextType(TypeOfWord(descriptor->sizeWord));
}

int RulAllocEvalStack(SettingsContext *context) {
  if (!context || !context->work) return -1;
  ContextState &state = context->work->context;
  // The top is reset on every call, while an existing stack block is kept and reused.
  state.evalTop = 0;
  if (!state.evalStack) state.evalStack = static_cast<int32_t *>(CfgAlloc(kEvalStackEntries * sizeof(int32_t)));
  if (!state.evalStack) return -1;
  // The rule index waits for the first pass: many contexts never run one.
  return 0;
}

void RulFreeEvalStack(SettingsContext *context) {
  if (!context || !context->work) return;
  RulFreeRuleIndex(context);
  CfgFree(context->work->context.evalStack);
  context->work->context.evalStack = nullptr;
  context->work->context.evalTop = 0;
}

int RulPushEvalStack(SettingsContext *context, int32_t value) {
  int32_t *stack = StackOf(context);
  if (!stack) return -1;
  int16_t &top = context->work->context.evalTop;
  // Pushing returns the new depth, or -1 when there is no stack or all kEvalStackEntries slots are
  // in use.
  if (top < 0 || top >= kEvalStackEntries) return -1;
  stack[top++] = value;
  return top;
}

int32_t RulPopEvalStack(SettingsContext *context) {
  int32_t *stack = StackOf(context);
  if (!stack) return 0;
  int16_t &top = context->work->context.evalTop;
  // Popping an empty stack returns 0, the same value as a stored zero.
  if (top <= 0 || top > kEvalStackEntries) return 0;
  return stack[--top];
}

uint32_t RulEvalCondition(const RpnCell *cells, SettingsContext *context) {
  return melv::rules::RunCondition<false>(cells, context, [context](const RpnCell &cell, uint32_t *value) {
    const ItemDescriptor *descriptor = CfgFindDescriptor(context, cell.operand);
    // An operand with no descriptor reports false to RunCondition instead of a value.
    if (!descriptor) return false;
    *value = RulOperandValue(context, descriptor);
    return true;
  });
}

uint32_t RulEvalJudge(RuleLink judge, SettingsContext *context) {
  // A null judge link evaluates to 0.
  return judge ? RulEvalCondition(RulLinkTarget<const RpnCell>(judge), context) : 0;
}

uint32_t RulComputeJudgeHook(SettingsContext *context, uint16_t id) {
  using namespace melv::item;
  if (id != kJudgeHookCore) return 0;
  // All five must hold: bit 0x100 of kdmFrontFunc is set, kdmAPIUseFlag is zero, bit 0 of
  // kdmJobBinder is clear, and the low bytes of kdmPreviewPrint and kdmSVInstalled are nonzero.
  return (CfgGetItemValue(context, kdmFrontFunc) & 0x100u) != 0 && CfgGetItemValue(context, kdmAPIUseFlag) == 0 &&
                 (CfgGetItemValue(context, kdmJobBinder) & 1u) == 0 &&
                 (CfgGetItemValue(context, kdmPreviewPrint) & 0xffu) != 0 &&
                 (CfgGetItemValue(context, kdmSVInstalled) & 0xffu) != 0
             ? 1
             : 0;
}
