// Named strings and lists of a PrnInfoEx.
#include "info_record.hpp"

#include <cstddef>
#include <cstring>
#include <iterator>

namespace {

// Locates one list of a PrnInfoEx by byte offsets: head is the offset of its node pointer and
// count the offset of its uint32_t node count, while name is the field's own spelling, used when a
// list is looked up by name.
struct ListField {
  const char *name;
  size_t head;
  size_t count;
};

#define PAT_LIST_FIELD(head, count) {#head, offsetof(PrnInfoEx, head), offsetof(PrnInfoEx, count)}
// Each row's name is the stringized head field, so a name always matches the offsets it carries;
// the row order must follow PatInfoList, because PatGetInfoList indexes this table with the enum
// value.
constexpr ListField kListFields[] = {
    PAT_LIST_FIELD(pEngineStatus, cEngineStatus),   PAT_LIST_FIELD(pLoadedEmul, cLoadedEmul),
    PAT_LIST_FIELD(pLoadedFont, cLoadedFont),       PAT_LIST_FIELD(pTrayInfo, cTrayInfo),
    PAT_LIST_FIELD(pOutBinInfo, cOutBinInfo),       PAT_LIST_FIELD(pDeviceInfo, cDeviceInfo),
    PAT_LIST_FIELD(pEmulUniqInfo, cEmulUniqInfo),   PAT_LIST_FIELD(pCounterInfo, cCounterInfo),
    PAT_LIST_FIELD(pSupplyInfo, cSupplyInfo),       PAT_LIST_FIELD(pColorCorrection, cColorCorrection),
    PAT_LIST_FIELD(pCustomMediaInfo, cCustomMediaInfo),
};
#undef PAT_LIST_FIELD

// The offset of one char* text field of PrnInfoEx and that field's name.
struct TextField {
  const char *name;
  size_t offset;
};

#define PAT_TEXT_FIELD(field) {#field, offsetof(PrnInfoEx, field)}
constexpr TextField kTextFields[] = {
    PAT_TEXT_FIELD(pModelName),  PAT_TEXT_FIELD(pMakerName),       PAT_TEXT_FIELD(pDescription),
    PAT_TEXT_FIELD(pSYSVersion), PAT_TEXT_FIELD(pMainProgVersion), PAT_TEXT_FIELD(pZPSVersion),
};
#undef PAT_TEXT_FIELD

// Reinterprets the bytes at record plus offset as a T; the offsets come only from offsetof on
// PrnInfoEx, so T must be the type of the field that the offset names.
template <typename T>
T *field_at(PrnInfoEx *record, size_t offset) {
  return reinterpret_cast<T *>(reinterpret_cast<unsigned char *>(record) + offset);
}

// Names are equal: told apart by their first two characters before the
// rest is compared.
bool same_name(const char *a, const char *b) {
  // The first two characters are compared inline so that most mismatches end before strcmp, and
  // each step stops at a terminator, so a one-character name is never read past its end;
  // "pTrayInfo" against "pLoadedFont" fails on 'T' against 'L'.
  return a[0] == b[0] && (a[0] == '\0' || (a[1] == b[1] && (a[1] == '\0' || std::strcmp(a + 2, b + 2) == 0)));
}

// Keeps the table and the enum the same length, so a list added to one without the other stops the
// build.
static_assert(static_cast<int>(PatInfoList::kCustomMediaInfo) + 1 == std::size(kListFields));

}  // namespace

// Same order as kTextFields; the merge walks these names to carry over each text.
const char *const kPatInfoStringNames[6] = {"pModelName",  "pMakerName",       "pDescription",
                                            "pSYSVersion", "pMainProgVersion", "pZPSVersion"};
// Same order as kListFields and PatInfoList.
const char *const kPatInfoListNames[11] = {"pEngineStatus", "pLoadedEmul",   "pLoadedFont",     "pTrayInfo",
                                           "pOutBinInfo",   "pDeviceInfo",   "pEmulUniqInfo",   "pCounterInfo",
                                           "pSupplyInfo",   "pColorCorrection", "pCustomMediaInfo"};

// No range or null check: `which` indexes the table directly and the record is dereferenced, so
// callers must pass a valid enum value and record. The handle keeps the addresses of head and
// count, so appends and frees through it write back into the record.
void PatGetInfoList(PrnInfoEx *record, PatInfoList which, PatListHandle &list) {
  const ListField &field = kListFields[static_cast<int>(which)];
  list.head_slot = field_at<PatNode *>(record, field.head);
  list.count_slot = field_at<uint32_t>(record, field.count);
  list.head = *list.head_slot;
}

// A linear search over the eleven names; on a match the table index is taken as the enum value,
// which the static_assert keeps aligned.
int PatGetInfoList(PrnInfoEx *record, const char *list_name, PatListHandle &list) {
  if (record == nullptr || list_name == nullptr) return 0;
  for (size_t at = 0; at < std::size(kListFields); ++at) {
    if (!same_name(kListFields[at].name, list_name)) continue;
    PatGetInfoList(record, static_cast<PatInfoList>(at), list);
    return 1;
  }
  return 0;
}

void PatAddToInfoList(PrnInfoEx *record, PatInfoList which, PatNode *node) {
  PatListHandle list{};
  PatGetInfoList(record, which, list);
  PatListAppend(list, node);
}

int PatAddToInfoList(PrnInfoEx *record, const char *list_name, PatNode *node) {
  PatListHandle list{};
  if (!PatGetInfoList(record, list_name, list)) return 0;
  PatListAppend(list, node);
  return 1;
}

void PatClearInfoList(PrnInfoEx *record, PatInfoList which) {
  PatListHandle list{};
  PatGetInfoList(record, which, list);
  PatListFree(list);
}

// An unknown name or a null record leaves the record untouched.
void PatClearInfoList(PrnInfoEx *record, const char *list_name) {
  PatListHandle list{};
  if (PatGetInfoList(record, list_name, list)) PatListFree(list);
}

char **PatInfoStringField(PrnInfoEx *record, const char *field_name) {
  if (record == nullptr || field_name == nullptr) return nullptr;
  for (const TextField &field : kTextFields)
    if (same_name(field.name, field_name)) return field_at<char *>(record, field.offset);
  return nullptr;
}

int PatSetInfoString(PrnInfoEx *record, const char *field_name, const char *text) {
  char **slot = PatInfoStringField(record, field_name);
  if (slot == nullptr) return 0;
  // Copied before the old text goes: the new one may be the old one.
  char *copy = nullptr;
  const size_t length = text == nullptr ? 0 : std::strlen(text);
  // A text whose length plus terminator cannot fit the uint32_t block size is not copied: copy
  // stays null, the old text is still freed and 0 is returned.
  if (text != nullptr && length < UINT32_MAX) {
    copy = static_cast<char *>(PatAllocBlock(static_cast<uint32_t>(length + 1)));
    if (copy != nullptr) std::memcpy(copy, text, length + 1);
  }
  // The old block is freed on every path, including a failed copy, so the field is null after a
  // failure.
  PatFreeBlock(*slot);
  *slot = copy;
  // A null text counts as success because it only clears; a non-null text succeeds only if its
  // copy was made.
  return text == nullptr || copy != nullptr;
}

int PatHasDeviceOption(const PrnInfoEx *record, uint16_t option_id) {
  return PatFindNodeById(reinterpret_cast<PatNode *>(record->pDeviceInfo), option_id) != nullptr;
}

int PatAddEngineStatus(PrnInfoEx *record, int32_t code) {
  auto *node = reinterpret_cast<PatEngineStatusNode *>(PatAlloc(sizeof(PatEngineStatusNode)));
  if (node == nullptr) return 0;
  // wId is the code cut to 16 bits while lCode keeps it whole; 10003 fits both, but -254 gives wId
  // 65282.
  node->wId = static_cast<uint16_t>(code);
  node->lCode = code;
  // The node is allocated before the list is reached by name.
  return PatAddToInfoList(record, "pEngineStatus", reinterpret_cast<PatNode *>(node));
}
