// Reading tree nodes.
#include "query_nodes.hpp"

#include <cstring>

const QueryInfo *PatGetFirstChild(const QueryInfo *node) { return node == nullptr ? nullptr : node->pFirstChild; }

const QueryInfo *PatGetNextSibling(const QueryInfo *node) { return node == nullptr ? nullptr : node->pNextSibling; }

// Searches the given node and its later siblings, so callers pass a first child, as from
// PatGetFirstChild.
const QueryInfo *PatFindChild(const QueryInfo *node, uint32_t id) {
  for (; node != nullptr; node = node->pNextSibling)
    if (node->dwId == id) return node;
  return nullptr;
}

int PatGetNodeInfo(const QueryInfo *node, uint32_t *id, uint32_t *length) {
  if (node == nullptr) return 0;
  if (id != nullptr) *id = node->dwId;
  if (length != nullptr) *length = node->cbData;
  return 1;
}

const void *PatGetNodeData(const QueryInfo *node, uint32_t length, int mode) {
  if (node == nullptr) return nullptr;
  // For a node of 4 bytes and a length of 8, only kPatDataAtMost fits; an unknown mode never fits.
  const bool fits = (mode == kPatDataExact && node->cbData == length) ||
                    (mode == kPatDataAtMost && node->cbData <= length) ||
                    (mode == kPatDataAtLeast && node->cbData >= length);
  if (!fits) return nullptr;
  return reinterpret_cast<const unsigned char *>(node) + sizeof(QueryInfo);
}

int PatCopyNodeData(const QueryInfo *node, void *out, uint32_t length, int mode) {
  const void *data = PatGetNodeData(node, length, mode);
  if (data == nullptr) return 0;
  // Copies the smaller of the two lengths: with kPatDataAtMost, the bytes of `out` past the node's
  // data stay untouched.
  std::memcpy(out, data, node->cbData < length ? node->cbData : length);
  return 1;
}
