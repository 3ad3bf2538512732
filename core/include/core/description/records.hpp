// Records of the compiled description: the image header, UI nodes and their
// value data, rule entries, command groups and font entries, in the binding
// layout of the image (and so of the cache file).
//
// One set of types serves the compiler's output and a fixed-up image alike:
// every PLAIN link is a typed pointer, every TAGGED link a RuleLink word.
// While compiling, PLAIN links are addresses of the compiler's own records and
// a RuleLink holds a reference (class | number, or 0) until the image builder
// resolves it; in the stored image both kinds hold offsets (TAGGED: offset x
// 16 + 1); after the fix-up both are addresses again.
//
// The image builder starts every record on an 8-byte boundary (paper ids and
// condition cells are padded to 8, as texts are), and the check refuses a
// cache file that places one off its own alignment. The records stay packed
// to 2-byte alignment all the same, so the compiler's and the check's byte
// buffers may hold them: their fields are read with loads that are safe at
// any even address.
#pragma once

#include <cstddef>
#include <cstdint>

// A TAGGED link (see above).
using RuleLink = uint64_t;

// The record a resolved RuleLink points at, after the fix-up or, for links
// the compiler chains itself, while compiling.
template <typename T>
T *RulLinkTarget(RuleLink link) {
  return reinterpret_cast<T *>(static_cast<uintptr_t>(link));
}
template <typename T>
RuleLink RulLinkOf(const T *record) {
  return static_cast<RuleLink>(reinterpret_cast<uintptr_t>(record));
}

#pragma pack(push, 2)

// One cell of a condition in postfix form.
struct RpnCell {
  uint16_t kind;     // kRpnItem, kRpnLiteral or kRpnOperator
  uint16_t operand;  // item id, literal, or RpnOperator
};
enum RpnCellKind : uint16_t { kRpnItem = 1, kRpnLiteral = 2, kRpnOperator = 3 };
enum RpnOperator : uint16_t {
  kOpNone = 0,
  kOpEqual = 1,
  kOpNotEqual = 2,
  kOpAnd = 3,
  kOpOr = 4,
  kOpNot = 5,
  kOpGreater = 6,
  kOpLess = 7,
  kOpGreaterEqual = 8,
  kOpLessEqual = 9,
  kOpEnd = 10,
};

struct OptionCommandTexts {
  char *firstText;
  char *secondText;
};

struct BooleanTexts {
  uint64_t current;  // 1 True, 0 False
  char *trueCommand;
  char *falseCommand;
};

// Value data of a Numeric node. The scale words convert a setting to its
// value in command text (setting x multiplier / divisor); the other words
// are kept as read.
struct NumericRange {
  int16_t format;
  int16_t param1;
  int16_t param2;
  int16_t param3;
  uint16_t scaleMultiplier;
  uint16_t scaleDivisor;
  int32_t current;
  int32_t minimum;
  int32_t maximum;
};

// Value data of a String node.
struct StringLimits {
  uint16_t current;    // 0, or the option id of a Default line
  uint16_t maxLength;
  uint16_t charset;    // StringCharset
  uint16_t display;    // StringDisplay, 0 none
};
enum StringCharset : uint16_t {
  kCharsetMultiByte = 1,
  kCharsetAscii = 2,
  kCharsetNumeric = 4,
  kCharsetCapital = 8,
  kCharsetSmall = 16
};
enum StringDisplay : uint16_t { kDisplayPassword = 256, kDisplayShowCapital = 512, kDisplayShowSmall = 1024 };

// One PageValue statement of a PickPage choice.
struct PageAreaRecord {
  PageAreaRecord *next;
  uint16_t resolutionKey;       // compared with the option id of item 38
  uint16_t orientationKey;      // compared with the option id of item 7
  uint16_t conditionKeywordId;  // 0: no further condition
  uint16_t conditionValue;
  int32_t left;
  int32_t top;
  int32_t width;
  int32_t height;
  int32_t auxX;
  int32_t auxY;
};

// One choice of a list node: the 24-byte head every list kind has. PickPage,
// PickSlot and FontTbl choices are larger records that begin with it.
struct DescriptionChoice {
  DescriptionChoice *next;
  uint64_t optionId;  // low 16 bits used
  char *command;      // 8-bit command text, null = none
};
struct PageChoice {
  DescriptionChoice head;
  int32_t width;  // PageMMValue, tenths of a millimetre
  int32_t length;
  PageAreaRecord *pageAreas;
};
struct SlotChoice {
  DescriptionChoice head;
  uint32_t paperCount;
  uint32_t reserved;
  uint16_t *papers;  // paperCount option ids
};
struct FontChoice {
  DescriptionChoice head;
  uint32_t pairCount;
  uint32_t reserved;
  char **trueTypeNames;  // pairCount links
  char **deviceNames;
};

// The larger records of a choice, for a choice of the matching base kind.
inline PageChoice *AsPageChoice(DescriptionChoice *c) { return reinterpret_cast<PageChoice *>(c); }
inline SlotChoice *AsSlotChoice(DescriptionChoice *c) { return reinterpret_cast<SlotChoice *>(c); }
inline FontChoice *AsFontChoice(DescriptionChoice *c) { return reinterpret_cast<FontChoice *>(c); }

struct ExclusiveRecord;

// One OpenUI block, one numbered variant of it, or an Identity node.
struct DescriptionNode {
  DescriptionNode *next;
  OptionCommandTexts *optionCommand;
  ExclusiveRecord *exclusive;
  void *values;        // by the kind's value shape (RulNodeValueShape)
  uint16_t keywordId;  // name index of the node's keyword
  uint16_t variant;    // 0 the base node; Identity: the mirrored keyword id
  uint16_t itemId;     // 0 = none
  uint16_t kind;       // NodeKind word
  uint16_t current;    // list kinds: index of the current choice
  uint8_t reserved[6];
};

// NodeKind words: the type words of OpenUI. The two flags may be combined
// with a base kind.
enum NodeKind : uint16_t {
  kKindPickOne = 1,
  kKindPickMany = 2,
  kKindBoolean = 4,
  kKindNumeric = 8,
  kKindString = 16,
  kKindPickPage = 257,
  kKindPickSlot = 513,
  kKindFontTbl = 1025,
  kKindIdentity = 0x1000,
  kKindTypeUnknown = 0x2000,
};
inline constexpr uint16_t kKindFlags = kKindIdentity | kKindTypeUnknown;
constexpr uint16_t RulBaseKind(uint16_t kind) { return static_cast<uint16_t>(kind & ~kKindFlags); }

// Rule entries. Within one rule the entries follow each other by `next`.
struct ItemRuleEntry {
  RuleLink next;
  RuleLink judge1;
  RuleLink judge2;
  RuleLink judge3;
  uint16_t optionId;  // the choice the entry speaks of
  uint8_t reserved[6];
};
struct ActionEntry {
  RuleLink next;
  uint16_t targetId;    // an item id or a page id
  uint16_t targetKind;  // 0 item, 1 page
  uint32_t reserved;
  int32_t value;  // a number or an option id
  uint32_t reserved2;
};
struct TransactEntry {
  RuleLink next;
  RuleLink judge1;
  RuleLink action;  // first ActionEntry of an Action rule
};
struct AlertEntry {
  RuleLink next;
  RuleLink judge1;
  uint16_t messageId;  // name index of a constraint message
  uint16_t style;      // 0xFFFF: unknown word
  uint16_t buttons;
  uint16_t timing;
  RuleLink alertAction;  // first AlertActionEntry
};
struct AlertActionEntry {
  RuleLink next;
  uint16_t keywordId;
  uint8_t reserved[6];
  RuleLink transact;  // first TransactEntry
  uint16_t pageId;
  uint16_t controlId;
  uint32_t reserved2;
};
// The rules of one item keyword. In the image the records are adjacent.
struct ExclusiveRecord {
  ExclusiveRecord *next;
  RuleLink judge1;
  RuleLink judge2;
  RuleLink itemRule;
  RuleLink alert;
  RuleLink transact1;
  RuleLink transact2;
  RuleLink judge3;
  uint16_t keywordId;
  uint8_t reserved[6];
};

// Command groups. An element is a 16-byte head followed by its kind's fields.
struct CommandElement;
struct CommandBlock {
  RuleLink condition;  // Judge cells; compile time: the Judge number; 0 = none
  CommandElement *thenList;
  CommandElement *elseList;
};
enum CommandElementKind : uint64_t {
  kElementItemCommand = 1,
  kElementString = 2,
  kElementBlock = 3,
  kElementDeviceFonts = 4
};
struct CommandElement {
  CommandElement *next;
  uint64_t kind;  // CommandElementKind
};
struct ItemCommandElement {  // kind 1, 24 bytes
  CommandElement head;
  uint16_t keywordId;
  int16_t variant;
  uint32_t reserved;
};
struct StringCommandElement {  // kind 2, 32 bytes
  CommandElement head;
  uint64_t length;  // text length with its NUL; compile time: the CommandString number
  char *text;
};
struct BlockCommandElement {  // kind 3, 24 bytes
  CommandElement head;
  CommandBlock *block;
};

struct FontEntry {
  int32_t fontId;
  uint32_t reserved;
  char *name;
};

// The item ids that have a node slot in the header: 1-696, 10001-10434 and
// 697-1543, in that order of slots.
inline constexpr int kNodeSlotCount = 1977;

// The image header (15952 bytes at offset 0).
struct CompiledDescription {
  char16_t fileVersion[16];  // at most 14 characters and a NUL
  uint32_t imageSize;
  // One field, two roles. In a cache file: the checksum of the file
  // (image_checksum.hpp), checked and set back to 0 by the load. In a
  // stored image in memory 0; the fix-up stamps the image with a number no
  // other image of the process has had, so that what a context derives from
  // an image (its rule index) is never taken for another image's at the
  // same address.
  union {
    uint32_t checksum;
    uint32_t stamp;
  };
  DescriptionNode *nodeList;
  DescriptionNode *nodeSlots[kNodeSlotCount];
  char16_t *uiResDllName;
  char16_t *excDepDllName;
  CommandBlock *jobStart;
  CommandBlock *jobEnd;
  CommandBlock *docReset;
  CommandBlock *pageStart;
  CommandBlock *pageEnd;
  FontEntry **deviceFonts;
  FontEntry **fontCartridges;
  ExclusiveRecord *exclusives;
  uint32_t deviceFontCount;
  uint32_t fontCartridgeCount;
};

#pragma pack(pop)

static_assert(sizeof(RpnCell) == 4);
static_assert(sizeof(OptionCommandTexts) == 16);
static_assert(sizeof(BooleanTexts) == 24);
static_assert(sizeof(NumericRange) == 24 && offsetof(NumericRange, scaleMultiplier) == 8 &&
              offsetof(NumericRange, current) == 12 && offsetof(NumericRange, maximum) == 20);
static_assert(sizeof(StringLimits) == 8 && offsetof(StringLimits, display) == 6);
static_assert(sizeof(PageAreaRecord) == 40 && offsetof(PageAreaRecord, left) == 16 &&
              offsetof(PageAreaRecord, auxY) == 36);
static_assert(sizeof(DescriptionChoice) == 24 && offsetof(DescriptionChoice, command) == 16);
static_assert(sizeof(PageChoice) == 40 && offsetof(PageChoice, length) == 28 && offsetof(PageChoice, pageAreas) == 32);
static_assert(sizeof(SlotChoice) == 40 && offsetof(SlotChoice, papers) == 32);
static_assert(sizeof(FontChoice) == 48 && offsetof(FontChoice, trueTypeNames) == 32 &&
              offsetof(FontChoice, deviceNames) == 40);
static_assert(sizeof(DescriptionNode) == 48 && offsetof(DescriptionNode, values) == 24 &&
              offsetof(DescriptionNode, keywordId) == 32 && offsetof(DescriptionNode, kind) == 38 &&
              offsetof(DescriptionNode, current) == 40);
static_assert(sizeof(ItemRuleEntry) == 40 && offsetof(ItemRuleEntry, optionId) == 32);
static_assert(sizeof(ActionEntry) == 24 && offsetof(ActionEntry, targetKind) == 10 && offsetof(ActionEntry, value) == 16);
static_assert(sizeof(TransactEntry) == 24);
static_assert(sizeof(AlertEntry) == 32 && offsetof(AlertEntry, timing) == 22 && offsetof(AlertEntry, alertAction) == 24);
static_assert(sizeof(AlertActionEntry) == 32 && offsetof(AlertActionEntry, transact) == 16 &&
              offsetof(AlertActionEntry, controlId) == 26);
static_assert(sizeof(ExclusiveRecord) == 72 && offsetof(ExclusiveRecord, judge3) == 56 &&
              offsetof(ExclusiveRecord, keywordId) == 64);
static_assert(sizeof(CommandBlock) == 24);
static_assert(sizeof(CommandElement) == 16 && sizeof(ItemCommandElement) == 24 && sizeof(StringCommandElement) == 32 &&
              sizeof(BlockCommandElement) == 24 && offsetof(ItemCommandElement, variant) == 18);
static_assert(sizeof(FontEntry) == 16);
static_assert(offsetof(CompiledDescription, imageSize) == 32 && offsetof(CompiledDescription, nodeList) == 40 &&
              offsetof(CompiledDescription, nodeSlots) == 48 && offsetof(CompiledDescription, uiResDllName) == 15864 &&
              offsetof(CompiledDescription, jobStart) == 15880 && offsetof(CompiledDescription, pageEnd) == 15912 &&
              offsetof(CompiledDescription, deviceFonts) == 15920 &&
              offsetof(CompiledDescription, exclusives) == 15936 &&
              offsetof(CompiledDescription, deviceFontCount) == 15944 &&
              offsetof(CompiledDescription, fontCartridgeCount) == 15948 && sizeof(CompiledDescription) == 15952);

// The header slot of an item id, or -1 when the id has none (its node is
// found only through the node list).
int RulNodeSlotIndex(uint16_t itemId);

// What the value data of a node is. One function decides it from the kind
// word, for the compiler's handlers, the image builder, the fix-up and the
// cache check alike, so that no two of them read a node's `values` as
// different records. The flags 0x1000 and 0x2000 are ignored; a base kind
// that is no single type word (types joined with '|', such as PickOne |
// Numeric = 9, or a bare flag) holds no value data at all.
enum NodeValueShape : uint8_t {
  kShapeNone = 0,
  kShapeChoices,      // PickOne, PickMany: 24-byte DescriptionChoice list
  kShapePageChoices,  // PickPage: PageChoice list
  kShapeSlotChoices,  // PickSlot: SlotChoice list
  kShapeFontChoices,  // FontTbl: FontChoice list
  kShapeBoolean,      // BooleanTexts
  kShapeNumeric,      // NumericRange
  kShapeString,       // StringLimits
};
NodeValueShape RulNodeValueShape(uint16_t kind);
// The byte size of one choice of a list shape, 0 for the other shapes.
uint32_t RulChoiceSize(NodeValueShape shape);
// True for the list shapes.
bool RulIsListShape(NodeValueShape shape);
// True when the node's `current` is an index into its choice list (a list
// shape whose base kind has bit 0 set: all but PickMany).
bool RulHasCurrentChoice(uint16_t kind);
