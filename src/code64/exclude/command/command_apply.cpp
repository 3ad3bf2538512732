// Applying commands to a handle: the position table and the context's
// items, the binding combined with the booklet position, the settle step
// the rules run after a base or an update, and the positions read back.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "command/command_text.hpp"
#include "core/resolution_limit.hpp"
#include "core/command_tables.hpp"
#include "core/description/availability.hpp"
#include "core/description/node_queries.hpp"
#include "core/description/rule_evaluation.hpp"
#include "core/devmode.hpp"
#include "core/devmode_fields.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"

namespace {

namespace item = melv::item;

constexpr uint32_t kDuplexTypePosition = item::kdmDuplexType;
// The duplex-type base of each booklet value.
constexpr int32_t kBookletBase[] = {1, 17, 20};

// 1 for the right binding of a duplex-type family, 2 for the left, else 0.
int32_t BindingOffset(int32_t type) {
  switch (type) {
    case 2: case 18: case 21: return 1;
    case 3: case 19: case 22: return 2;
    default: return 0;
  }
}

bool IsSet(const ExcHandle *handle, uint32_t position) { return handle->setFlags[position - 1] != 0; }
int32_t ValueAt(const ExcHandle *handle, uint32_t position) { return handle->values[position - 1]; }

void Record(ExcHandle *handle, uint32_t position, int32_t value) {
  handle->setFlags[position - 1] = 1;
  handle->values[position - 1] = value;
}

int32_t ItemValue(SettingsContext *context, uint32_t position) {
  return static_cast<int32_t>(CfgGetItemValue(context, static_cast<uint16_t>(position)));
}

// An optional '-' and decimal digits, within 32 bits → true.
bool ParseNumber(const char *word, int64_t *out) {
  const char *p = word;
  if (*p == '-') ++p;
  if (!*p || std::strlen(p) > 10) return false;
  for (const char *q = p; *q; ++q)
    if (*q < '0' || *q > '9') return false;
  errno = 0;
  const long long n = std::strtoll(word, nullptr, 10);
  if (errno || n < INT32_MIN || n > UINT32_MAX) return false;
  *out = n;
  return true;
}

}  // namespace

int32_t ExcCombineBinding(const ExcHandle *handle, int32_t value) {
  if (!IsSet(handle, kExcBookletPosition)) return value;
  const int32_t booklet = ValueAt(handle, kExcBookletPosition);
  if (booklet < 0 || booklet > 2) return value;
  return kBookletBase[booklet] + BindingOffset(value);
}

void ExcSetPosition(ExcHandle *handle, uint32_t position, int32_t value, bool followUp) {
  if (position == 0 || position > kExcPositions) return;
  if (!followUp) {
    Record(handle, position, value);
    if (position <= kExcItemPositions) CfgSetItemValue(handle->context, static_cast<uint16_t>(position), static_cast<uint32_t>(value));
    return;
  }
  if (IsSet(handle, position) && ValueAt(handle, position) == value) return;
  Record(handle, position, value);
  if (position > kExcItemPositions) return;
  CfgSetItemValue(handle->context, static_cast<uint16_t>(position), static_cast<uint32_t>(value));
  CfgApplyItemNodeActions(handle->context, static_cast<uint16_t>(position));
  for (uint32_t p = 1; p <= kExcItemPositions; ++p)
    if (IsSet(handle, p)) handle->values[p - 1] = ItemValue(handle->context, p);
}

namespace {

void SetLinked(ExcHandle *handle, const ExcChain &linked, bool followUp) {
  for (uint32_t i = 0; i < linked.count; ++i)
    ExcSetPosition(handle, linked.terms[i].item, static_cast<int32_t>(linked.terms[i].value), followUp);
}

void ApplyNodeRow(ExcHandle *handle, const ExcCommand &row, const char *value, bool followUp) {
  SettingsContext *context = handle->context;
  const int32_t before = IsSet(handle, row.id) ? ValueAt(handle, row.id) : 0;
  const bool wasSet = IsSet(handle, row.id);
  if (!ExcWriteNodeWord(context, row, value)) return;
  const int32_t now = ItemValue(context, row.id);
  if (row.id > kExcPositions) return;
  Record(handle, row.id, now);
  if (followUp && (!wasSet || before != now)) CfgApplyItemNodeActions(context, static_cast<uint16_t>(row.id));
}

void ApplyListRow(ExcHandle *handle, const ExcCommand &row, const char *name, const char *value, bool followUp) {
  const ExcValueEntry *entry = ExcFindValueEntry(handle->context, row, name, value);
  if (!entry) return;
  SetLinked(handle, entry->linked, followUp);
  if (entry->flags & kEntryOff) {
    if (row.id <= kExcItemPositions) Record(handle, row.id, ItemValue(handle->context, row.id));
    return;
  }
  auto target = static_cast<int32_t>(entry->value);
  if ((row.flags & (kRowDerived | kRowBinding)) == (kRowDerived | kRowBinding)) {
    target = ExcCombineBinding(handle, target);
  } else if ((row.flags & (kRowDerived | kRowBooklet)) == (kRowDerived | kRowBooklet)) {
    ExcSetPosition(handle, row.id, target, followUp);
    // A booklet is a kind of duplex type: without BINDING named, the binding
    // the context holds takes the booklet's family, or the booklet is lost.
    const int32_t binding = IsSet(handle, kDuplexTypePosition) ? ValueAt(handle, kDuplexTypePosition)
                                                               : ItemValue(handle->context, kDuplexTypePosition);
    ExcSetPosition(handle, kDuplexTypePosition, ExcCombineBinding(handle, binding), followUp);
    return;
  }
  ExcSetPosition(handle, row.id, target, followUp);
}

}  // namespace

void ExcApplyCommand(ExcHandle *handle, const ExcCommand &row, const char *name, const char *value, bool followUp) {
  SetLinked(handle, row.linked, followUp);
  if (row.flags & kRowFromNode) {
    ApplyNodeRow(handle, row, value, followUp);
    return;
  }
  if (row.id == 0) return;
  if ((row.kind == kValueList || row.kind == kValueOnOff) && row.values) {
    ApplyListRow(handle, row, name, value, followUp);
    return;
  }
  int64_t number = 0;
  if (row.kind == kValueNumber && row.number && row.number->divisor != 0 && ParseNumber(value, &number))
    ExcSetPosition(handle, row.id, static_cast<int32_t>(number * row.number->multiplier / row.number->divisor), followUp);
}

namespace {

// A job command's value that the printer's description does not offer for
// its item (a paper it has no size of, a layout it cannot print) would not
// survive the merge at the start of a job, or would reach it without its
// line: the item takes its node's value here already, so the change list
// names the command and no program takes the value as kept. An item the
// settings library has no name for (the output paper) is judged by its
// node's choices alone.
void KeepOfferedValues(SettingsContext *context) {
  const ExcCommandTable &table = ExcChooseCommandTable(context);
  for (uint32_t i = 0; i < table.count; ++i) {
    const ExcCommand &row = table.rows[i];
    if (!(row.use & kUseJob) || row.id == 0 || row.id > kExcItemPositions) continue;
    const auto id = static_cast<uint16_t>(row.id);
    const auto value = static_cast<uint32_t>(CfgGetItemValue(context, id));
    if (RulValidateItemValue(id, value, context) != kItemNotDescribed) continue;
    ItemDescriptor *descriptor = CfgFindDescriptor(context, id);
    if (descriptor && RulGetItemNode(id, context) && !RulCheckValueByNodeKind(descriptor, id, value, context))
      CfgResetItemFromNode(context, descriptor);
  }
}

}  // namespace

void ExcSettle(SettingsContext *context) {
  if (const uint16_t quality = RulApplyDevmodeResolution(context, 0))
    CfgSetItemValue(context, item::dmPrintQuality, quality);
  CfgSetItemValue(context, item::dmFields, CfgGetItemValue(context, item::dmFields) | DM_PRINTQUALITY);
  CfgSyncResolutionFromPrintQuality(context->buffer, context);
  CfgApplySourcePaperUnrotated(static_cast<uint32_t>(CfgGetItemValue(context, item::dmPaperSize)), item::dmPaperSize,
                               context, context->buffer);
  CfgApplyOutputPaperUnrotated(static_cast<uint32_t>(CfgGetItemValue(context, item::kdmOutPaperSize)),
                               item::kdmOutPaperSize, context, context->buffer);
  RulReevaluateAllNodes(context);
  KeepOfferedValues(context);
}

void ExcRefreshPositions(ExcHandle *handle) {
  for (uint32_t p = 1; p <= kExcItemPositions && p < handle->positionCount; ++p)
    if (IsSet(handle, p)) handle->values[p - 1] = ItemValue(handle->context, p);
  if (!IsSet(handle, kDuplexTypePosition) || !IsSet(handle, kExcBookletPosition)) return;
  const int32_t type = ValueAt(handle, kDuplexTypePosition);
  const int32_t base = type - BindingOffset(type);
  for (int32_t booklet = 0; booklet < 3; ++booklet)
    if (kBookletBase[booklet] == base) Record(handle, kExcBookletPosition, booklet);
}
