// Reply-line handlers and the keyword tables they read values with.
#include "reply_handlers.hpp"

#include <algorithm>
#include <cstring>

#include "blocks.hpp"
#include "info_record.hpp"
#include "keywords.hpp"
#include "plat/errors.h"

namespace {

// Keyword table for PatTrayPaperSize: the INQUIRE answer word is looked up here and its number is
// stored in the tray's wPaperSize; the {nullptr, 0} row ends the table.
constexpr PatKeyword kPaperSizes[] = {
    {"A3", 5},          {"A4SRT", 9},       {"A4LONG", 8},      {"A5SRT", 13},        {"A5LONG", 12},
    {"A6", 17},         {"JISB4", 7},       {"JISB5SRT", 11},   {"JISB5LONG", 10},    {"JISB6", 15},
    {"LEDGER", 58},     {"LEGAL", 21},      {"LETTERSRT", 23},  {"LETTERLONG", 22},   {"HALFLETTERS", 27},
    {"JPOST", 34},      {"JPOSTDSRT", 70},  {"JPOSTDLONG", 71}, {"CUSTOM", 2},        {nullptr, 0},
};

// Levels as percent of full, each fifth worth 20: "3/5" gives 60, "END" 0, "FULL" 100; stored in
// wLevel.
constexpr PatKeyword kPaperLevels[] = {
    {"END", 0}, {"1/5", 20}, {"2/5", 40}, {"3/5", 60}, {"4/5", 80}, {"FULL", 100}, {nullptr, 0},
};

// Media names for PatTrayMedia; the rows are not in value order, and each number is cut to
// uint16_t when stored in wMedia.
constexpr PatKeyword kMedia[] = {
    {"PLAIN", 1},         {"RECYCLED", 2},
    {"SPECIAL", 5},       {"THICK", 6},
    {"THICK2", 17},       {"THIN", 20},
    {"TABSTOCK", 8},      {"TRANSPARENCY", 3},
    {"COLOR", 9},         {"LETTERHEAD", 10},
    {"PREPRINTED", 11},   {"PREPUNCHED", 12},
    {"LABELS", 13},       {"BOND", 14},
    {"CARDSTOCK", 15},    {"THICKDUPLEXBACKSIDE", 19},
    {"PLAINDUPLEXBACKSIDE", 18}, {"USED", 35},
    {"USERCOLOR1", 22},   {"USERCOLOR2", 23},
    {"JPOST", 24},        {"JPOSTDUPLEXBACKSIDE", 25},
    {"YELLOW", 26},       {"GREEN", 27},
    {"BLUE", 28},         {"PURPLE", 29},
    {"IVORY", 30},        {"ORANGE", 31},
    {"PINK", 32},         {"RED", 33},
    {"GRAY", 34},         {"TRANSLUCENT", 4},
    {"GLOSSY", 21},       {"FILM", 7},
    {"ENVELOPE", 36},     {"INKJETJPOST", 37},
    {"HGPLAIN", 38},      {"THICK3", 39},
    {"SPECIAL2", 40},     {"SPECIAL3", 41},
    {"MIDDLETHICK", 42},  {"COATED", 43},
    {"THICKDUPLEXBACKSIDE2", 44}, {"THICKDUPLEXBACKSIDE3", 45},
    {nullptr, 0},
};

// Firmware's item number lies outside the emulation numbers, so PatVersions stores its value as
// pSYSVersion and makes no emulation node for it.
constexpr int32_t kFirmware = -1;
constexpr PatKeyword kVersionItems[] = {
    {"FIRMWARE", kFirmware}, {"ZPDL", 1}, {"MELV", 15}, {"POSTSCRIPT", 2}, {"Z55", 7},
    {"Z16", 4},              {"Z98", 3},  {"PCL", 18},  {"PCLXL", 17},     {nullptr, 0},
};
// The item numbers whose versions also go into record strings: ZPDL (1) into pMainProgVersion,
// POSTSCRIPT (2) into pZPSVersion.
constexpr int32_t kMainProgram = 1;
constexpr int32_t kPostScript = 2;

// Value tables of PatEmulUniqInformation (MEMORYUSAGE, IMAGEROTATION) and of PatBinState.
constexpr PatKeyword kMemoryUsage[] = {{"USER", 2}, {"PAGE", 1}, {nullptr, 0}};
constexpr PatKeyword kImageRotation[] = {{"POSSIBLE", 1}, {"IMPOSSIBLE", 2}, {nullptr, 0}};
constexpr PatKeyword kBinStates[] = {{"READY", 0}, {"PAPEREXIST", 1}, {"FULL", 2}, {nullptr, 0}};

// A PUNCH count above this ends PatPunchUnits with ERROR_INVALID_PARAMETER before any item is
// read.
constexpr int32_t kMaxPunchUnits = 5;
// The id of the single emulation-unique node; it equals MELV's number in kVersionItems.
constexpr uint16_t kMelvEmulation = 15;
// Written to dwOutBin when PatClearBins empties the bin list.
constexpr uint32_t kNoBin = 255;

// A token of the dispatch's size.
struct Token {
  // Sized by kPatReplyToken: 32 characters and the terminator; PatNextToken is given this size.
  char text[kPatReplyToken];
  int kind;
};

// The next token when it is of `kind`; false (the handler ends) otherwise.
bool read_kind(PatTokenizer &tokenizer, Token &token, int kind) {
  // The token is taken from the tokenizer even when its kind differs, so a mismatching token is
  // not seen again by the caller.
  return PatNextToken(tokenizer, token.text, sizeof token.text, token.kind) == 0 && token.kind == kind;
}

// Whether a token closes the block a handler reads on in.
bool ends_block(int kind) {
  return kind == kPatTokenFormFeed || kind == kPatTokenEnd || kind == kPatTokenPjl;
}

// The whole token text is read as a decimal number.
int32_t number_of(const Token &token) { return PatReadDecimal(token.text, std::strlen(token.text)); }

// Reuses the node with this id when the list has one; otherwise allocates a node of Node's size,
// sets its id and appends it. Null only when allocation fails.
template <typename Node>
Node *find_or_add(PrnInfoEx *record, PatInfoList which, uint16_t id) {
  PatListHandle list{};
  PatGetInfoList(record, which, list);
  if (PatNode *found = PatListFind(list, id)) return reinterpret_cast<Node *>(found);
  PatNode *node = PatAlloc(sizeof(Node));
  if (node == nullptr) return nullptr;
  node->wId = id;
  PatListAppend(list, node);
  return reinterpret_cast<Node *>(node);
}

// Always allocates a new node, so a repeated id gives a second node with that id.
template <typename Node>
Node *add(PrnInfoEx *record, PatInfoList which, uint16_t id) {
  PatNode *node = PatAlloc(sizeof(Node));
  if (node == nullptr) return nullptr;
  node->wId = id;
  PatAddToInfoList(record, which, node);
  return reinterpret_cast<Node *>(node);
}

// An INQUIRE answer: the tray's node, then the line end and the answer word.
PatTrayNode *tray_answer(PatTokenizer &tokenizer, PrnInfoEx *record, uint32_t tray_id, Token &answer, int &error) {
  // The tray node is created before the answer is read, so it stays in the list even when the
  // answer is missing.
  auto *tray = find_or_add<PatTrayNode>(record, PatInfoList::kTrayInfo, static_cast<uint16_t>(tray_id));
  // Error is 0 unless allocation failed, so a null result with error 0 means the expected tokens
  // did not follow.
  error = tray == nullptr ? ERROR_NOT_ENOUGH_MEMORY : 0;
  if (tray == nullptr) return nullptr;
  Token line_end{};
  // An answer is a line end followed by a line-name token that carries the answer word.
  if (!read_kind(tokenizer, line_end, kPatTokenLineEnd) || !read_kind(tokenizer, answer, kPatTokenLineName))
    return nullptr;
  return tray;
}

// An INQUIRE answer looked up in a keyword table into one of the tray's
// codes.
int tray_code(PatTokenizer &tokenizer, PrnInfoEx *record, uint32_t tray_id, const PatKeyword *table,
              uint16_t PatTrayNode::*code) {
  Token answer{};
  int error = 0;
  PatTrayNode *tray = tray_answer(tokenizer, record, tray_id, answer, error);
  if (tray != nullptr) tray->*code = static_cast<uint16_t>(PatLookupKeyword(answer.text, table));
  return error;
}

// Copies at most size - 1 bytes and always terminates; size must be at least 1. With size 16, a
// 20-byte text keeps its first 15 bytes.
void copy_cut(char *out, size_t size, const char *text) {
  const size_t length = std::min(std::strlen(text), size - 1);
  std::memcpy(out, text, length);
  out[length] = '\0';
}

}  // namespace

// Only creates the tray node; the tokenizer is not read.
int PatTrayPresent(PatTokenizer &, PrnInfoEx *record, uint32_t tray_id) {
  return find_or_add<PatTrayNode>(record, PatInfoList::kTrayInfo, static_cast<uint16_t>(tray_id)) != nullptr
             ? 0
             : ERROR_NOT_ENOUGH_MEMORY;
}

int PatTrayLock(PatTokenizer &tokenizer, PrnInfoEx *record, uint32_t tray_id) {
  Token answer{};
  int error = 0;
  PatTrayNode *tray = tray_answer(tokenizer, record, tray_id, answer, error);
  if (tray == nullptr) return error;
  // Bit 0 of dwStatus is set for LOCKED and cleared for any other answer; the other bits are kept.
  if (std::strcmp(answer.text, "LOCKED") == 0)
    tray->dwStatus |= 1u;
  else
    tray->dwStatus &= ~1u;
  return 0;
}

int PatTrayPaperSize(PatTokenizer &tokenizer, PrnInfoEx *record, uint32_t tray_id) {
  return tray_code(tokenizer, record, tray_id, kPaperSizes, &PatTrayNode::wPaperSize);
}

int PatTrayLevel(PatTokenizer &tokenizer, PrnInfoEx *record, uint32_t tray_id) {
  return tray_code(tokenizer, record, tray_id, kPaperLevels, &PatTrayNode::wLevel);
}

int PatTrayMedia(PatTokenizer &tokenizer, PrnInfoEx *record, uint32_t tray_id) {
  return tray_code(tokenizer, record, tray_id, kMedia, &PatTrayNode::wMedia);
}

int PatBinState(PatTokenizer &tokenizer, PrnInfoEx *record, uint32_t bin_id) {
  // The bin node is added before its state is read, so a missing state still leaves a node.
  auto *bin = add<PatBinNode>(record, PatInfoList::kOutBinInfo, static_cast<uint16_t>(bin_id));
  if (bin == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
  Token state{};
  if (read_kind(tokenizer, state, kPatTokenLineValue))
    bin->wState = static_cast<uint16_t>(PatLookupKeyword(state.text, kBinStates));
  return 0;
}

int PatOptionPresent(PatTokenizer &, PrnInfoEx *record, uint32_t option_id) {
  return add<PatOptionNode>(record, PatInfoList::kDeviceInfo, static_cast<uint16_t>(option_id)) != nullptr
             ? 0
             : ERROR_NOT_ENOUGH_MEMORY;
}

int PatClearOptions(PatTokenizer &, PrnInfoEx *record, uint32_t) {
  PatClearInfoList(record, PatInfoList::kDeviceInfo);
  return 0;
}

int PatClearBins(PatTokenizer &, PrnInfoEx *record, uint32_t) {
  PatClearInfoList(record, PatInfoList::kOutBinInfo);
  // The selected bin is reset together with the list it pointed into.
  record->dwOutBin = kNoBin;
  return 0;
}

int PatTrayCount(PatTokenizer &tokenizer, PrnInfoEx *record, uint32_t) {
  Token count{};
  if (!read_kind(tokenizer, count, kPatTokenCount)) return 0;
  // The count is compared as unsigned: when it differs from the trays already held (3 reported, 4
  // held) the whole tray list is emptied, and a negative count always differs.
  if (static_cast<uint32_t>(number_of(count)) != record->cTrayInfo) PatClearInfoList(record, PatInfoList::kTrayInfo);
  return 0;
}

int PatMemory(PatTokenizer &tokenizer, PrnInfoEx *record, uint32_t) {
  Token value{};
  if (read_kind(tokenizer, value, kPatTokenLineValue))
    record->dwMemoryKB = static_cast<uint32_t>(number_of(value)) / 1024;
  return 0;
}

// The items of a VERSION list, until its count is read or the block ends
// (a list shorter than its count never takes the next block's items).
int PatVersions(PatTokenizer &tokenizer, PrnInfoEx *record, uint32_t) {
  // The list is emptied first, so even a missing count leaves no earlier emulations.
  PatClearInfoList(record, PatInfoList::kLoadedEmul);
  Token count{};
  if (!read_kind(tokenizer, count, kPatTokenCount)) return 0;
  const int32_t wanted = number_of(count);
  // Only item tokens count toward the wanted number; tokens of other kinds are skipped.
  for (int32_t read = 0; read < wanted;) {
    Token item{};
    // A tokenizer failure or a block end stops the list early and keeps what was added.
    if (PatNextToken(tokenizer, item.text, sizeof item.text, item.kind) != 0 || ends_block(item.kind)) return 0;
    if (item.kind != kPatTokenItem) continue;
    ++read;
    Token value{};
    if (!read_kind(tokenizer, value, kPatTokenItemValue)) return 0;
    const int32_t number = PatLookupKeyword(item.text, kVersionItems);
    if (number == kFirmware) {
      if (!PatSetInfoString(record, "pSYSVersion", value.text)) return ERROR_NOT_ENOUGH_MEMORY;
      continue;
    }
    // The node's id is the item's keyword number: a ZPDL item makes node 1.
    auto *emulation = add<PatEmulationNode>(record, PatInfoList::kLoadedEmul, static_cast<uint16_t>(number));
    if (emulation == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
    copy_cut(emulation->szVersion, sizeof emulation->szVersion, value.text);
    if (number == kMainProgram && !PatSetInfoString(record, "pMainProgVersion", value.text))
      return ERROR_NOT_ENOUGH_MEMORY;
    if (number == kPostScript && !PatSetInfoString(record, "pZPSVersion", value.text))
      return ERROR_NOT_ENOUGH_MEMORY;
  }
  return 0;
}

// This build knows no punch units: the items are read over, nothing added.
int PatPunchUnits(PatTokenizer &tokenizer, PrnInfoEx *, uint32_t) {
  Token count{};
  if (!read_kind(tokenizer, count, kPatTokenCount)) return 0;
  const int32_t wanted = number_of(count);
  // A count of 0 or below reads nothing.
  if (wanted > kMaxPunchUnits) return ERROR_INVALID_PARAMETER;
  for (int32_t read = 0; read < wanted;) {
    Token item{};
    if (PatNextToken(tokenizer, item.text, sizeof item.text, item.kind) != 0 || ends_block(item.kind)) return 0;
    if (item.kind == kPatTokenItem) ++read;
  }
  return 0;
}

int PatEmulUniqInformation(PatTokenizer &tokenizer, PrnInfoEx *record, uint32_t) {
  // One node per record: a second EMULUNIQ block updates the same node.
  auto *info = find_or_add<PatEmulUniqNode>(record, PatInfoList::kEmulUniqInfo, kMelvEmulation);
  if (info == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
  // Runs until a tokenizer failure or a block end; each line is a name token followed by a value
  // token.
  for (;;) {
    Token name{};
    if (PatNextToken(tokenizer, name.text, sizeof name.text, name.kind) != 0 || ends_block(name.kind)) return 0;
    if (name.kind != kPatTokenLineName) continue;
    Token value{};
    if (PatNextToken(tokenizer, value.text, sizeof value.text, value.kind) != 0 || ends_block(value.kind)) return 0;
    // A name followed by a token that is not a value is dropped with that token, and reading
    // resumes at the next token.
    if (value.kind != kPatTokenLineValue) continue;
    // Names other than these three are read over.
    if (std::strcmp(name.text, "MEMORYUSAGE") == 0)
      info->dwMemoryUsage = static_cast<uint32_t>(PatLookupKeyword(value.text, kMemoryUsage));
    else if (std::strcmp(name.text, "OTHER") == 0)
      copy_cut(info->szOther, sizeof info->szOther, value.text);
    else if (std::strcmp(name.text, "IMAGEROTATION") == 0)
      info->dwImageRotation = static_cast<uint32_t>(PatLookupKeyword(value.text, kImageRotation));
  }
}
