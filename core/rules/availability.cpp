// Availability of values: the verdict of a value against an item's node, the
// driver's item rules on top of the description, and the corrections.
#include "core/description/availability.hpp"

#include "core/description/image_queries.hpp"
#include "core/description/node_queries.hpp"
#include "core/description/rule_evaluation.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/settings_context.hpp"

namespace {

using namespace melv;

// Compared with the node's full kind, not its base kind, so only a node whose kind is exactly this
// value counts as having no usable node in Describe.
constexpr uint16_t kTypeUnknownAlone = kKindTypeUnknown;
constexpr uint32_t kFirstPresetOption = 119;  // options 119-134 are the presets 0-15

// The four base kinds judged through a choice list; ListVerdict and RulCheckValueByNodeKind both
// branch on this test.
bool IsListKind(uint32_t kind) {
  return kind == kKindPickOne || kind == kKindPickMany || kind == kKindPickPage || kind == kKindPickSlot;
}

// The first choice of a node with a list shape; null for any other node.
const DescriptionChoice *FirstChoice(const DescriptionNode *node) {
  // Null also when the node carries no values, so callers fall back on the option list's answer
  // alone.
  if (!node || !node->values || !RulIsListShape(RulNodeValueShape(node->kind))) return nullptr;
  return static_cast<const DescriptionChoice *>(node->values);
}

// A numeric-shaped node keeps its range in its values; null otherwise, which makes
// RulIsInNumericRange answer 0.
const NumericRange *RangeOf(const DescriptionNode *node) {
  if (!node || !node->values || RulNodeValueShape(node->kind) != kShapeNumeric) return nullptr;
  return static_cast<const NumericRange *>(node->values);
}

// The item a switch item turns on, for the five items offered only then.
uint16_t SwitchOf(uint16_t id) {
  // 0 means the item has no switch, which lets ListVerdict test the result directly in its
  // if-initializer.
  switch (id) {
    case item::kdmDuplexType: return item::kdmFuncSelectDuplex;
    case item::kdmPunchType: return item::kdmFuncSelectPunch;
    case item::kdmStapleType: return item::kdmFuncSelectStaple;
    case item::kdmFoldType: return item::kdmFuncSelectFold;
    case item::kdmCopyProtectTileMask: return item::kdmCopyProtectFuncSelectMaskPattern;
    default: return 0;
  }
}

// A function switch whose node is there and free of its own conditions and
// whose value is on.
bool SwitchIsOn(uint16_t switchItem, SettingsContext *context) {
  // Option 0 of the switch's own node is the one checked: an excluded or marked option 0 counts as
  // off even when the stored value is non-zero.
  DescriptionNode *node = RulGetItemNode(switchItem, context);
  if (!node || RulIsChoiceExcluded(node, 0, context) || RulIsChoiceMarked(node, 0, context)) return false;
  return CfgGetItemValue(context, switchItem) != 0;
}

// ListVerdict lets values 200-215 of these items through before any exclusion or marking check.
bool IsColorMatchingItem(uint16_t id) {
  return id == item::kdmColorMatchingMode || (id >= item::wdmColorMatchingText && id <= item::wdmColorMatchingImage);
}

// While N-up is on, a layout of another kind than item 91's moves item 91 to
// the layout's kind, and an excluded 2-up layout falls back to the first
// 2-up layout of the orientation.
void ApplyNupRule(DescriptionNode *node, uint32_t value, uint32_t option, SettingsContext *context) {
  // Nothing moves while the N-up switch is off.
  if (!SwitchIsOn(item::kdmFuncSelectNup, context)) return;
  const auto current = static_cast<uint32_t>(CfgGetItemValue(context, item::kdmNUPPOSTKind));
  const uint32_t kind = RulNupKindOfLayout(value);
  // Orientation 1 counts as portrait, which picks the first layout of a kind: kind 1 gives layout
  // 1 in portrait and 3 otherwise.
  const int portrait = CfgGetItemValue(context, item::dmOrientation) == 1;
  auto excluded = [&] { return RulIsChoiceExcluded(node, option, context) != 0; };
  // Kind 0 (a layout code RulNupKindOfLayout does not know) leaves item 91 as it is; a move to
  // kind 1 also resets the layout to that kind's first one.
  auto moveToKind = [&] {
    if (kind != 0) CfgSetItemValue(context, item::kdmNUPPOSTKind, kind);
    if (kind == 1) CfgSetItemValue(context, item::kdmNUPType, RulFirstLayoutOfKind(1, portrait));
  };
  // Example: with kind 2 current and layout 97 (kind 4), item 91 becomes 4; with kind 10 current
  // and layout 161 excluded, the layout falls back to 161 in portrait or 163 otherwise.
  switch (current) {
    // Kind 1 checks its own layouts for exclusion; a layout of another known kind only moves item
    // 91 and leaves the layout value as given.
    case 1:
      if (kind == 1 && excluded()) CfgSetItemValue(context, item::kdmNUPType, RulFirstLayoutOfKind(1, portrait));
      if (kind != 1 && kind != 0) CfgSetItemValue(context, item::kdmNUPPOSTKind, kind);
      break;
    // These kinds have no first layout, so a same-kind value passes unchecked and only a different
    // kind moves item 91.
    case 2: case 3: case 4: case 9:
      if (kind != current) moveToKind();
      break;
    case 10: case 11:
      if (kind == current) {
        if (excluded()) CfgSetItemValue(context, item::kdmNUPType, RulFirstLayoutOfKind(current, portrait));
      } else {
        moveToKind();
      }
      break;
    // Any other current kind leaves both items unchanged.
    default: break;
  }
}

// Step a of the list kinds: the value through the item's option list. False
// when the list does not offer it; `option` is the value's option id (the
// value itself without a list) and `mapped` the id the list gave (0 without).
bool MapThroughOptions(SettingsContext *context, const ItemDescriptor *descriptor, uint32_t value, uint32_t *option,
                       uint32_t *mapped) {
  *option = value;
  *mapped = 0;
  if (!descriptor || !descriptor->side.options) return true;
  // A value the option list does not offer stops here, before the node is consulted.
  if (!CfgIsValueOffered(context, descriptor, value)) return false;
  *option = *mapped = CfgValueToOption(context, descriptor, value);
  return true;
}

// The order matters: option mapping, then membership in the node's choices, then the N-up, switch
// and colour-matching cases, and only then exclusion and marking.
int ListVerdict(ItemDescriptor *descriptor, uint16_t id, uint32_t value, SettingsContext *context,
                DescriptionNode *node) {
  uint32_t option = 0, mapped = 0;
  if (!MapThroughOptions(context, descriptor, value, &option, &mapped)) return kVerdictNotAllowed;
  const DescriptionChoice *first = FirstChoice(node);
  // Without choices on the node, only the option list decides: a value that mapped to a non-zero
  // option id is allowed.
  if (!first) return mapped != 0 ? kVerdictAllowed : kVerdictNotAllowed;
  // A value whose option id is not among the node's choices is refused whatever the conditions
  // say.
  if (!RulIsChoiceOfList(first, option)) return kVerdictNotAllowed;
  if (id == item::kdmNUPType) {
    // Layout values are always allowed; ApplyNupRule corrects the N-up kind and layout items
    // instead of refusing the value.
    ApplyNupRule(node, value, option, context);
    return kVerdictAllowed;
  }
  // For a switched item an exclusion counts only while its switch is on, and marking is never
  // reported: an excluded staple type with stapling off is allowed.
  if (const uint16_t switchItem = SwitchOf(id)) {
    return SwitchIsOn(switchItem, context) && RulIsChoiceExcluded(node, option, context) ? kVerdictExcluded
                                                                                         : kVerdictAllowed;
  }
  if (IsColorMatchingItem(id) && value >= 200 && value <= 215) return kVerdictAllowed;
  if (RulIsChoiceExcluded(node, option, context)) return kVerdictExcluded;
  // Marked is weaker than excluded: IsAllowedVerdict still counts a marked value as allowed.
  if (RulIsChoiceMarked(node, option, context)) return kVerdictMarked;
  return kVerdictAllowed;
}

// 2 or 3 when the item cannot be judged by the description, else 0; the
// descriptor and node found.
int Describe(uint16_t id, SettingsContext *context, ItemDescriptor **descriptor, DescriptionNode **node) {
  *descriptor = CfgFindDescriptor(context, id);
  // A descriptor with name index 0 counts as not described.
  if (!*descriptor || (*descriptor)->nameIndex == 0) return kItemNotDescribed;
  *node = RulGetItemNode(id, context);
  // The public checks return these codes as they are, in place of their usual 1 or 0.
  if (!*node || (*node)->kind == kTypeUnknownAlone) return kItemWithoutNode;
  return 0;
}

bool IsAllowedVerdict(int verdict) { return verdict == kVerdictAllowed || verdict == kVerdictMarked; }

// Item 37 takes preset options 119-134 as presets 0-15 and 118 as "none";
// only a number outside 0-127 without a low byte of 255 is reset.
void CorrectPresetNumber(uint32_t value, SettingsContext *context) {
  uint32_t preset = value;
  // Example: 125 becomes preset 6 and is kept; 118 becomes 255, whose low byte is 0xff, and is
  // kept; 300 stays 300 with low byte 0x2c and resets item 37 to option 0.
  if (value >= kFirstPresetOption && value <= kFirstPresetOption + 15) preset = value - kFirstPresetOption;
  else if (value == kFirstPresetOption - 1) preset = 255;
  if (preset <= 127 || (preset & 0xff) == 0xff) return;
  CfgSetItemOption(context, item::kdmPresetNo, 0);
}

}  // namespace

// Only the low 16 bits of each choice's option id are compared; an empty list (null first) answers
// 0.
int RulIsChoiceOfList(const DescriptionChoice *first, uint32_t option) {
  for (const DescriptionChoice *c = first; c; c = c->next) {
    if (static_cast<uint16_t>(c->optionId) == option) return 1;
  }
  return 0;
}

// Only 0 and 1 are boolean values.
int RulIsBooleanValue(uint32_t value) { return value <= 1 ? 1 : 0; }

int RulIsInNumericRange(const NumericRange *range, uint32_t value) {
  if (!range) return 0;
  // Read as signed, so 0xFFFFFFFF is -1 and passes a range with a negative minimum; both ends are
  // inclusive and a missing range answers 0.
  const auto v = static_cast<int32_t>(value);
  return range->minimum <= v && v <= range->maximum ? 1 : 0;
}

// Example: layout 34 is kind 2 and 32770 is kind 9; any other code gives kind 0, which
// ApplyNupRule never moves item 91 to.
uint32_t RulNupKindOfLayout(uint32_t layout) {
  switch (layout) {
    case 1: case 2: case 3: return 1;
    case 33: case 34: case 37: case 38: return 2;
    case 65: case 66: case 69: case 70: return 3;
    case 97: case 98: case 101: case 102: return 4;
    case 129: case 130: return 11;
    case 161: case 162: case 163: case 164: return 10;
    case 32769: case 32770: case 32771: return 9;
    default: return 0;
  }
}

// Only kinds 1, 10 and 11 have a first layout; any other kind gives 0.
uint32_t RulFirstLayoutOfKind(uint32_t kind, int portrait) {
  switch (kind) {
    case 1: return portrait ? 1 : 3;
    case 10: return portrait ? 161 : 163;
    case 11: return portrait ? 129 : 130;
    default: return 0;
  }
}

int RulGetValueVerdict(ItemDescriptor *descriptor, uint16_t id, uint32_t value, SettingsContext *context,
                       DescriptionNode *node) {
  // A null node or a kind other than list, boolean or numeric leaves the verdict allowed.
  const uint32_t kind = node ? RulBaseKind(node->kind) : 0;
  int verdict = kVerdictAllowed;
  if (IsListKind(kind)) verdict = ListVerdict(descriptor, id, value, context, node);
  else if (kind == kKindBoolean) verdict = RulIsBooleanValue(value);
  else if (kind == kKindNumeric) verdict = RulIsInNumericRange(RangeOf(node), value);
  // These two values stand for the user's own settings, which no description lists.
  if ((id == item::kdmUserPrintMacro && value == 160) || (id == item::kdmColorMode && value == 255)) {
    verdict = kVerdictAllowed;
  }
  return verdict;
}

// No Describe step here: a missing descriptor or node goes straight into the verdict.
int RulCheckValueOnNode(ItemDescriptor *descriptor, uint16_t id, uint32_t value, SettingsContext *context) {
  return RulGetValueVerdict(descriptor, id, value, context, RulGetItemNode(id, context));
}

// Answers 1 or 0, or Describe's code when the item cannot be judged; the stored value is never
// corrected.
int RulIsValueAllowed(uint16_t id, uint32_t value, SettingsContext *context) {
  ItemDescriptor *descriptor = nullptr;
  DescriptionNode *node = nullptr;
  if (const int missing = Describe(id, context, &descriptor, &node)) return missing;
  return IsAllowedVerdict(RulGetValueVerdict(descriptor, id, value, context, node)) ? 1 : 0;
}

// Answers 1 for every judged value; a refused value is repaired instead of reported.
int RulValidateItemValue(uint16_t id, uint32_t value, SettingsContext *context) {
  ItemDescriptor *descriptor = nullptr;
  DescriptionNode *node = nullptr;
  if (const int missing = Describe(id, context, &descriptor, &node)) return missing;
  const int verdict = RulGetValueVerdict(descriptor, id, value, context, node);
  if (IsAllowedVerdict(verdict)) return 1;
  // Without a work area no merge flags apply, so a refused value is reset from its node.
  const uint32_t merge = context->work ? context->work->merge.flags : 0;
  // Item 37 always goes to CorrectPresetNumber, even when merge flags would keep or clamp the
  // value.
  if (id == item::kdmPresetNo) {
    CorrectPresetNumber(value, context);
  } else if (verdict == kVerdictExcluded && (merge & kMergeKeepExcludedValue)) {
    // A merge may keep a value that only a condition excludes.
  } else if (merge & kMergeClampScale) {
    RulClampScaleItem(context, descriptor, id, value);
  } else {
    CfgResetItemFromNode(context, descriptor);
  }
  return 1;
}

// Only the two scale items clamp to the nearer end of their range, so 500 against 25-400 is
// written as 400; an in-range value, any other item or a missing range resets from the node.
void RulClampScaleItem(SettingsContext *context, ItemDescriptor *descriptor, uint16_t id, uint32_t value) {
  const DescriptionNode *node = RulGetItemNode(id, context);
  const NumericRange *range = RulBaseKind(node ? node->kind : 0) == kKindNumeric ? RangeOf(node) : nullptr;
  if ((id == item::kdmScaleH || id == item::kdmScaleV) && range) {
    const auto v = static_cast<int32_t>(value);
    if (v < range->minimum) {
      CfgWriteItemOption(context, descriptor, static_cast<uint32_t>(range->minimum));
      return;
    }
    if (v > range->maximum) {
      CfgWriteItemOption(context, descriptor, static_cast<uint32_t>(range->maximum));
      return;
    }
  }
  CfgResetItemFromNode(context, descriptor);
}

// A plainer check than RulGetValueVerdict: no N-up, switch, colour-matching or special-value
// cases, a marked choice passes, and any other kind or a null node answers 1.
int RulCheckValueByNodeKind(ItemDescriptor *descriptor, uint16_t id, uint32_t value, SettingsContext *context) {
  DescriptionNode *node = RulGetItemNode(id, context);
  const uint32_t kind = node ? RulBaseKind(node->kind) : 0;
  if (IsListKind(kind)) {
    uint32_t option = 0, mapped = 0;
    if (!MapThroughOptions(context, descriptor, value, &option, &mapped)) return 0;
    const DescriptionChoice *first = FirstChoice(node);
    if (!first) return mapped != 0 ? 1 : 0;
    return RulIsChoiceOfList(first, option) && !RulIsChoiceExcluded(node, option, context) ? 1 : 0;
  }
  if (kind == kKindBoolean) return RulIsBooleanValue(value);
  if (kind == kKindNumeric) return RulIsInNumericRange(RangeOf(node), value);
  return 1;
}

int RulIsValueAllowedPlain(uint16_t id, uint32_t value, SettingsContext *context) {
  ItemDescriptor *descriptor = nullptr;
  DescriptionNode *node = nullptr;
  if (const int missing = Describe(id, context, &descriptor, &node)) return missing;
  return RulCheckValueByNodeKind(descriptor, id, value, context);
}

int RulValidatePlainValue(uint16_t id, uint32_t value, SettingsContext *context) {
  ItemDescriptor *descriptor = nullptr;
  DescriptionNode *node = nullptr;
  if (const int missing = Describe(id, context, &descriptor, &node)) return missing;
  if (RulCheckValueByNodeKind(descriptor, id, value, context) == 1) return 1;
  // With an option list and a node kind that has either low bit set, the answer is whether the
  // list offers the value, and nothing is reset.
  if (descriptor->side.options && (node->kind & 3)) return CfgIsValueOffered(context, descriptor, value);
  if (id == item::kdmPresetNo) CorrectPresetNumber(value, context);
  else CfgResetItemFromNode(context, descriptor);
  return 1;
}

// A null descriptor or a missing node leaves the item unchanged; otherwise the node's value is
// written as the item's option.
void CfgResetItemFromNode(SettingsContext *context, ItemDescriptor *descriptor) {
  if (!descriptor) return;
  const DescriptionNode *node = RulGetItemNode(descriptor->id, context);
  if (node) CfgWriteItemOption(context, descriptor, RulGetNodeValue(node));
}
