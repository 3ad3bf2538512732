// Merging an info tree's records.
#include "merge.hpp"

#include <cstring>

#include "info_record.hpp"
#include "plat/errors.h"
#include "query_nodes.hpp"

namespace {

// The record a child of the root carries as 8 bytes of data; null when the
// child is missing, carries something else or the record is too small.
const PrnInfoEx *record_of(const QueryInfo *first_child, uint32_t id) {
  const PrnInfoEx *record = nullptr;
  if (!PatCopyNodeData(PatFindChild(first_child, id), &record, sizeof record, kPatDataExact)) return nullptr;
  if (record == nullptr || record->cbSize < PAT_PRNINFOEX_MIN_SIZE) return nullptr;
  return record;
}

}  // namespace

uint32_t PatMergeInfoRecords(uint32_t device_type, const QueryInfo *info, PrnInfoEx *merged) {
  const uint32_t device_class = device_type & 0xFFFFu;
  if (device_class != PAT_CLASS_STATUS && device_class != PAT_CLASS_CONFIG) return ERROR_INVALID_PARAMETER;
  if (info == nullptr || info->dwId != kPatInfoRoot) return ERROR_INVALID_PARAMETER;
  // Class 0x8000 names its base child by the root's data length.
  const uint32_t base_id = device_class == PAT_CLASS_STATUS ? 1 : info->cbData;
  const QueryInfo *children = PatGetFirstChild(info);
  const PrnInfoEx *overlay = record_of(children, kPatOverlayChild);
  const PrnInfoEx *base = record_of(children, base_id);
  if (overlay == nullptr || base == nullptr) return ERROR_INVALID_PARAMETER;

  std::memcpy(merged, base, sizeof(PrnInfoEx));
  auto *source = const_cast<PrnInfoEx *>(overlay);  // read only
  for (const char *name : kPatInfoListNames) {
    PatListHandle from{}, to{};
    PatGetInfoList(source, name, from);
    PatGetInfoList(merged, name, to);
    if (from.head == nullptr) continue;
    *to.head_slot = from.head;
    *to.count_slot = *from.count_slot;
  }
  for (const char *name : kPatInfoStringNames) {
    char *text = *PatInfoStringField(source, name);
    if (text != nullptr) *PatInfoStringField(merged, name) = text;
  }
  merged->dwMemoryKB = overlay->dwMemoryKB;
  merged->bModelId = overlay->bModelId;
  return 0;
}
