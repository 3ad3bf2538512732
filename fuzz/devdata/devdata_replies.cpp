// Reply trees from a printer through a status monitor, read into a
// printer-information record as PatSetCentroDataTo does. The first byte
// picks the tree: bit 0 attaches the query of the flags in the second byte
// (bit 1 of those asks for the device id), bit 1 makes the root the
// emulation-unique one; the third byte is where the rest splits into the
// PJL reply and the device id (as a share of 255), each an exactly sized
// node without a terminating NUL.
//
// Checks: the parse finishes with 0 or one of its errors; the record's
// counts equal the lengths of its lists; the PJL stand-ins 1001 and 1002
// never remain; every text is zero-ended within its field.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "devdata/devdata.h"
#include "info_record.hpp"
#include "plat/errors.h"
#include "query_build.hpp"
#include "reply_dispatch.hpp"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// A node the monitor built: an exactly sized block, so a read past its
// data is caught.
struct Node {
  std::vector<unsigned char> bytes;
  Node(uint32_t id, const void *data, size_t length) : bytes(sizeof(QueryInfo) + length) {
    node()->dwId = id;
    node()->cbData = static_cast<uint32_t>(length);
    if (length != 0) std::memcpy(bytes.data() + sizeof(QueryInfo), data, length);
  }
  QueryInfo *node() { return reinterpret_cast<QueryInfo *>(bytes.data()); }
};

void link(QueryInfo *parent, QueryInfo *child) {
  child->pParent = parent;
  if (parent->pLastChild == nullptr)
    parent->pFirstChild = child;
  else
    parent->pLastChild->pNextSibling = child;
  parent->pLastChild = child;
}

template <typename NodeType>
uint32_t length_of(const NodeType *node) {
  uint32_t count = 0;
  for (; node != nullptr; node = reinterpret_cast<const NodeType *>(node->pNext)) ++count;
  return count;
}

void check_record(const PrnInfoEx &r) {
  check(length_of(r.pEngineStatus) == r.cEngineStatus);
  check(length_of(r.pLoadedEmul) == r.cLoadedEmul);
  check(length_of(r.pTrayInfo) == r.cTrayInfo);
  check(length_of(r.pOutBinInfo) == r.cOutBinInfo);
  check(length_of(r.pDeviceInfo) == r.cDeviceInfo);
  check(length_of(r.pEmulUniqInfo) == r.cEmulUniqInfo);
  check(length_of(r.pCounterInfo) == r.cCounterInfo);
  check(r.pSupplyInfo == nullptr);
  for (const PatOptionNode *o = r.pDeviceInfo; o != nullptr; o = reinterpret_cast<const PatOptionNode *>(o->pNext))
    check(o->wId != 1001 && o->wId != 1002);
  for (const PatEmulationNode *e = r.pLoadedEmul; e != nullptr; e = reinterpret_cast<const PatEmulationNode *>(e->pNext))
    check(std::memchr(e->szVersion, 0, sizeof e->szVersion) != nullptr);
  for (const PatEngineStatusNode *s = r.pEngineStatus; s != nullptr;
       s = reinterpret_cast<const PatEngineStatusNode *>(s->pNext))
    check(std::memchr(s->szDetail, 0, sizeof s->szDetail) != nullptr);
  if (r.pEmulUniqInfo != nullptr) check(std::memchr(r.pEmulUniqInfo->szOther, 0, sizeof r.pEmulUniqInfo->szOther));
}

void release(PrnInfoEx &r) {
  for (const char *name : kPatInfoStringNames) PatSetInfoString(&r, name, nullptr);
  for (const char *name : kPatInfoListNames) PatClearInfoList(&r, name);
}

// The library's own query, copied into nodes of the monitor's.
void attach_query(QueryInfo *root, uint8_t flags, std::vector<Node> &nodes) {
  alignas(8) unsigned char record_bytes[1024] = {};
  auto *record = reinterpret_cast<PrnInfoEx *>(record_bytes);
  record->cbSize = sizeof record_bytes;
  uint32_t error = 0;
  QueryInfo *query = PatBuildQueryTree(*record, flags, error);
  check(query != nullptr);
  nodes.emplace_back(1, nullptr, 0);
  QueryInfo *sent = nodes.back().node();  // the block stays where it is as the vector grows
  link(root, sent);
  for (const QueryInfo *child = query->pFirstChild; child != nullptr; child = child->pNextSibling) {
    nodes.emplace_back(child->dwId, reinterpret_cast<const unsigned char *>(child) + sizeof(QueryInfo), child->cbData);
    link(sent, nodes.back().node());
  }
  PatFreeTree(query);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 3) return 0;
  const uint8_t shape = data[0], flags = data[1];
  const size_t rest = size - 3;
  const size_t split = rest * data[2] / 255;
  const char *text = reinterpret_cast<const char *>(data + 3);

  const uint32_t melv = 15;
  std::vector<Node> nodes;
  nodes.reserve(8);
  nodes.emplace_back((shape & 2) != 0 ? 3 : 2, &melv, (shape & 2) != 0 ? sizeof melv : 0);
  QueryInfo *root = nodes.front().node();
  if ((shape & 1) != 0) attach_query(root, flags, nodes);
  nodes.emplace_back(1000, text, split);
  link(root, nodes.back().node());
  nodes.emplace_back(1002, text + split, rest - split);
  link(root, nodes.back().node());

  alignas(8) unsigned char record_bytes[1024] = {};
  auto *record = reinterpret_cast<PrnInfoEx *>(record_bytes);
  record->cbSize = sizeof record_bytes;
  const uint32_t error = PatParseReplyTree(kPatReplyTable, root, record);
  check(error == 0 || error == ERROR_INVALID_PARAMETER || error == ERROR_INVALID_DATA ||
        error == ERROR_NOT_ENOUGH_MEMORY || error == PAT_ERROR_NO_REPLY);
  check_record(*record);
  release(*record);
  return 0;
}
