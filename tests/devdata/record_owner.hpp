// A PrnInfoEx as a status monitor owns one: 1024 zero-filled bytes with the
// size field set, whose texts and nodes are freed one by one with
// GlobalFree when the owner goes.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "devdata/devdata.h"
#include "plat/memory.h"

namespace devdata_test {

inline void free_nodes(PatNode *node) {
  while (node != nullptr) {
    PatNode *next = node->pNext;
    GlobalFree(node);
    node = next;
  }
}

class OwnedRecord {
 public:
  explicit OwnedRecord(uint32_t size = 1024) { info()->cbSize = size; }
  ~OwnedRecord() { release(); }
  OwnedRecord(const OwnedRecord &) = delete;
  OwnedRecord &operator=(const OwnedRecord &) = delete;

  PrnInfoEx *info() { return reinterpret_cast<PrnInfoEx *>(bytes_); }
  PrnInfoEx *operator->() { return info(); }

  // Frees every text and node, as the monitor does.
  void release() {
    PrnInfoEx &r = *info();
    for (char **text : {&r.pModelName, &r.pMakerName, &r.pDescription, &r.pSYSVersion, &r.pMainProgVersion,
                        &r.pZPSVersion}) {
      if (*text != nullptr) GlobalFree(*text);
      *text = nullptr;
    }
    free_nodes(reinterpret_cast<PatNode *>(r.pEngineStatus));
    free_nodes(reinterpret_cast<PatNode *>(r.pLoadedEmul));
    free_nodes(reinterpret_cast<PatNode *>(r.pLoadedFont));
    free_nodes(reinterpret_cast<PatNode *>(r.pTrayInfo));
    free_nodes(reinterpret_cast<PatNode *>(r.pOutBinInfo));
    free_nodes(reinterpret_cast<PatNode *>(r.pDeviceInfo));
    free_nodes(reinterpret_cast<PatNode *>(r.pEmulUniqInfo));
    free_nodes(reinterpret_cast<PatNode *>(r.pCounterInfo));
    free_nodes(reinterpret_cast<PatNode *>(r.pSupplyInfo));
    free_nodes(r.pColorCorrection);
    free_nodes(reinterpret_cast<PatNode *>(r.pCustomMediaInfo));
    const uint32_t size = r.cbSize;
    std::memset(bytes_, 0, sizeof bytes_);
    r.cbSize = size;
  }

 private:
  alignas(8) unsigned char bytes_[1024] = {};
};

// The ids of a list, in order.
template <typename Node>
std::vector<int> ids_of(const Node *node) {
  std::vector<int> ids;
  for (; node != nullptr; node = reinterpret_cast<const Node *>(node->pNext)) ids.push_back(node->wId);
  return ids;
}

// A node of a tree with `data` behind its 48-byte head.
class TreeNode {
 public:
  TreeNode(uint32_t id, const void *data, uint32_t length) : bytes_(sizeof(QueryInfo) + length) {
    node()->dwId = id;
    node()->cbData = length;
    if (length != 0) std::memcpy(bytes_.data() + sizeof(QueryInfo), data, length);
  }
  QueryInfo *node() { return reinterpret_cast<QueryInfo *>(bytes_.data()); }
  void add(TreeNode &child) {
    child.node()->pParent = node();
    if (node()->pLastChild == nullptr)
      node()->pFirstChild = child.node();
    else
      node()->pLastChild->pNextSibling = child.node();
    node()->pLastChild = child.node();
  }

 private:
  std::vector<unsigned char> bytes_;  // the vector's block is aligned for the head
};

// A node that carries a record pointer.
inline TreeNode record_node(uint32_t id, PrnInfoEx *record) { return TreeNode(id, &record, sizeof record); }

// Appends a node of the monitor's own to one of the record's lists.
template <typename Node>
Node *append_node(Node *&head, uint32_t &count) {
  auto *node = static_cast<Node *>(GlobalAlloc(GPTR, sizeof(Node)));
  if (node == nullptr) return nullptr;
  node->cbNode = sizeof *node;
  PatNode **slot = reinterpret_cast<PatNode **>(&head);
  while (*slot != nullptr) slot = &(*slot)->pNext;
  *slot = reinterpret_cast<PatNode *>(node);
  ++count;
  return node;
}

// Appends an engine status.
inline void add_status(OwnedRecord &record, int32_t code, const char *detail = "") {
  PatEngineStatusNode *node = append_node(record->pEngineStatus, record->cEngineStatus);
  if (node == nullptr) return;
  node->wId = static_cast<uint16_t>(code);
  node->lCode = code;
  std::strncpy(node->szDetail, detail, sizeof node->szDetail - 1);
}

// Appends an installed option (1 duplex unit, 105 and 106 paper feed units).
inline void add_option(OwnedRecord &record, uint16_t id) {
  PatOptionNode *node = append_node(record->pDeviceInfo, record->cDeviceInfo);
  if (node != nullptr) node->wId = id;
}

// An info tree: the base record carries the statuses, the overlay nothing.
struct InfoTree {
  OwnedRecord base, overlay;
  TreeNode root;
  TreeNode child1 = record_node(1, base.info());
  TreeNode child2 = record_node(2, overlay.info());
  // The root's data length names the base child for class 0x8000.
  explicit InfoTree(uint32_t base_child = 1) : root(10, std::string(base_child, '\0').data(), base_child) {
    root.add(child1);
    root.add(child2);
  }
  const QueryInfo *node() { return root.node(); }
};

}  // namespace devdata_test
