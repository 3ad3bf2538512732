// Global memory blocks and the singly linked lists of a PrnInfoEx. Every
// block is a fixed, zero-filled block of the layer's global memory, so the
// status monitor frees what it is handed with GlobalFree.
#pragma once

#include <cstdint>

#include "devdata/devdata.h"

// A zero-filled block of `size` bytes whose list-node head is set (next
// null, size field = size); null when memory runs out. `size` must hold
// the head.
PatNode *PatAlloc(uint32_t size);
// A zero-filled block without a node head (texts, buffers); null when
// memory runs out.
void *PatAllocBlock(uint32_t size);
void PatFreeBlock(void *block);

// Lists by head pointer.
PatNode *PatAppendNode(PatNode *head, PatNode *node);
PatNode *PatFindNodeById(PatNode *head, uint16_t id);
PatNode *PatRemoveNode(PatNode *head, PatNode *node);
void PatFreeList(PatNode *head);

// A list of a record: where its head and its count are stored.
struct PatListHandle {
  PatNode *head;
  PatNode **head_slot;
  uint32_t *count_slot;
};

void PatListAppend(PatListHandle &list, PatNode *node);
void PatListFree(PatListHandle &list);
PatNode *PatListFind(const PatListHandle &list, uint16_t id);
// Unlinks and frees one node, one less in the count.
void PatListRemove(PatListHandle &list, PatNode *node);
