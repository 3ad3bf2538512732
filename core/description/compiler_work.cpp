// The compiler's arena, diagnostics, model look-ups and node and choice
// indexes.
#include "compiler_work.hpp"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/conversions.hpp"
#include "core/model_database.hpp"
#include "core/model_tables.hpp"

namespace {

// Arena chunks; a request above a quarter of a chunk gets a block of its own.
// Under AddressSanitizer every record gets a block of its own and its exact
// size, so that a write past a record is caught instead of landing in the
// next record of a chunk.
constexpr size_t kChunkBytes = 64 * 1024;
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kRecordPerBlock = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kRecordPerBlock = true;
#else
constexpr bool kRecordPerBlock = false;
#endif
#else
constexpr bool kRecordPerBlock = false;
#endif
// Requests above 2^31 bytes are refused as out of memory before any rounding, so neither the
// round-up to 8 below nor adding the chunk header to the size can overflow size_t.
constexpr size_t kLargestRecord = size_t{1} << 31;

#if defined(__GNUC__)
// The format is the fourth parameter and the arguments come as a va_list, hence 0: the compiler
// checks the format string here but not the arguments.
__attribute__((format(printf, 4, 0)))
#endif
void Emit(DescriptionCompiler *state, uint32_t line, DescriptionProblemKind kind, const char *format, va_list args) {
  DescriptionCompilerWork *work = state->work;
  // Every problem is counted, even when no sink is set, so the count grows whether or not a report
  // is delivered.
  ++work->problems;
  if (!work->diagnostics || !work->diagnostics->report) return;
  char message[512];
  // Messages longer than 511 characters are cut short. The problem points at this stack buffer,
  // which is gone once Emit returns, so a sink that keeps the text must copy it.
  std::vsnprintf(message, sizeof message, format, args);
  const DescriptionProblem problem{line, kind, message};
  work->diagnostics->report(work->diagnostics->context, &problem);
}

// Looks up by the name's hash, then compares the strings so that two names with the same hash are
// told apart; null when no row has the name.
const NameTableEntry *FindName(const HashIndex *names, const char *name) {
  return static_cast<const NameTableEntry *>(HashFind(names, HashText(name), [name](const void *v) {
    return std::strcmp(static_cast<const NameTableEntry *>(v)->name, name) == 0;
  }));
}

const ValueNameEntry *FindSymbol(const HashIndex *values, const char *symbol) {
  return static_cast<const ValueNameEntry *>(HashFind(values, HashText(symbol), [symbol](const void *v) {
    return std::strcmp(static_cast<const ValueNameEntry *>(v)->symbol, symbol) == 0;
  }));
}

// Sizes the value index for both tables together; symbols that repeat are skipped when filling, so
// this is an upper bound.
uint32_t ModelSymbolCount() {
  return static_cast<uint32_t>(melv::model::kValueNameTable.count) +
         static_cast<uint32_t>(melv::model::kValueDisplayTable.count);
}

// Fills the two indexes of the model: the name table and the value
// symbols, keeping the first row of every name; false when one cannot grow.
bool FillModelIndexes(HashIndex *names, HashIndex *values) {
  for (int i = 0; i < CfgGetNameCount(); ++i) {
    const NameTableEntry *row = CfgGetNameRow(i);
    // Rows without a name are skipped. A repeated name keeps its earlier row: if rows 3 and 7
    // share a name, look-ups return row 3.
    if (!row->name || FindName(names, row->name)) continue;
    if (!HashInsert(names, HashText(row->name), row)) return false;
  }
  // Value names are inserted before displays, so a symbol found in both tables resolves to its
  // value-name row.
  const ValueNameTable *tables[] = {&melv::model::kValueNameTable, &melv::model::kValueDisplayTable};
  for (const ValueNameTable *table : tables) {
    for (int16_t i = 0; i < table->count; ++i) {
      const ValueNameEntry *row = &table->rows[i];
      if (!row->symbol || FindSymbol(values, row->symbol)) continue;
      if (!HashInsert(values, HashText(row->symbol), row)) return false;
    }
  }
  return true;
}

// The model's names and value symbols never change: one index of them
// serves every compilation of the process, built by the first. It takes no
// block of the settings library's allocator, so it is no compile's block;
// without memory for it each compilation indexes the model itself. A
// driver library holding the settings library gives it back when it is
// unloaded, as it does at the process's exit.
struct ModelIndexes {
  HashIndex names{};
  HashIndex values{};
  ModelIndexes() = default;
  ModelIndexes(const ModelIndexes &) = delete;
  ModelIndexes &operator=(const ModelIndexes &) = delete;
  ~ModelIndexes() {
    HashFreeForProcess(&names);
    HashFreeForProcess(&values);
  }
};

const ModelIndexes *SharedModelIndexes() {
  // The lambda runs once per process. If reserving or filling fails, shared stays null and is
  // never retried; every compilation then falls back to IndexModel.
  static const ModelIndexes *const shared = []() -> const ModelIndexes * {
    static ModelIndexes indexes;
    if (!HashReserveForProcess(&indexes.names, static_cast<uint32_t>(CfgGetNameCount())) ||
        !HashReserveForProcess(&indexes.values, ModelSymbolCount()) ||
        !FillModelIndexes(&indexes.names, &indexes.values))
      return nullptr;
    return &indexes;
  }();
  return shared;
}

// The compilation's own index of the model, once, when there is no shared one.
bool IndexModel(DescriptionCompiler *state) {
  DescriptionCompilerWork *work = state->work;
  // On failure the flag stays false, so the next look-up tries again; rows already inserted are
  // passed over by the duplicate checks in FillModelIndexes.
  if (work->modelIndexed) return true;
  if (!HashReserve(&work->names, static_cast<uint32_t>(CfgGetNameCount())) ||
      !HashReserve(&work->values, ModelSymbolCount()) || !FillModelIndexes(&work->names, &work->values))
    return RulOutOfMemory(state);
  work->modelIndexed = true;
  return true;
}

// Each kind of key mixes in its own constant, so that the same keyword id or pointer gives
// different keys in different indexes.
uint64_t NodeKey(uint16_t keywordId) { return HashWords(keywordId, 0x6e6f6465); }
// The variant fills the low 16 bits, which the constant leaves zero, so every (id, variant) pair
// gets its own second word; ChoiceKey does the same with the option id.
uint64_t VariantKey(uint16_t keywordId, uint16_t variant) { return HashWords(keywordId, 0x7661720000ull | variant); }
// Lists are keyed by the address of their first choice, not by their contents.
uint64_t ListKey(const DescriptionChoice *head) { return HashWords(reinterpret_cast<uintptr_t>(head), 0x6c697374); }
uint64_t ChoiceKey(const DescriptionChoice *head, uint16_t optionId) {
  return HashWords(reinterpret_cast<uintptr_t>(head), 0x63680000ull | optionId);
}
uint64_t AreaKey(const DescriptionChoice *choice) { return HashWords(reinterpret_cast<uintptr_t>(choice), 0x61726561); }

ChoiceListInfo *FindList(DescriptionCompilerWork *work, const DescriptionChoice *head) {
  return static_cast<ChoiceListInfo *>(const_cast<void *>(HashFind(
      &work->lists, ListKey(head), [head](const void *v) { return static_cast<const ChoiceListInfo *>(v)->head == head; })));
}

}  // namespace

void *RulArenaAlloc(DescriptionCompiler *state, size_t bytes) {
  DescriptionCompilerWork *work = state->work;
  // Once any allocation has failed, every later one fails at once and returns null.
  if (work->outOfMemory || bytes > kLargestRecord) {
    RulOutOfMemory(state);
    return nullptr;
  }
  // Rounds up to a multiple of 8, for example 13 to 16. A request for 0 bytes becomes 8, so that
  // every call returns its own address. With one block per record, the exact size is kept.
  if (!kRecordPerBlock) bytes = bytes ? (bytes + 7) & ~size_t{7} : 8;
  if (kRecordPerBlock || bytes > work->left) {
    // A request above 16384 bytes (a quarter of a chunk) gets a block of exactly its size, and the
    // current chunk's cursor is left alone for later small requests. A small request that does not
    // fit starts a fresh 64 KiB chunk, and the rest of the old chunk goes unused.
    const bool own = kRecordPerBlock || bytes > kChunkBytes / 4;
    const size_t size = own ? bytes : kChunkBytes;
    // The ArenaChunk header sits in front of the data, which starts at chunk + 1. Every block,
    // whether its own or shared, is pushed onto work->chunks.
    ArenaChunk *chunk = static_cast<ArenaChunk *>(CfgAlloc(sizeof(ArenaChunk) + size));
    if (!chunk) {
      RulOutOfMemory(state);
      return nullptr;
    }
    chunk->next = work->chunks;
    work->chunks = chunk;
    char *data = reinterpret_cast<char *>(chunk + 1);
    // A block of its own is handed out at once, without touching cursor or left.
    if (own) return data;
    work->cursor = data;
    work->left = size;
  }
  char *record = work->cursor;
  work->cursor += bytes;
  work->left -= bytes;
  return record;
}

char *RulArenaText(DescriptionCompiler *state, const char *text, size_t length) {
  // Allocates one byte more than length for the terminator but copies only length bytes. When
  // length is 0 nothing is read, so text may then be null.
  char *copy = static_cast<char *>(RulArenaAlloc(state, length + 1));
  if (copy && length) std::memcpy(copy, text, length);
  return copy;
}

char *RulTakeQuoted(DescriptionCompiler *state, StatementText *text, char *following) {
  uint32_t length = 0;
  // The decoder gives back the length through its out-parameter; null when there is no quoted
  // text.
  const char *decoded = RulDecodeNextQuoted(text, &length, following);
  return decoded ? RulArenaText(state, decoded, length) : nullptr;
}

char16_t *RulArenaWide(DescriptionCompiler *state, const char *text, size_t length) {
  // Every UTF-16 unit takes at least one byte of the code page.
  char16_t *wide = static_cast<char16_t *>(RulArenaAlloc(state, (length + 1) * sizeof(char16_t)));
  // The count passed is length + 1, matching the buffer of length + 1 UTF-16 units.
  if (wide) RulAnsiToWide(wide, text, static_cast<int>(length) + 1);
  return wide;
}

// Returns int 0 so that a handler can return it directly and bool callers read it as false.
int RulOutOfMemory(DescriptionCompiler *state) {
  state->work->outOfMemory = true;
  return 0;
}

int RulReport(DescriptionCompiler *state, DescriptionProblemKind kind, const char *format, ...) {
  va_list args;
  va_start(args, format);
  // RulReport uses work->line, the line of the statement being handled; RulReportAt takes the line
  // from its caller and returns nothing.
  Emit(state, state->work->line, kind, format, args);
  va_end(args);
  return 0;
}

void RulReportAt(DescriptionCompiler *state, uint32_t line, DescriptionProblemKind kind, const char *format, ...) {
  va_list args;
  va_start(args, format);
  Emit(state, line, kind, format, args);
  va_end(args);
}

const NameTableEntry *RulLookupKeyword(DescriptionCompiler *state, const char *name) {
  if (!name) return nullptr;
  // The process-wide index is preferred. This compilation's own index is built only when that one
  // is null. A null name returns null without building anything.
  if (const ModelIndexes *shared = SharedModelIndexes()) return FindName(&shared->names, name);
  return IndexModel(state) ? FindName(&state->work->names, name) : nullptr;
}

const ValueNameEntry *RulLookupValueName(DescriptionCompiler *state, const char *name) {
  if (!name) return nullptr;
  if (const ModelIndexes *shared = SharedModelIndexes()) return FindSymbol(&shared->values, name);
  return IndexModel(state) ? FindSymbol(&state->work->values, name) : nullptr;
}

DescriptionNode *RulFindCompilerNode(const DescriptionCompiler *state, uint16_t keywordId) {
  // Unlike the other helpers here, which dereference state->work directly, this one accepts a null
  // state or work.
  if (!state || !state->work) return nullptr;
  // Comparing keywordId sorts out ids whose keys collide. The hit is the first node indexed for
  // that id.
  return static_cast<DescriptionNode *>(const_cast<void *>(
      HashFind(&state->work->nodes, NodeKey(keywordId),
               [keywordId](const void *v) { return static_cast<const DescriptionNode *>(v)->keywordId == keywordId; })));
}

DescriptionNode *RulFindCompilerNodeVariant(const DescriptionCompiler *state, uint16_t keywordId, uint16_t variant) {
  if (!state || !state->work) return nullptr;
  return static_cast<DescriptionNode *>(const_cast<void *>(
      HashFind(&state->work->variants, VariantKey(keywordId, variant), [keywordId, variant](const void *v) {
        const DescriptionNode *node = static_cast<const DescriptionNode *>(v);
        return node->keywordId == keywordId && node->variant == variant;
      })));
}

int RulAppendNode(DescriptionCompiler *state, DescriptionNode *node) {
  DescriptionCompilerWork *work = state->work;
  // Only the first node of each keyword id, and of each (id, variant) pair, is indexed, so
  // look-ups return the earliest. Every node still joins the list: with A (id 5, variant 0) and
  // then B (id 5, variant 1), nodes maps 5 to A, and variants holds both.
  if (!RulFindCompilerNode(state, node->keywordId) && !HashInsert(&work->nodes, NodeKey(node->keywordId), node))
    return RulOutOfMemory(state);
  if (!RulFindCompilerNodeVariant(state, node->keywordId, node->variant) &&
      !HashInsert(&work->variants, VariantKey(node->keywordId, node->variant), node))
    return RulOutOfMemory(state);
  // next is cleared before linking. The lastNode tail keeps appending in constant time, and the
  // first node becomes the header's nodeList.
  node->next = nullptr;
  if (state->lastNode) {
    state->lastNode->next = node;
  } else {
    state->header->nodeList = node;
  }
  state->lastNode = node;
  return 1;
}

DescriptionChoice *RulFindChoice(DescriptionCompiler *state, DescriptionChoice *head, uint16_t optionId,
                                 uint32_t *index) {
  // A null head is an empty list, which has no choices.
  if (!head) return nullptr;
  const ChoiceSlot *slot = static_cast<const ChoiceSlot *>(
      HashFind(&state->work->choices, ChoiceKey(head, optionId), [head, optionId](const void *v) {
        const ChoiceSlot *s = static_cast<const ChoiceSlot *>(v);
        return s->head == head && s->optionId == optionId;
      }));
  if (!slot) return nullptr;
  if (index) *index = slot->index;
  return slot->choice;
}

uint32_t RulCountChoices(DescriptionCompiler *state, DescriptionChoice *head) {
  // Reads the length kept in the list's ChoiceListInfo; 0 for a null head or one never indexed.
  const ChoiceListInfo *info = head ? FindList(state->work, head) : nullptr;
  return info ? info->count : 0;
}

DescriptionChoice *RulAppendChoice(DescriptionCompiler *state, DescriptionNode *node, uint16_t optionId,
                                   char *command, bool *duplicate) {
  DescriptionCompilerWork *work = state->work;
  *duplicate = false;
  const uint32_t size = RulChoiceSize(RulNodeValueShape(node->kind));
  DescriptionChoice *head = static_cast<DescriptionChoice *>(node->values);
  ChoiceListInfo *info = nullptr;
  // A shape with no choice size has no choice list: the result is null and duplicate stays false.
  if (size == 0) return nullptr;
  if (head) {
    // The duplicate check comes before any allocation, so a repeated option id costs no arena
    // memory.
    if (RulFindChoice(state, head, optionId, nullptr)) {
      *duplicate = true;
      return nullptr;
    }
    // Every list is made here, so its head is always indexed.
    info = FindList(work, head);
    if (!info) return nullptr;
  }
  DescriptionChoice *choice = static_cast<DescriptionChoice *>(RulArenaAlloc(state, size));
  ChoiceSlot *slot = RulArenaNew<ChoiceSlot>(state);
  if (!choice || !slot) return nullptr;
  choice->optionId = optionId;
  choice->command = command;
  // The first choice creates the list record, is indexed by its own address, and becomes both head
  // and node->values; later choices are linked after the tail.
  if (!info) {
    info = RulArenaNew<ChoiceListInfo>(state);
    if (!info) return nullptr;
    info->head = choice;
    if (!HashInsert(&work->lists, ListKey(choice), info)) {
      RulOutOfMemory(state);
      return nullptr;
    }
    head = choice;
    node->values = choice;
  } else {
    info->tail->next = choice;
  }
  info->tail = choice;
  *slot = ChoiceSlot{head, choice, info->count, optionId};
  if (!HashInsert(&work->choices, ChoiceKey(head, optionId), slot)) {
    RulOutOfMemory(state);
    return nullptr;
  }
  // The counts grow only after every insert has succeeded.
  ++info->count;
  ++work->choiceCount;
  return choice;
}

int RulAppendPageArea(DescriptionCompiler *state, DescriptionChoice *choice, PageAreaRecord *area) {
  DescriptionCompilerWork *work = state->work;
  // areaTails maps a choice to its last page area, so appending does not walk the list.
  PageAreaTail *tail = static_cast<PageAreaTail *>(const_cast<void *>(HashFind(
      &work->areaTails, AreaKey(choice), [choice](const void *v) { return static_cast<const PageAreaTail *>(v)->choice == choice; })));
  if (tail) {
    tail->tail->next = area;
    tail->tail = area;
    return 1;
  }
  tail = RulArenaNew<PageAreaTail>(state);
  // RulArenaAlloc has already marked the compilation failed, so this returns plain 0.
  if (!tail) return 0;
  *tail = PageAreaTail{choice, area};
  if (!HashInsert(&work->areaTails, AreaKey(choice), tail)) return RulOutOfMemory(state);
  // The first area of a choice becomes its pageAreas list.
  AsPageChoice(choice)->pageAreas = area;
  return 1;
}

BooleanTexts *RulNodeBoolean(DescriptionCompiler *state, DescriptionNode *node) {
  // The value record is made on the first call; later calls return the same record. The cast
  // assumes the caller picks the function that matches the node's kind. If the allocation fails,
  // values stays null, so a later call tries again.
  if (!node->values) node->values = RulArenaNew<BooleanTexts>(state);
  return static_cast<BooleanTexts *>(node->values);
}

NumericRange *RulNodeNumeric(DescriptionCompiler *state, DescriptionNode *node) {
  if (!node->values) node->values = RulArenaNew<NumericRange>(state);
  return static_cast<NumericRange *>(node->values);
}

StringLimits *RulNodeString(DescriptionCompiler *state, DescriptionNode *node) {
  if (!node->values) node->values = RulArenaNew<StringLimits>(state);
  return static_cast<StringLimits *>(node->values);
}

const char *RulKindName(uint16_t kind) {
  // Switches on the base kind: 0 reads "no type", and any value not listed reads "combined types".
  switch (RulBaseKind(kind)) {
    case kKindPickOne:
      return "PickOne";
    case kKindPickMany:
      return "PickMany";
    case kKindBoolean:
      return "Boolean";
    case kKindNumeric:
      return "Numeric";
    case kKindString:
      return "String";
    case kKindPickPage:
      return "PickPage";
    case kKindPickSlot:
      return "PickSlot";
    case kKindFontTbl:
      return "FontTbl";
    case 0:
      return "no type";
    default:
      return "combined types";
  }
}
