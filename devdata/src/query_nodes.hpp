// Reading the nodes of query, reply and info trees (48-byte QueryInfo
// heads with their data behind).
#pragma once

#include <cstdint>

#include "devdata/devdata.h"

enum PatDataMatch : int { kPatDataExact = 0, kPatDataAtMost = 1, kPatDataAtLeast = 2 };

const QueryInfo *PatGetFirstChild(const QueryInfo *node);
const QueryInfo *PatGetNextSibling(const QueryInfo *node);
// The first node with that id among the node and its following siblings.
const QueryInfo *PatFindChild(const QueryInfo *node, uint32_t id);
// 1 with the node's id and data length, 0 for a null node.
int PatGetNodeInfo(const QueryInfo *node, uint32_t *id, uint32_t *length);
// The node's data when its length matches `length` as `mode` says; null
// otherwise.
const void *PatGetNodeData(const QueryInfo *node, uint32_t length, int mode);
// A copy of that data into `out`; 0 when it does not match.
int PatCopyNodeData(const QueryInfo *node, void *out, uint32_t length, int mode);
