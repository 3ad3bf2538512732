// Global memory blocks and list nodes.
#include "blocks.hpp"

#include "plat/memory.h"

// Allocates global memory blocks and keeps singly linked lists of PatNode records chained through
// pNext. PatAlloc stamps a fresh zero-filled block as a node, and the head-pointer functions
// append at the tail, find by wId, unlink and free, or free a whole chain. The PatListHandle
// functions wrap these and copy every change of head and count into the record through head_slot
// and count_slot, so list.head must equal *head_slot before each call. Removal and freeing release
// nodes with GlobalFree, so every node handed in must come from these allocators.
PatNode *PatAlloc(uint32_t size) {
  if (size < sizeof(PatNode)) return nullptr;
  auto *node = static_cast<PatNode *>(PatAllocBlock(size));
  if (node == nullptr) return nullptr;
  node->pNext = nullptr;
  node->cbNode = size;
  return node;
}

void *PatAllocBlock(uint32_t size) { return GlobalAlloc(GPTR, size); }

void PatFreeBlock(void *block) {
  if (block != nullptr) GlobalFree(block);
}

// Walks to the tail on every call; the node's own pNext is kept, so a chain passed in is appended
// whole.
PatNode *PatAppendNode(PatNode *head, PatNode *node) {
  if (head == nullptr) return node;
  PatNode *tail = head;
  while (tail->pNext != nullptr) tail = tail->pNext;
  tail->pNext = node;
  return head;
}

PatNode *PatFindNodeById(PatNode *head, uint16_t id) {
  for (PatNode *node = head; node != nullptr; node = node->pNext)
    if (node->wId == id) return node;
  return nullptr;
}

// A node that is not in the list is neither unlinked nor freed, and the head changes only when the
// first node goes.
PatNode *PatRemoveNode(PatNode *head, PatNode *node) {
  if (head == nullptr || node == nullptr) return head;
  if (head == node) {
    PatNode *next = head->pNext;
    PatFreeBlock(node);
    return next;
  }
  for (PatNode *before = head; before->pNext != nullptr; before = before->pNext) {
    if (before->pNext == node) {
      before->pNext = node->pNext;
      PatFreeBlock(node);
      break;
    }
  }
  return head;
}

void PatFreeList(PatNode *head) {
  while (head != nullptr) {
    PatNode *next = head->pNext;
    PatFreeBlock(head);
    head = next;
  }
}

void PatListAppend(PatListHandle &list, PatNode *node) {
  list.head = PatAppendNode(list.head, node);
  *list.head_slot = list.head;
  ++*list.count_slot;
}

// Clears the handle and the record's slots so neither keeps pointing at freed blocks.
void PatListFree(PatListHandle &list) {
  PatFreeList(list.head);
  list.head = nullptr;
  *list.head_slot = nullptr;
  *list.count_slot = 0;
}

PatNode *PatListFind(const PatListHandle &list, uint16_t id) { return PatFindNodeById(list.head, id); }

// Membership is checked first so that a foreign node is not freed and the count is not lowered for
// it.
void PatListRemove(PatListHandle &list, PatNode *node) {
  PatNode *member = list.head;
  while (member != nullptr && member != node) member = member->pNext;
  if (member == nullptr) return;
  list.head = PatRemoveNode(list.head, node);
  *list.head_slot = list.head;
  if (*list.count_slot > 0) --*list.count_slot;
}
