// The merge of an info tree's base and overlay records, which the status
// exports work on.
#pragma once

#include <cstdint>

#include "devdata/devdata.h"

// Root id of an info tree and its overlay child.
constexpr uint32_t kPatInfoRoot = 10;
constexpr uint32_t kPatOverlayChild = 2;

// Fills `merged` from the tree's records: the base record's first 288
// bytes, then each list and text the overlay holds, and always the
// overlay's memory and model id. The result shares the records' nodes and
// texts and must not be freed. 0, or 87 for a wrong device class or root, a
// missing child or record, or a record smaller than 913 bytes.
uint32_t PatMergeInfoRecords(uint32_t device_type, const QueryInfo *info, PrnInfoEx *merged);
