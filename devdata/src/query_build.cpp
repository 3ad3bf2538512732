// Query trees and the PJL query texts.
#include "query_build.hpp"

#include <cstring>

#include "blocks.hpp"
#include "buffer.hpp"
#include "plat/errors.h"

namespace {

// Flags that ask for the device id, the configuration, the trays and the
// output bin.
constexpr uint32_t kAskDeviceId = 0x2 | 0x80000 | 0x400;
constexpr uint32_t kAskConfig = 0x4 | 0x100 | 0x20000;
constexpr uint32_t kAskTrays = 0x8;
constexpr uint32_t kAskOutBin = 0x10;

// build_text opens with kStart and closes with these same bytes, so the query lines sit between
// two copies of this sequence.
constexpr char kFrame[] = "\x1b%-12345X";
constexpr char kStart[] = "\x1b%-12345X@PJL\r\n";
constexpr char kInfoConfig[] = "@PJL INFO CONFIG\r\n";
constexpr char kInfoOutBin[] = "@PJL INFO OUTBINSTATUS\r\n";
// The same framing around one INFO MELV line; PatBuildEmulUniqQueryTree stores it with sizeof, so
// the node data ends in its zero byte.
constexpr char kEmulUniqQuery[] = "\x1b%-12345X@PJL\r\n@PJL INFO MELV\r\n\x1b%-12345X";

// The text starts in a block of this size and grows by it: a tray list with
// repeated ids asks each again rather than being cut.
constexpr uint32_t kQueryStep = 1024;

struct TrayQuery {
  uint16_t tray_id;
  bool always;  // asked also when the record lists no trays
  const char *text;
};

// Rows 3 and 2 are marked always and are asked when the record has no tray list; otherwise the ids
// of the listed trays choose the rows.
constexpr TrayQuery kTrayQueries[] = {
    {3, true,
     "@PJL INQUIRE INTRAY1SIZE\r\n@PJL INQUIRE INTRAY1QUANT\r\n@PJL INQUIRE INTRAY1MEDIA\r\n@PJL INQUIRE INTRAY1\r\n"},
    {4, false,
     "@PJL INQUIRE INTRAY2SIZE\r\n@PJL INQUIRE INTRAY2QUANT\r\n@PJL INQUIRE INTRAY2MEDIA\r\n@PJL INQUIRE INTRAY2\r\n"},
    {5, false,
     "@PJL INQUIRE INTRAY3SIZE\r\n@PJL INQUIRE INTRAY3QUANT\r\n@PJL INQUIRE INTRAY3MEDIA\r\n@PJL INQUIRE INTRAY3\r\n"},
    {6, false,
     "@PJL INQUIRE INTRAY4SIZE\r\n@PJL INQUIRE INTRAY4QUANT\r\n@PJL INQUIRE INTRAY4MEDIA\r\n@PJL INQUIRE INTRAY4\r\n"},
    {2, true, "@PJL INQUIRE INTRAYMSIZE\r\n@PJL INQUIRE INTRAYMMEDIA\r\n@PJL INQUIRE INTRAYMULTI\r\n"},
};

bool append(PatBuffer *text, const char *piece) {
  return PatBufferWrite(text, piece, static_cast<uint32_t>(std::strlen(piece))) != 0;
}

bool append_trays(PatBuffer *text, const PrnInfoEx &record) {
  if (record.pTrayInfo == nullptr) {
    for (const TrayQuery &row : kTrayQueries)
      if (row.always && !append(text, row.text)) return false;
    return true;
  }
  // Each tray, in list order, appends every row with its id: a tray id listed twice is asked
  // twice, and an id with no row adds nothing.
  for (const PatTrayNode *tray = record.pTrayInfo; tray != nullptr;
       tray = reinterpret_cast<const PatTrayNode *>(tray->pNext))
    for (const TrayQuery &row : kTrayQueries)
      if (row.tray_id == tray->wId && !append(text, row.text)) return false;
  return true;
}

// The PJL text of steps 3 to 8, with its terminating zero; 0 when the
// flags ask for none of it, -1 when memory runs out.
int build_text(PatBuffer *text, const PrnInfoEx &record, uint32_t flags) {
  if (!append(text, kStart)) return -1;
  bool asked = false;
  if ((flags & kAskConfig) != 0) {
    asked = true;
    if (!append(text, kInfoConfig)) return -1;
  }
  if ((flags & kAskTrays) != 0) {
    asked = true;
    if (!append_trays(text, record)) return -1;
  }
  if ((flags & kAskOutBin) != 0) {
    asked = true;
    if (!append(text, kInfoOutBin)) return -1;
  }
  // With nothing asked, the opening already written is dropped with the buffer, since no PJL node
  // is made from it.
  if (!asked) return 0;
  // Writes one byte of "", its terminating zero, which is counted in the node's length; the
  // tokenizer ends its text at that byte.
  return append(text, kFrame) && PatBufferWrite(text, "", 1) ? 1 : -1;
}

// PatFreeTree does nothing on null, so this also serves before a root exists.
QueryInfo *fail(QueryInfo *root, uint32_t &error) {
  PatFreeTree(root);
  error = ERROR_NOT_ENOUGH_MEMORY;
  return nullptr;
}

}  // namespace

QueryInfo *PatCreateNode(QueryInfo *parent, uint32_t id, const void *data, uint32_t length) {
  if (data == nullptr && length != 0) return nullptr;
  // Keeps sizeof(QueryInfo) + length within 32 bits before it is narrowed for the allocation.
  if (length > UINT32_MAX - sizeof(QueryInfo)) return nullptr;
  auto *node = static_cast<QueryInfo *>(PatAllocBlock(static_cast<uint32_t>(sizeof(QueryInfo) + length)));
  if (node == nullptr) return nullptr;
  node->dwId = id;
  node->cbData = length;
  // The data lies right behind the head, where PatGetNodeData looks for it.
  if (length != 0) std::memcpy(reinterpret_cast<unsigned char *>(node) + sizeof(QueryInfo), data, length);
  if (parent != nullptr) PatAppendChildNode(parent, node);
  return node;
}

int PatAppendChildNode(QueryInfo *parent, QueryInfo *node) {
  // A node that is already linked is refused, so it cannot end up in two sibling lists; pLastChild
  // lets each append take one step.
  if (parent == nullptr || node == nullptr || node->pParent != nullptr || node->pNextSibling != nullptr) return 0;
  node->pParent = parent;
  if (parent->pLastChild == nullptr)
    parent->pFirstChild = node;
  else
    parent->pLastChild->pNextSibling = node;
  parent->pLastChild = node;
  return 1;
}

void PatFreeTree(QueryInfo *node) {
  while (node != nullptr) {
    PatFreeTree(node->pFirstChild);
    // Siblings are followed only for a node with a parent: a root's pNextSibling is never read,
    // while the recursive call on a first child frees that child's whole sibling list.
    QueryInfo *next = node->pParent == nullptr ? nullptr : node->pNextSibling;
    PatFreeBlock(node);
    node = next;
  }
}

QueryInfo *PatBuildQueryTree(const PrnInfoEx &record, uint32_t flags, uint32_t &error) {
  QueryInfo *root = PatCreateNode(nullptr, kPatQueryRoot, nullptr, 0);
  if (root == nullptr) return fail(nullptr, error);
  if ((flags & kAskDeviceId) != 0 && PatCreateNode(root, kPatDeviceIdNode, nullptr, 0) == nullptr)
    return fail(root, error);
  PatBuffer *text = PatBufferCreate(kQueryStep, 1);
  if (text == nullptr) return fail(root, error);
  const int built = build_text(text, record, flags);
  // A built value of 0 adds no PJL node and still succeeds; -1, or a failed node, frees the tree.
  const bool added = built == 0 || (built > 0 && PatCreateNode(root, kPatPjlNode, text->data, text->used) != nullptr);
  PatBufferFree(text);
  if (!added) return fail(root, error);
  return root;
}

QueryInfo *PatBuildEmulUniqQueryTree(uint32_t &error) {
  QueryInfo *root = PatCreateNode(nullptr, kPatQueryRoot, nullptr, 0);
  if (root == nullptr || PatCreateNode(root, kPatPjlNode, kEmulUniqQuery, sizeof kEmulUniqQuery) == nullptr)
    return fail(root, error);
  return root;
}
