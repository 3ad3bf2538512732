// The compiler's driver: the keyword table, handing each statement to its
// handler, the state's life, the FileVersion pre-read and the summary.
#include "core/description/compiler.hpp"
#include "core/description/data_file.hpp"
#include "core/description/image_checksum.hpp"

#include <cstring>

#include "compiler_work.hpp"
#include "core/conversions.hpp"
#include "core/model_database.hpp"

namespace {

// A row without a handler would be a keyword this build reads but does not
// compile; its statements are skipped and the diagnostics say so.
const KeywordRow kKeywords[] = {
    {"FileVersion", RulHandleFileVersion},
    {"OpenUI", RulHandleOpenUI},
    {"CloseUI", RulHandleCloseUI},
    {"NumericValue", RulHandleNumericValue},
    {"StringValue", RulHandleStringValue},
    {"PageValue", RulHandlePageValue},
    {"PageMMValue", RulHandlePageMMValue},
    {"SlotPaper", RulHandleSlotPaper},
    {"OptionCommand", RulHandleOptionCommand},
    {"CommandGroup", RulHandleCommandGroup},
    {"DeviceFonts", RulHandleDeviceFonts},
    {"FontCartridge", RulHandleFontCartridge},
    {"TTFS", RulHandleTtfs},
    {"CommandString", RulHandleCommandString},
    {"Judge", RulHandleJudge},
    {"Item", RulHandleItem},
    {"Action", RulHandleAction},
    {"Transact", RulHandleTransact},
    {"AlertAction", RulHandleAlertAction},
    {"Alert", RulHandleAlert},
    {"Exclusive", RulHandleExclusive},
    {"UIResDLLName", RulHandleUiResDllName},
    {"ExcDepDLLName", RulHandleExcDepDllName},
};
// The row count is taken from the array size, so adding or removing a row changes it. The
// static_assert below then fails until its number is updated as well.
constexpr int kKeywordCount = static_cast<int>(sizeof kKeywords / sizeof kKeywords[0]);
static_assert(kKeywordCount == 23);

// The prefix of a statement that sets the open block's default. With block X open, the keyword
// "DefaultX" goes to RulHandleDefaultLine.
constexpr char kDefaultPrefix[] = "Default";
// sizeof counts the terminating null, so subtracting one gives 7, the length of "Default".
constexpr size_t kDefaultPrefixLength = sizeof kDefaultPrefix - 1;

// The row of a keyword: the cached row first, then the table from the top.
const KeywordRow *FindKeywordRow(DescriptionCompiler *state, const char *keyword) {
  // keywordCache holds a row index plus one, with 0 meaning no cached row. A run of statements
  // with the same keyword is matched with a single string comparison.
  if (state->keywordCache > 0 && std::strcmp(kKeywords[state->keywordCache - 1].keyword, keyword) == 0)
    return &kKeywords[state->keywordCache - 1];
  // A linear search from the top. A hit is cached so the next identical keyword skips the search.
  for (int i = 0; i < kKeywordCount; ++i) {
    if (std::strcmp(kKeywords[i].keyword, keyword) == 0) {
      state->keywordCache = i + 1;
      return &kKeywords[i];
    }
  }
  // A miss clears the cache, so the next lookup starts from the table.
  state->keywordCache = 0;
  return nullptr;
}

// Routes one statement. A keyword equal to the open block's keyword is a choice line, "Default"
// followed by that keyword is its default line, and anything else goes through the keyword table.
void HandleStatement(DescriptionCompiler *state, DescriptionStatement *statement) {
  DescriptionCompilerWork *work = state->work;
  // Reset per statement, so the check at the end can tell whether this statement's handler
  // reported anything itself.
  work->problems = 0;
  const char *keyword = statement->keyword.text;
  int handled = 0;
  // Checked before the table, so while a block is open its keyword takes precedence over a table
  // row of the same name.
  if (state->openKeyword && std::strcmp(keyword, state->openKeyword) == 0) {
    // knownStatements counts every recognised keyword, even when its handler then fails or the row
    // has no handler. Unknown keywords are not counted.
    ++work->knownStatements;
    handled = RulHandleChoiceLine(state, statement);
  } else if (state->openKeyword && std::strncmp(keyword, kDefaultPrefix, kDefaultPrefixLength) == 0 &&
             std::strcmp(keyword + kDefaultPrefixLength, state->openKeyword) == 0) {
    ++work->knownStatements;
    handled = RulHandleDefaultLine(state, statement);
  } else {
    const KeywordRow *row = FindKeywordRow(state, keyword);
    if (!row) {
      RulReport(state, kProblemUnknownKeyword, "unknown keyword '%.80s'; statement skipped", keyword);
      return;
    }
    ++work->knownStatements;
    if (!row->handler) {
      RulReport(state, kProblemNotCompiled, "'%s' statements are not compiled yet; statement skipped", row->keyword);
      return;
    }
    handled = row->handler(state, statement);
  }
  // No statement is skipped without a word to the diagnostics.
  if (!handled && work->problems == 0 && !work->outOfMemory)
    RulReport(state, kProblemSkipped, "'%.80s' statement skipped", keyword);
}

// Allocates the state, header and work separately. If any of them, or the work's statement buffer,
// fails, RulFreeDescriptionCompiler releases whichever parts exist and null is returned.
DescriptionCompiler *NewState(const DescriptionDiagnostics *diagnostics) {
  DescriptionCompiler *state = static_cast<DescriptionCompiler *>(CfgAlloc(sizeof(DescriptionCompiler)));
  if (!state) return nullptr;
  state->header = static_cast<CompiledDescription *>(CfgAlloc(sizeof(CompiledDescription)));
  state->work = static_cast<DescriptionCompilerWork *>(CfgAlloc(sizeof(DescriptionCompilerWork)));
  if (!state->header || !state->work || !RulCreateStatement(&state->work->statement)) {
    RulFreeDescriptionCompiler(state);
    return nullptr;
  }
  // Kept by pointer only; the caller's diagnostics object is not copied.
  state->work->diagnostics = diagnostics;
  return state;
}

// Reads and handles every statement. The state, or null (and freed) when
// memory failed.
DescriptionCompiler *Compile(DescriptionSource *source, const DescriptionDiagnostics *diagnostics) {
  DescriptionCompiler *state = NewState(diagnostics);
  if (!state) return nullptr;
  DescriptionCompilerWork *work = state->work;
  int result;
  // Reading goes on while statements or malformed statements come. Any other result ends the loop,
  // and only kReadEnd counts as success below.
  while ((result = RulReadStatement(&work->statement, source)) == kReadStatement ||
         result == kReadMalformed) {
    // A malformed statement is reported at its problem line, and reading continues with the next
    // one.
    if (result == kReadMalformed) {
      work->line = source->problemLine;
      RulReport(state, kProblemMalformed, "malformed statement: %s", source->problem);
      continue;
    }
    work->line = source->statementLine;
    HandleStatement(state, &work->statement);
    // Running out of memory stops at once. result is then still kReadStatement, so the state is
    // freed below.
    if (work->outOfMemory) break;
  }
  // A source that ends inside a statement is only reported; compilation still succeeds.
  if (result == kReadEnd && source->endedInStatement) {
    work->line = source->problemLine;
    RulReport(state, kProblemDroppedAtEnd, "%s", source->problem);
  }
  if (result == kReadEnd && !work->outOfMemory && state->openKeyword) {
    // A block never closed is closed as CloseUI would, so that its current
    // choice is an index like every other.
    RulReport(state, kProblemSkipped, "the block of *%.80s is never closed", state->openKeyword);
    // The unclosed block is closed before RulCheckPendingReferences runs.
    RulCloseOpenBlock(state);
  }
  if (result == kReadEnd && !work->outOfMemory) RulCheckPendingReferences(state);
  // Any result other than a clean end, or any memory failure, discards the whole state and returns
  // null.
  if (result != kReadEnd || work->outOfMemory) {
    RulFreeDescriptionCompiler(state);
    return nullptr;
  }
  return state;
}

}  // namespace

// count is optional. The returned table is static, so the pointer stays valid for the program's
// life.
const KeywordRow *RulKeywordTable(int *count) {
  if (count) *count = kKeywordCount;
  return kKeywords;
}

DescriptionCompiler *RulParseDescription(const char16_t *path) { return RulParseDescriptionEx(path, nullptr); }

DescriptionCompiler *RulParseDescriptionEx(const char16_t *path, const DescriptionDiagnostics *diagnostics) {
  DescriptionSource source;
  // A path that cannot be opened yields null without reaching the diagnostics at all.
  if (!RulOpenSource(&source, path)) return nullptr;
  DescriptionCompiler *state = Compile(&source, diagnostics);
  // The hash covers the whole mapped source. It is computed only after a successful compile and
  // before the source is closed.
  if (state) state->sourceHash = RulDescriptionHash(source.view, source.size);
  RulCloseSource(&source);
  return state;
}

// The same as RulParseDescriptionEx over caller-owned bytes. There is no open step that can fail,
// so null comes only from Compile.
DescriptionCompiler *RulParseDescriptionBytes(const void *bytes, size_t size, const DescriptionDiagnostics *diagnostics) {
  DescriptionSource source;
  RulOpenSourceBytes(&source, bytes, size);
  DescriptionCompiler *state = Compile(&source, diagnostics);
  if (state) state->sourceHash = RulDescriptionHash(bytes, size);
  RulCloseSource(&source);
  return state;
}

// Accepts null. Frees the statement, every hash index, the cell array and the arena chunks, then
// the work, header and state. Anything allocated from the arena dies with its chunk.
void RulFreeDescriptionCompiler(DescriptionCompiler *state) {
  if (!state) return;
  if (DescriptionCompilerWork *work = state->work) {
    RulFreeStatement(&work->statement);
    HashIndex *indexes[] = {&work->names, &work->values, &work->nodes, &work->variants,
                            &work->lists, &work->choices, &work->areaTails, &work->judges};
    for (HashIndex *index : indexes) HashFree(index);
    for (HashIndex &names : work->ruleNames) HashFree(&names);
    for (HashIndex &numbers : work->ruleNumbers) HashFree(&numbers);
    HashFree(&work->commandStringNumbers);
    CfgFree(work->cells);
    // next is read before each chunk is freed, because the link lives inside the chunk's own
    // memory.
    for (ArenaChunk *chunk = work->chunks; chunk;) {
      ArenaChunk *next = chunk->next;
      CfgFree(chunk);
      chunk = next;
    }
    CfgFree(work);
  }
  CfgFree(state->header);
  CfgFree(state);
}

namespace {

// The first FileVersion statement of a source, converted as the compiler
// converts it.
void ReadVersion(DescriptionSource *source, char16_t *version) {
  // A local statement buffer, independent of any compiler state.
  DescriptionStatement statement;
  if (!RulCreateStatement(&statement)) return;
  int result;
  // Malformed statements are skipped silently; the scan stops at the first FileVersion statement
  // or at the end. Without a FileVersion, version is left untouched.
  while ((result = RulReadStatement(&statement, source)) == kReadStatement || result == kReadMalformed) {
    if (result == kReadStatement && std::strcmp(statement.keyword.text, "FileVersion") == 0) {
      RulAnsiToWide(version, statement.value.text, 15);
      break;
    }
  }
  RulFreeStatement(&statement);
}

}  // namespace

// Returns 1 in every case, including a null version or a path that cannot be opened. A caller can
// only tell whether anything was read by looking at version.
int RulReadFileVersion(const char16_t *path, char16_t *version) {
  DescriptionSource source;
  if (!version || !RulOpenSource(&source, path)) return 1;
  ReadVersion(&source, version);
  RulCloseSource(&source);
  return 1;
}

// Maps an already open handle instead of a path. It also returns 1 whether or not the mapping
// succeeded.
int RulReadOpenFileVersion(HANDLE file, char16_t *version) {
  const void *view = nullptr;
  DWORD size = 0;
  if (!version || !RulMapOpenFile(file, &view, &size)) return 1;
  DescriptionSource source;
  RulOpenSourceBytes(&source, view, size);
  ReadVersion(&source, version);
  RulUnmapFile(view);
  return 1;
}

// The summary is zeroed first, so a null state gives all-zero counts. Rules add each rule list's
// count plus one per Exclusive record. commandGroups counts the non-null group slots, from 0 to 5,
// so a group stored as null because it held no element is not counted.
void RulSummarizeDescription(const DescriptionCompiler *state, DescriptionSummary *summary) {
  *summary = DescriptionSummary{};
  if (!state) return;
  for (const DescriptionNode *node = state->header->nodeList; node; node = node->next) ++summary->nodes;
  summary->choices = state->work->choiceCount;
  for (const RuleList &list : state->rules) summary->rules += list.count;
  for (const ExclusiveRecord *record = state->exclusives; record; record = record->next) ++summary->rules;
  const CommandBlock *groups[] = {state->header->jobStart, state->header->jobEnd, state->header->docReset,
                                  state->header->pageStart, state->header->pageEnd};
  for (const CommandBlock *group : groups)
    if (group) ++summary->commandGroups;
  summary->knownStatements = state->work->knownStatements;
  summary->fileVersion = state->work->fileVersionSeen;
}
