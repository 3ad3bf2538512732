// The read side of the command-string interface: the words of a job command
// (all, or only those the rules take without changing anything else, found
// by trial), a printer option's available words and a printer value's word.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "command/command_text.hpp"
#include "core/description/node_queries.hpp"
#include "core/description/records.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/settings_snapshot.hpp"

namespace {

// All three are listed for the derived feed command when every word is asked.
constexpr const char *kFeedWords[] = {"SEF", "LEF", "ALL"};

// Everything a trial changes, put back by the destructor.
class TrialState {
 public:
  explicit TrialState(ExcHandle *handle) : handle_(handle) {
    ok_ = CfgTakeSettingsSnapshot(handle->context, &snapshot_) != 0;
    std::memcpy(set_, handle->setFlags, sizeof set_);
    std::memcpy(values_, handle->values, sizeof values_);
  }
  ~TrialState() {
    if (ok_) CfgRestoreSettingsSnapshot(handle_->context, &snapshot_);
    CfgFreeSettingsSnapshot(&snapshot_);
    std::memcpy(handle_->setFlags, set_, sizeof set_);
    std::memcpy(handle_->values, values_, sizeof values_);
  }
  TrialState(const TrialState &) = delete;
  TrialState &operator=(const TrialState &) = delete;
  bool ok() const { return ok_; }

 private:
  ExcHandle *handle_;
  SettingsSnapshot snapshot_;
  uint8_t set_[kExcPositions];
  int32_t values_[kExcPositions];
  bool ok_ = false;
};

// Whether the program could use the word with no further change.
bool TrialAccepted(ExcHandle *handle, const ExcCommand &row, const char *word) {
  if (!handle->command) return false;
  TrialState saved(handle);
  if (!saved.ok()) return false;
  ExcApplyCommand(handle, row, row.name, word, false);
  char line[kExcTokenBytes * 2 + 16];
  // The same line an update carrying this word would send, so the change list leaves out what the
  // update itself names.
  std::snprintf(line, sizeof line, "@PJL SET %s = %s\r\n", row.name, word);
  ExcSettle(handle->context);
  ExcRefreshPositions(handle);
  ExcText full, change;
  ExcTextInit(full);
  ExcTextInit(change);
  ExcBuildFullText(handle, full);
  ExcBuildChangeList(handle->context, handle->command, full.bytes, line, change);
  const bool accepted = !full.failed && !change.failed && change.length == 0;
  ExcTextFree(full);
  ExcTextFree(change);
  return accepted;
}

void AddWord(ExcText &list, const char *word) {
  ExcTextAppend(list, word);
  ExcTextAppendEnd(list);
}

// When every word is asked, alternative entries are skipped and printer-option rows must have
// their condition hold. When only allowed words are asked, an entry must be available and pass a
// full trial. That costs one snapshot and one full text per entry.
void ListEntries(ExcHandle *handle, const ExcCommand &row, bool allowedOnly, ExcText &list) {
  for (uint32_t i = 0; i < row.values->count; ++i) {
    const ExcValueEntry &entry = row.values->entries[i];
    const bool alternative = (entry.flags & kEntryAlternative) != 0;
    if (!allowedOnly) {
      if (alternative) continue;
      // A printer-option word is offered when the printer's options allow it:
      // the installed option's own item counts as well as the item the table
      // maps it to (nothing sets the mapped support items of the hard disk).
      if ((row.use & kUsePrinterOption) && !ExcRemappedChainHolds(handle->context, entry.condition) &&
          !ExcChainHolds(handle->context, entry.condition))
        continue;
      AddWord(list, entry.text);
      continue;
    }
    if (alternative && entry.condition.count == 0) continue;
    if (!ExcEntryAvailable(handle->context, entry)) continue;
    if (TrialAccepted(handle, row, entry.text)) AddWord(list, entry.text);
  }
}

// The clamp trial: the number written and read back after the rules.
int32_t Clamped(ExcHandle *handle, const ExcCommand &row, int32_t number) {
  SettingsSnapshot snapshot;
  if (!CfgTakeSettingsSnapshot(handle->context, &snapshot)) return number;
  const auto id = static_cast<uint16_t>(row.id);
  if (row.flags & kRowFromNode)
    CfgSetItemOption(handle->context, id, static_cast<uint32_t>(number));
  else
    CfgSetItemValue(handle->context, id, static_cast<uint32_t>(number));
  ExcSettle(handle->context);
  const auto read = static_cast<int32_t>(CfgGetItemValue(handle->context, id));
  CfgRestoreSettingsSnapshot(handle->context, &snapshot);
  CfgFreeSettingsSnapshot(&snapshot);
  return read;
}

// Only node rows with a numeric range are listed. The three numbers are the minimum, the maximum
// and the range's param3, with the first two clamped when only allowed words are asked.
void ListNumbers(ExcHandle *handle, const ExcCommand &row, bool allowedOnly, ExcText &list) {
  if (allowedOnly && row.number && !ExcChainHolds(handle->context, row.number->condition)) return;
  if (!(row.flags & kRowFromNode)) return;
  const DescriptionNode *node = RulFindItemNode(static_cast<uint16_t>(row.id), handle->context);
  if (!node || RulNodeValueShape(node->kind) != kShapeNumeric || !node->values) return;
  const auto *range = static_cast<const NumericRange *>(node->values);
  int32_t minimum = range->minimum, maximum = range->maximum;
  if (allowedOnly) {
    minimum = Clamped(handle, row, minimum);
    maximum = Clamped(handle, row, maximum);
  }
  for (int32_t n : {minimum, maximum, static_cast<int32_t>(range->param3)}) {
    // Written through the node's scale, as a command text would.
    SettingsSnapshot snapshot;
    if (!CfgTakeSettingsSnapshot(handle->context, &snapshot)) return;
    // Each number is stored and written back through ExcAppendNodeValue, so it is listed in the
    // command text's scale. With 1/10, 10 and 990 are listed as 1 and 99. A failed snapshot ends
    // the list with the words so far.
    CfgSetItemValue(handle->context, static_cast<uint16_t>(row.id), static_cast<uint32_t>(n));
    ExcText one;
    ExcTextInit(one);
    if (ExcAppendNodeValue(handle->context, row, kValueNumber, one, false)) AddWord(list, one.bytes);
    ExcTextFree(one);
    CfgRestoreSettingsSnapshot(handle->context, &snapshot);
    CfgFreeSettingsSnapshot(&snapshot);
  }
}

// Only shapes with named choices are listed, and choices whose name has no symbol are skipped.
void ListNodeNames(ExcHandle *handle, const ExcCommand &row, ExcText &list) {
  const auto id = static_cast<uint16_t>(row.id);
  const DescriptionNode *node = RulFindItemNode(id, handle->context);
  if (!node || !node->values) return;
  const NodeValueShape shape = RulNodeValueShape(node->kind);
  if (shape == kShapeNone || shape == kShapeBoolean || shape == kShapeNumeric || shape == kShapeString) return;
  for (auto *c = static_cast<const DescriptionChoice *>(node->values); c; c = c->next)
    if (const ValueNameEntry *name = CfgFindValueName(id, static_cast<uint32_t>(c->optionId & 0xffff)))
      if (name->symbol) AddWord(list, name->symbol);
}

int32_t HandOutList(ExcText &list, int32_t size, char *buffer, int32_t *needed) {
  if (list.failed) {
    ExcTextFree(list);
    return -1;
  }
  // AddWord ends each word. A non-empty list gets one more end after the last, and the length
  // handed out counts it. An empty list returns 0 with needed 0.
  if (list.length) ExcTextAppendEnd(list);
  const int32_t result = list.failed ? -1 : ExcHandOut(list.bytes, list.length, size, buffer, needed);
  ExcTextFree(list);
  return result;
}

}  // namespace

int32_t CmdGetCommandValue(void *raw, const char *name, int32_t allowedOnly, int32_t size, char *buffer,
                           int32_t *needed) {
  ExcHandle *handle = ExcCheckHandle(raw);
  if (!handle) return -1;
  if (needed) *needed = 0;
  const ExcCommand *row = ExcFindCommandByName(handle->context, name, kUseJob);
  // An unknown name, or a command that cannot be updated when only allowed words are asked, is an
  // empty answer: 0 with needed 0, not a failure.
  if (!row || (allowedOnly && !ExcIsUpdatable(handle, *row))) return 0;
  ExcText list;
  if (!ExcTextInit(list)) return -1;
  const bool allowed = allowedOnly != 0;
  if (row->kind == kValueList || row->kind == kValueOnOff) {
    // The derived feed command has no item. All three words are listed, or only the word
    // ExcDerivedFeedWord gives when one exists.
    if ((row->flags & (kRowDerived | kRowForceFeed)) == (kRowDerived | kRowForceFeed) && row->id == 0) {
      if (!allowed) {
        for (const char *word : kFeedWords) AddWord(list, word);
      } else if (const char *word = ExcDerivedFeedWord(handle)) {
        AddWord(list, word);
      }
    } else if (row->flags & kRowFromNode) {
      // Node rows list their choice names only when every word is asked and the row is a list;
      // on/off node rows list nothing.
      if (!allowed && row->kind == kValueList) ListNodeNames(handle, *row, list);
    } else if (row->values) {
      ListEntries(handle, *row, allowed, list);
    }
  } else if (row->kind == kValueNumber) {
    ListNumbers(handle, *row, allowed, list);
  }
  return HandOutList(list, size, buffer, needed);
}

int32_t CmdGetPrinterOption(void *raw, const char *name, int32_t size, char *buffer, int32_t *needed) {
  ExcHandle *handle = ExcCheckHandle(raw);
  if (!handle) return -1;
  if (needed) *needed = 0;
  const ExcCommand *row = ExcFindCommandByName(handle->context, name, kUsePrinterOption);
  if (!row || !row->values) return 0;
  ExcText list;
  if (!ExcTextInit(list)) return -1;
  for (uint32_t i = 0; i < row->values->count; ++i) {
    const ExcValueEntry &entry = row->values->entries[i];
    // A row without its own name serves several options, so its entries are picked by their own
    // names.
    if (!row->name && std::strcmp(entry.name ? entry.name : "", name) != 0) continue;
    if (ExcEntryAvailable(handle->context, entry)) AddWord(list, entry.text);
  }
  return HandOutList(list, size, buffer, needed);
}

int32_t CmdGetPrinterValue(void *raw, const char *name, int32_t size, char *buffer, int32_t *needed) {
  ExcHandle *handle = ExcCheckHandle(raw);
  if (!handle) return -1;
  if (needed) *needed = 0;
  const ExcCommand *row = ExcFindCommandByName(handle->context, name, kUsePrinterValue);
  // When the row's linked condition does not hold, the answer is empty: 0 with needed 0.
  if (!row || !ExcChainHolds(handle->context, row->linked)) return 0;
  ExcText word;
  if (!ExcTextInit(word)) return -1;
  if (row->flags & kRowFromNode) {
    // Node values are written without the node's command texts; other rows map the item value to
    // the text of its entry.
    ExcAppendNodeValue(handle->context, *row, row->kind, word, false);
  } else if (row->values) {
    const auto value = static_cast<uint32_t>(CfgGetItemValue(handle->context, static_cast<uint16_t>(row->id)));
    if (const ExcValueEntry *entry = ExcValueEntryOf(nullptr, *row, value)) ExcTextAppend(word, entry->text);
  }
  // The NUL is counted; a value with no word gives 0 and needed 0.
  const int32_t result = word.failed ? -1 : ExcHandOut(word.bytes, word.length ? word.length + 1 : 0, size, buffer, needed);
  ExcTextFree(word);
  return result;
}
