// The command base and its updates: the program's lines applied to the
// position table, the rules settled, the full text rebuilt from the
// positions, and the change list and the new kept text made from the kept
// text, the full text and the program's line.
#include <cstdio>
#include <cstring>

#include "command/command_text.hpp"
#include "core/description/feed_decision.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"

namespace {

namespace item = melv::item;

// Rows at table index 64 or later have no slot in the written array, so the full text skips them.
constexpr int kMaxRows = 64;

// Each buffer is kExcTokenBytes long, which is the most a token that ExcParseLine accepts can fill
// with its NUL.
struct ProgramLine {
  char name[kExcTokenBytes];
  char value[kExcTokenBytes];
};

// Positions are 1-based, so callers keep the position from 1 to kExcPositions before asking.
bool IsSet(const ExcHandle *handle, uint32_t position) { return handle->setFlags[position - 1] != 0; }

// The pointer difference only means something when the row came from the table
// ExcChooseCommandTable returns for this same context.
int RowIndex(SettingsContext *context, const ExcCommand *row) {
  return static_cast<int>(row - ExcChooseCommandTable(context).rows);
}

// The row's own name is written, or the entry's name when the row has none. The entry's further
// texts follow as name and value pairs and stop at the first null of a pair:
// {"A","1","B","2",null} adds two lines.
void AppendListRow(ExcHandle *handle, const ExcCommand &row, int32_t value, ExcText &text) {
  const ExcPositionView positions = ExcPositionsOf(*handle);
  const ExcValueEntry *entry = ExcValueEntryOf(&positions, row, static_cast<uint32_t>(value));
  if (!entry) return;
  ExcTextAppendLine(text, row.name ? row.name : entry->name, entry->text);
  for (const char *const *line = entry->further; line && line[0] && line[1]; line += 2)
    ExcTextAppendLine(text, line[0], line[1]);
}

// A row whose words come from the item's description node, written under
// the row's own name: the node's command texts are the job header's (the
// copies node writes "QTY"), and a program reads back the name it gave.
void AppendNodeRow(SettingsContext *context, const ExcCommand &row, ExcText &text) {
  // The node's value is gathered apart from the output so that only a complete word is written as
  // one line, and a growth failure while gathering is carried over to text.failed.
  ExcText word;
  if (!ExcTextInit(word)) {
    text.failed = true;
    return;
  }
  if (ExcAppendNodeValue(context, row, row.kind, word, false)) ExcTextAppendLine(text, row.name, word.bytes);
  else if (word.failed) text.failed = true;
  ExcTextFree(word);
}

// This undoes the apply step, which stores number*multiplier/divisor: with multiplier 10 and
// divisor 1, the word "3" is stored as 30 and written back as "3". The row is skipped while its
// linked positions disagree.
void AppendNumberRow(ExcHandle *handle, const ExcCommand &row, int32_t value, ExcText &text) {
  if (!row.number || row.number->multiplier == 0 || !ExcLinkedAgree(ExcPositionsOf(*handle), row.linked)) return;
  // Twenty-four bytes hold any signed 64-bit decimal with its NUL.
  char number[24];
  std::snprintf(number, sizeof number, "%lld",
                static_cast<long long>(static_cast<int64_t>(value) * row.number->divisor / row.number->multiplier));
  ExcTextAppendLine(text, row.name, number);
}

}  // namespace

// FORCEFEED counts as derived only when a staple or punch position is set and the kept text
// already has a FORCEFEED line with a non-empty word.
const char *ExcDerivedFeedWord(const ExcHandle *handle) {
  if (!IsSet(handle, item::kdmFuncSelectStaple) && !IsSet(handle, item::kdmFuncSelectPunch)) return nullptr;
  char kept[kExcTokenBytes];
  ExcLookUpValue(handle->command, kExcForceFeed, kept);
  if (!kept[0]) return nullptr;
  return ExcFeedWord(handle->context);
}

const char *ExcFeedWord(SettingsContext *context) {
  switch (RulGetFeedDecision(context)) {
    case kFeedPortrait: return "SEF";
    case kFeedLandscape: return "LEF";
    default: return "ALL";
  }
}

namespace {

// Lines of a text walked in order until one does not parse.
template <typename Visit>
void ForEachLine(const char *text, Visit visit) {
  // One line buffer is reused, so the visitor's reference only holds during its call; a null text
  // or the first line that does not parse ends the walk without an error.
  ProgramLine line;
  for (const char *p = text; p;) {
    const int n = ExcParseLine(p, line.name, line.value);
    if (n <= 0) return;
    visit(line);
    p += n;
  }
}

}  // namespace

void ExcBuildFullText(ExcHandle *handle, ExcText &text) {
  SettingsContext *context = handle->context;
  // The sort position can fall back to the collate row, so one row can be reached from two
  // positions; this flag keeps it to a single line.
  bool written[kMaxRows] = {};
  for (uint32_t p = 1; p <= kExcPositions; ++p) {
    if (!IsSet(handle, p)) continue;
    const ExcCommand *row = ExcFindCommandByPosition(context, p, kUseJob);
    int32_t value = handle->values[p - 1];
    // A sort position without a job row of its own is written through the collate row, with
    // collate's value taken from the handle or, if unset, from the context.
    if (!row && p == kExcSortPosition) {
      row = ExcFindCommandByPosition(context, kExcCollatePosition, kUseJob);
      value = IsSet(handle, kExcCollatePosition) ? handle->values[kExcCollatePosition - 1]
                                                 : static_cast<int32_t>(CfgGetItemValue(context, kExcCollatePosition));
    }
    if (!row) continue;
    const int index = RowIndex(context, row);
    if (index < 0 || index >= kMaxRows || written[index]) continue;
    written[index] = true;
    if (row->flags & kRowFromNode)
      AppendNodeRow(context, *row, text);
    else if (row->kind == kValueList || row->kind == kValueOnOff)
      AppendListRow(handle, *row, value, text);
    else if (row->kind == kValueNumber)
      AppendNumberRow(handle, *row, value, text);
  }
  // The derived feed line always comes after every position line.
  if (const char *feed = ExcDerivedFeedWord(handle)) ExcTextAppendLine(text, kExcForceFeed, feed);
}

// Only names the kept text holds with a non-empty value are judged. Kept "A" and full "B" with the
// program asking "B" is carried out, so no line is written. The program asking "C" while full
// stays "A" is refused, so "A" is listed.
void ExcBuildChangeList(SettingsContext *, const char *kept, const char *full, const char *programLine,
                        ExcText &out) {
  ProgramLine program{};
  if (programLine) ExcParseLine(programLine, program.name, program.value);
  ForEachLine(full, [&](const ProgramLine &line) {
    char keptValue[kExcTokenBytes];
    ExcLookUpValue(kept, line.name, keptValue);
    if (!keptValue[0]) return;
    // With no program line the name stays empty, so programNames is false and only changed values
    // are listed.
    const bool programNames = programLine && std::strcmp(program.name, line.name) == 0;
    const bool changed = std::strcmp(keptValue, line.value) != 0;
    const bool carriedOut = programNames && std::strcmp(program.value, line.value) == 0;
    const bool refused = programNames && std::strcmp(program.value, line.value) != 0;
    if ((changed && !carriedOut) || (!changed && refused)) ExcTextAppendLine(out, line.name, line.value);
  });
}

// The kept order and names are kept, and the full value wins. A name absent from the full text
// survives only during an update for a known job command. Lines found only in the full text are
// never added.
void ExcBuildKeptText(SettingsContext *context, const char *kept, const char *full, const char *programLine,
                      ExcText &out) {
  ProgramLine program{};
  if (programLine) ExcParseLine(programLine, program.name, program.value);
  ForEachLine(kept, [&](const ProgramLine &line) {
    char fullValue[kExcTokenBytes];
    ExcLookUpValue(full, line.name, fullValue);
    if (fullValue[0]) {
      ExcTextAppendLine(out, line.name, fullValue);
    } else if (programLine && ExcFindCommandByName(context, line.name, kUseJob)) {
      ExcTextAppendLine(out, line.name, std::strcmp(program.name, line.name) == 0 ? program.value : line.value);
    }
  });
}

namespace {

// Stores a text as the handle's kept or change text (its NUL counted).
bool Store(const ExcText &text, char **field, uint32_t *length) {
  // The old text is freed first, so a failed allocation leaves the field null with length 0, and
  // an empty text also stores null.
  CfgFree(*field);
  *field = nullptr;
  *length = 0;
  if (text.length == 0) return true;
  auto *copy = static_cast<char *>(CfgAlloc(text.length + 1));
  if (!copy) return false;
  std::memcpy(copy, text.bytes, text.length + 1);
  *field = copy;
  *length = text.length + 1;
  return true;
}

// Settle, refresh, the full text, the change list and the new kept text
// → 1 change waiting, 0 none, -1 failure.
int32_t Answer(ExcHandle *handle, const char *programLine, int32_t *needed) {
  // Settling comes before the refresh so that the positions read back include the rules' changes,
  // and both come before the full text is built from them.
  ExcSettle(handle->context);
  ExcRefreshPositions(handle);
  ExcText full, change, kept;
  // A failed init shows up in the failed flags, which are checked below.
  ExcTextInit(full);
  ExcTextInit(change);
  ExcTextInit(kept);
  ExcBuildFullText(handle, full);
  ExcBuildChangeList(handle->context, handle->command, full.bytes, programLine, change);
  ExcBuildKeptText(handle->context, handle->command, full.bytes, programLine, kept);
  // The change list is stored before the kept text; the result is 1 only when that list holds
  // bytes.
  int32_t result = -1;
  if (!full.failed && !change.failed && !kept.failed && Store(change, &handle->change, &handle->changeLength) &&
      Store(kept, &handle->command, &handle->commandLength))
    result = handle->changeLength ? 1 : 0;
  // needed is written even on failure, from whatever change length is stored then.
  if (needed) *needed = static_cast<int32_t>(handle->changeLength);
  ExcTextFree(full);
  ExcTextFree(change);
  ExcTextFree(kept);
  return result;
}

bool HasRequiredPositions(const ExcHandle *handle) {
  for (uint32_t position : kExcRequiredPositions)
    if (!IsSet(handle, position)) return false;
  return true;
}

// A row with no item passes only when it is derived; otherwise its own position and every linked
// position must be in range and set.
bool Updatable(const ExcHandle *handle, const ExcCommand &row) {
  if (row.id == 0) return (row.flags & kRowDerived) != 0;
  if (row.id > kExcPositions || !IsSet(handle, row.id)) return false;
  for (uint32_t i = 0; i < row.linked.count; ++i) {
    const uint32_t p = row.linked.terms[i].item;
    if (p == 0 || p > kExcPositions || !IsSet(handle, p)) return false;
  }
  return true;
}

}  // namespace

bool ExcIsUpdatable(const ExcHandle *handle, const ExcCommand &row) { return Updatable(handle, row); }

int32_t CmdSetCommandBase(void *raw, const char *text, int32_t *needed) {
  ExcHandle *handle = ExcCheckHandle(raw);
  if (!handle) return -1;
  if (needed) *needed = 0;
  // Any earlier state is dropped before parsing, so an empty text returns -2 on a reset handle.
  if (ExcResetCommandState(handle, true) != 0) return -1;
  if (!text || !text[0]) return -2;
  ProgramLine line;
  for (const char *p = text;;) {
    const int n = ExcParseLine(p, line.name, line.value);
    if (n < 0) {
      // What the lines before applied would leave an unbased handle with
      // set positions: start again from the stored settings.
      ExcResetCommandState(handle, true);
      return -1;
    }
    if (n == 0) break;
    // Names missing from the table are ignored. Lines are applied without follow-up, and Answer's
    // settle step runs the rules once.
    if (const ExcCommand *row = ExcFindCommandByName(handle->context, line.name, kUseJob | kUsePrinterOption))
      ExcApplyCommand(handle, *row, line.name, line.value, false);
    p += n;
  }
  if (!HasRequiredPositions(handle)) {
    ExcResetCommandState(handle, true);
    return -2;
  }
  // The program's text is kept verbatim with its NUL, and Answer then rewrites it against the full
  // text.
  const auto length = static_cast<uint32_t>(std::strlen(text) + 1);
  handle->command = static_cast<char *>(CfgAlloc(length));
  if (!handle->command) return -1;
  std::memcpy(handle->command, text, length);
  handle->commandLength = length;
  return Answer(handle, nullptr, needed);
}

int32_t CmdUpdateCommand(void *raw, const char *text, int32_t *needed) {
  ExcHandle *handle = ExcCheckHandle(raw);
  if (!handle) return -1;
  // A null text returns 0 with the earlier change list left in place; any other text clears that
  // list first.
  if (!text) return 0;
  if (needed) *needed = 0;
  CfgFree(handle->change);
  handle->change = nullptr;
  handle->changeLength = 0;
  ProgramLine line;
  const int n = ExcParseLine(text, line.name, line.value);
  if (n <= 0) return n;
  ProgramLine second;
  // Anything but blanks after the first line, whether a second line or a syntax error, is refused
  // as a whole.
  if (ExcParseLine(text + n, second.name, second.value) != 0) return -1;  // one line only: a second must not vanish
  const ExcCommand *row = ExcFindCommandByName(handle->context, line.name, kUseJob);
  // An unknown name, a handle with no base or a row that cannot be updated gives 0 and an empty
  // change list.
  if (!row || !handle->command || !Updatable(handle, *row)) return 0;
  // A derived feed word cannot be set. Kept "SEF" with the program sending "LEF" makes the change
  // list "FORCEFEED = SEF" and returns 1, with nothing applied.
  if (std::strcmp(line.name, kExcForceFeed) == 0 && ExcDerivedFeedWord(handle)) {
    char keptWord[kExcTokenBytes];
    ExcLookUpValue(handle->command, kExcForceFeed, keptWord);
    if (std::strcmp(keptWord, line.value) == 0) return 0;
    ExcText change;
    ExcTextInit(change);
    ExcTextAppendLine(change, kExcForceFeed, keptWord);
    const bool stored = !change.failed && Store(change, &handle->change, &handle->changeLength);
    ExcTextFree(change);
    if (needed) *needed = static_cast<int32_t>(handle->changeLength);
    return stored ? 1 : -1;
  }
  // Follow-up runs the item's node actions and reads the set positions back.
  ExcApplyCommand(handle, *row, line.name, line.value, true);
  // The buffer holds two 271-byte tokens, the 14 literal bytes and the NUL.
  char programLine[kExcTokenBytes * 2 + 16];
  // The line is rewritten in the parser's own form, so Answer parses back the same name and value.
  std::snprintf(programLine, sizeof programLine, "@PJL SET %s = %s\r\n", line.name, line.value);
  return Answer(handle, programLine, needed);
}
