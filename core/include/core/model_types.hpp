// Records of the read-only model tables: item descriptors, option lists,
// the name tables and the driver constants. The generated tables
// (model_tables.hpp) are arrays of these records; a settings context owns
// writable copies of the descriptors and constants.
#pragma once

#include <cstdint>

// Sizes of the settings buffer and of its three storage areas.
inline constexpr uint32_t kPublicDevmodeSize = 220;
inline constexpr uint32_t kPrivateDevmodeSize = 1016;
inline constexpr uint32_t kDevmodeSize = kPublicDevmodeSize + kPrivateDevmodeSize;  // area 1
inline constexpr uint32_t kArea2Size = 5264;
inline constexpr uint32_t kArea3Size = 3580;
inline constexpr uint32_t kSettingsBufferSize = kDevmodeSize + kArea2Size + kArea3Size;  // 10080

// Buffer bytes holding the u16 start of each area (index = area), and the
// starts every settings buffer carries there.
inline constexpr uint32_t kAreaBaseField[4] = {0, 361, 363, 365};
inline constexpr uint16_t kAreaBase[4] = {0, 0, kDevmodeSize, kDevmodeSize + kArea2Size};

// Value types, bits 24-29 of an item's size word.
enum ItemValueType : uint32_t {
  kTypeS8 = 1,
  kTypeS16 = 2,
  kTypeU32 = 3,
  kTypeU8 = 4,
  kTypeU16 = 5,
  kTypeU32Unsigned = 6,  // read as type 3; only the persisted text differs
  kTypeNarrow = 7,
  kTypeWide = 8,
  kTypeBlob = 9,
  kTypeNarrowText = 10,
  kTypeWideText = 11,
  kTypeBlob2 = 12,
  kTypeFirstBit = 16,  // bit k of the word at the offset is type 16 + k
  kTypeLastBit = 47,
};

// Size word: bits 0-15 byte size (for a bit item: its word's width),
// bits 24-29 value type, bits 30-31 storage area (0: no storage).
constexpr uint32_t MakeSizeWord(uint32_t size, uint32_t type, uint32_t area) {
  return (size & 0xffffu) | ((type & 0x3fu) << 24) | ((area & 3u) << 30);
}
constexpr uint32_t SizeOfWord(uint32_t sizeWord) { return sizeWord & 0xffffu; }
constexpr uint32_t TypeOfWord(uint32_t sizeWord) { return (sizeWord >> 24) & 0x3fu; }
constexpr uint32_t AreaOfWord(uint32_t sizeWord) { return sizeWord >> 30; }
constexpr bool IsBitType(uint32_t type) { return type >= kTypeFirstBit && type <= kTypeLastBit; }

// One entry of an option list. A list ends with an entry whose option id is
// 0; the option id 65535 marks a value that is never offered. Items 92, 94,
// 120 and 121 carry their portrait list, its end, their landscape list and
// its end back to back.
struct OptionListEntry {
  uint32_t value;
  uint16_t option;
  uint16_t zero;
};
inline constexpr uint16_t kOptionNeverOffered = 65535;

// What a descriptor shares with the template: its option list and field
// name. Kept inside the descriptor (one block per table, no allocation per
// row).
struct ItemSideBlock {
  const OptionListEntry *options;
  const char16_t *fieldName;
};

// State word of a descriptor: five 2-bit fields.
inline constexpr uint16_t kStateChangeMask = 0x3;   // 1: written since the last commit
inline constexpr uint16_t kStatePresetMask = 0xc;   // member of the preset set
inline constexpr uint16_t kStateQualityMask = 0x30; // member of the quality set
inline constexpr uint16_t kStateStampMask = 0xc0;   // member of the stamp set
inline constexpr uint16_t kStateFifthMask = 0x300;

// Bits of a descriptor's update-request mask that a write passes on to the
// pending-update word.
inline constexpr uint32_t kUpdateRequestBits = 0x11f0000;

// An item descriptor. The template table is an array of these; each
// context owns a writable copy in the same order (the persistence passes
// rewrite key, class and type of their copy for the life of the context).
struct ItemDescriptor {
  uint16_t id;
  int16_t nameIndex;       // 0: the item is not described
  uint32_t sizeWord;
  uint32_t offset;         // within the item's storage area
  uint8_t persistence;     // 0 not stored, 1 printer data, 2 per-printer ini
  uint8_t specialKind;     // how command templates write the item's node
  uint16_t state;          // ItemStateFlags; the template holds the initial sets
  const char16_t *iniSection;
  const char16_t *key;
  ItemSideBlock side;
  uint32_t updateMask;     // within kUpdateRequestBits; 0 in the template
};

// Header of a descriptor table: {count; rows}.
struct ItemDescriptorTable {
  int16_t count;
  ItemDescriptor *rows;
};

// A name of the name table: the key shared by descriptors, controls,
// messages and description nodes.
struct NameTableEntry {
  int16_t item;       // bound item id, 0 for none
  int16_t nameIndex;
  uint32_t zero;
  const char *name;
};

// A row of the value-name and of the value-display table. In the value-name
// table the option id equals the value; in the display table it is the
// string id under which the value is shown.
struct ValueNameEntry {
  uint16_t item;
  uint16_t nameIndex;  // the item's name index
  uint32_t option;
  uint32_t kind;       // 1 a value of an item, 0 control and text entries
  uint32_t zero;
  const char *symbol;
  uint32_t value;
  uint32_t zero2;
};

template <typename Row>
struct ModelTable {
  int16_t count;
  const Row *rows;
};
using NameTable = ModelTable<NameTableEntry>;
using ValueNameTable = ModelTable<ValueNameEntry>;

// One of the 65 driver-constant slots: a number, a wide text or a model
// table. Texts and tables are shared with the model tables.
enum DriverConstantKind : uint32_t { kConstantNumber = 0, kConstantText = 1, kConstantTable = 2 };
struct DriverConstant {
  DriverConstantKind kind;
  uint64_t number;
  const void *pointer;  // const char16_t * for texts
};
inline constexpr int kDriverConstantCount = 65;
struct DriverConstants {
  DriverConstant slot[kDriverConstantCount];
};

// The option substitution table: {option id, replacement, enabling item}
// rows ended by option id 0. The model gives it no rows.
struct OptionSubstitutionRow {
  uint16_t option;
  uint16_t replacement;
  uint32_t enablingItem;
};
