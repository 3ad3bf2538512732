// Building query trees: the nodes the status monitor frees one by one, and
// the PJL and device-id queries it sends to the printer.
#pragma once

#include <cstdint>

#include "devdata/devdata.h"

// Node ids of query and reply trees.
constexpr uint32_t kPatQueryRoot = 1;
constexpr uint32_t kPatReplyRoot = 2;
constexpr uint32_t kPatEmulUniqReplyRoot = 3;
constexpr uint32_t kPatPjlNode = 1000;
constexpr uint32_t kPatDeviceIdNode = 1002;
constexpr uint16_t kPatMelvEmulation = 15;

// A node with the id, zeroed links and a copy of `length` bytes of data,
// appended as the parent's last child when a parent is given; null when the
// data is null with a non-zero length or memory runs out.
QueryInfo *PatCreateNode(QueryInfo *parent, uint32_t id, const void *data, uint32_t length);
// Appends the node as the parent's last child; 0 for a null parent or
// node, or a node that already has a parent or a next sibling.
int PatAppendChildNode(QueryInfo *parent, QueryInfo *node);
// Frees the node and everything below it.
void PatFreeTree(QueryInfo *node);

// The query of the flags for the record (root 1); null with `error` set to
// 8 when memory runs out.
QueryInfo *PatBuildQueryTree(const PrnInfoEx &record, uint32_t flags, uint32_t &error);
// The emulation-unique query of emulation 15.
QueryInfo *PatBuildEmulUniqQueryTree(uint32_t &error);
