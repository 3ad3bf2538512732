// Query and reply trees as the status monitor assembles them: a reply root
// with the query it sent (child 1) and the printer's answers, each node's
// data exactly as long as given (no terminating NUL unless the text has
// one), so that a read past it is caught.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "devdata/devdata.h"
#include "plat/memory.h"
#include "record_owner.hpp"

namespace devdata_test {

class ReplyTree {
 public:
  explicit ReplyTree(uint32_t root_id = 2) : root_(root_id, nullptr, 0) {}
  ReplyTree(uint32_t root_id, const void *data, uint32_t length) : root_(root_id, data, length) {}

  // The query that was sent: its PJL text (stored with its NUL, as the
  // library builds it) and whether it asked for the device id.
  ReplyTree &query(std::string_view pjl, bool device_id = false) {
    TreeNode &query = keep(1, nullptr, 0);
    root_.add(query);
    if (device_id) query.add(keep(1002, nullptr, 0));
    if (!pjl.empty()) {
      std::string text(pjl);
      query.add(keep(1000, text.c_str(), static_cast<uint32_t>(text.size() + 1)));
    }
    return *this;
  }
  ReplyTree &pjl(std::string_view reply) { return answer(1000, reply); }
  ReplyTree &device_id(std::string_view id) { return answer(1002, id); }
  ReplyTree &answer(uint32_t id, std::string_view data) {
    root_.add(keep(id, data.data(), static_cast<uint32_t>(data.size())));
    return *this;
  }
  const QueryInfo *node() { return root_.node(); }

 private:
  TreeNode &keep(uint32_t id, const void *data, uint32_t length) {
    nodes_.push_back(std::make_unique<TreeNode>(id, data, length));
    return *nodes_.back();
  }
  TreeNode root_;
  std::vector<std::unique_ptr<TreeNode>> nodes_;
};

// A tree the library built, freed node by node as the monitor does.
inline void free_tree(QueryInfo *node) {
  while (node != nullptr) {
    free_tree(node->pFirstChild);
    QueryInfo *next = node->pParent == nullptr ? nullptr : node->pNextSibling;
    GlobalFree(node);
    node = next;
  }
}

struct TreeDeleter {
  void operator()(QueryInfo *root) const { free_tree(root); }
};
using OwnedTree = std::unique_ptr<QueryInfo, TreeDeleter>;

inline std::string node_text(const QueryInfo *node) {
  return std::string(reinterpret_cast<const char *>(node) + sizeof(QueryInfo), node->cbData);
}

// Adds a tray node to a record the way the monitor's own records hold them.
inline void add_tray(OwnedRecord &record, uint16_t id) {
  auto *tray = static_cast<PatTrayNode *>(GlobalAlloc(GPTR, sizeof(PatTrayNode)));
  tray->cbNode = sizeof(PatTrayNode);
  tray->wId = id;
  PatNode **slot = reinterpret_cast<PatNode **>(&record->pTrayInfo);
  while (*slot != nullptr) slot = &(*slot)->pNext;
  *slot = reinterpret_cast<PatNode *>(tray);
  ++record->cTrayInfo;
}

}  // namespace devdata_test
