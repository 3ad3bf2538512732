// Memory blocks, growable buffers, arrays, lists and keyword tables.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "blocks.hpp"
#include "buffer.hpp"
#include "keywords.hpp"
#include "plat/memory.h"
#include "plat/testing.h"

namespace {

std::string contents(const PatBuffer *buffer) {
  // Only the used bytes count; the allocated block may be larger.
  return std::string(reinterpret_cast<const char *>(buffer->data), buffer->used);
}

TEST(DevdataBuffer, FirstWriteAllocatesWholeStepsAndLaterGrowthKeepsTheBytes) {
  // The arguments are a step of 8 and no initial steps, so nothing is allocated until the first
  // write.
  PatBuffer *buffer = PatBufferCreate(8, 0);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(buffer->data, nullptr);
  ASSERT_EQ(PatBufferWrite(buffer, "abc", 3), 1);
  EXPECT_EQ(GlobalSize(buffer->data), 8u);
  ASSERT_EQ(PatBufferWrite(buffer, "defghijklmnopqrst", 17), 1);  // 20 bytes: 3 steps
  // Sizes grow in whole steps: 20 bytes round up to three 8-byte steps, 24.
  EXPECT_EQ(GlobalSize(buffer->data), 24u);
  EXPECT_EQ(contents(buffer), "abcdefghijklmnopqrst");
  // A zero-length write of null succeeds and changes neither the data nor the size.
  EXPECT_EQ(PatBufferWrite(buffer, nullptr, 0), 1);
  EXPECT_EQ(PatBufferSize(buffer), 20u);
  PatBufferFree(buffer);
}

TEST(DevdataBuffer, CursorOperations) {
  PatBuffer *buffer = PatBufferCreate(4, 2);
  ASSERT_NE(buffer, nullptr);
  // Two initial steps of 4 are allocated at creation.
  EXPECT_EQ(GlobalSize(buffer->data), 8u);
  PatBufferWrite(buffer, "helloworld", 10);

  ASSERT_EQ(PatBufferSeek(buffer, 5, kPatSeekSet), 1);
  // Inserting at the cursor shifts the tail up, and the cursor moves past the inserted bytes to 7.
  ASSERT_EQ(PatBufferInsert(buffer, ", ", 2), 1);
  EXPECT_EQ(contents(buffer), "hello, world");
  EXPECT_EQ(buffer->cursor, 7u);

  // A seek from the end counts back from the used length: 12 - 7 = 5.
  ASSERT_EQ(PatBufferSeek(buffer, -7, kPatSeekEnd), 1);
  EXPECT_EQ(buffer->cursor, 5u);
  // Removal takes bytes after the cursor and closes the gap.
  ASSERT_EQ(PatBufferRemove(buffer, 2), 1);
  EXPECT_EQ(contents(buffer), "helloworld");

  ASSERT_EQ(PatBufferSeek(buffer, 2, kPatSeekCurrent), 1);
  // Seeking 2 from 5 lands on 7. The read returns a pointer into the data and moves the cursor
  // past the 3 bytes, to the end.
  const uint8_t *bytes = PatBufferRead(buffer, 3);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(bytes), 3), "rld");
  EXPECT_EQ(PatBufferRead(buffer, 1), nullptr);  // at the end

  // Overwriting inside the data keeps the used length.
  PatBufferSeek(buffer, 0, kPatSeekSet);
  PatBufferWrite(buffer, "J", 1);
  EXPECT_EQ(contents(buffer), "Jelloworld");

  // Detach hands over the data block, a GlobalAlloc block freed with GlobalFree, and leaves the
  // buffer empty. The buffer itself still needs PatBufferFree.
  uint8_t *block = PatBufferDetach(buffer);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(std::memcmp(block, "Jelloworld", 10), 0);
  EXPECT_EQ(buffer->data, nullptr);
  EXPECT_EQ(buffer->used, 0u);
  EXPECT_EQ(buffer->cursor, 0u);
  GlobalFree(block);
  PatBufferFree(buffer);
}

// Moving "the bytes from the cursor to the end" with the cursor past the
// end would move a negative length; such an insert and a seek before the
// start are refused and change nothing.
TEST(DevdataBuffer, RefusesWhatWouldReachOutsideTheData) {
  PatBuffer *buffer = PatBufferCreate(16, 1);
  PatBufferWrite(buffer, "abcd", 4);

  ASSERT_EQ(PatBufferSeek(buffer, 2, kPatSeekSet), 1);
  // From cursor 2: -3 from the current position, -5 from the end and -1 from the start would all
  // go below 0, and 4 is no seek origin. Each is refused and the cursor stays at 2.
  EXPECT_EQ(PatBufferSeek(buffer, -3, kPatSeekCurrent), 0);
  EXPECT_EQ(PatBufferSeek(buffer, -5, kPatSeekEnd), 0);
  EXPECT_EQ(PatBufferSeek(buffer, -1, kPatSeekSet), 0);
  EXPECT_EQ(PatBufferSeek(buffer, 0, 4), 0);
  EXPECT_EQ(buffer->cursor, 2u);

  EXPECT_EQ(PatBufferRemove(buffer, 3), 0);  // only 2 bytes behind the cursor
  EXPECT_EQ(contents(buffer), "abcd");

  // Seeking past the used length is allowed.
  ASSERT_EQ(PatBufferSeek(buffer, 6, kPatSeekSet), 1);
  // An insert at cursor 6 with only 4 bytes used is refused, and nothing moves.
  EXPECT_EQ(PatBufferInsert(buffer, "xy", 2), 0);
  EXPECT_EQ(contents(buffer), "abcd");
  EXPECT_EQ(buffer->cursor, 6u);

  // A write past the end is fine: the gap reads as zeros.
  ASSERT_EQ(PatBufferWrite(buffer, "z", 1), 1);
  // The write fills bytes 4 and 5 with zeros and sets the used length to 7.
  EXPECT_EQ(contents(buffer), std::string("abcd\0\0z", 7));
  PatBufferFree(buffer);
}

TEST(DevdataBuffer, FailedGrowthLeavesTheBufferAsItWas) {
  PatBuffer *buffer = PatBufferCreate(4, 1);
  // Four bytes fill the one 4-byte step exactly, so the next write or insert has to grow the
  // block.
  PatBufferWrite(buffer, "abcd", 4);
  uint8_t *before = buffer->data;
  // The first argument picks which upcoming allocation fails, 1 for the next one; the later call
  // with 0 turns failing off.
  PlatTestFailAllocation(1, FALSE);
  EXPECT_EQ(PatBufferWrite(buffer, "e", 1), 0);
  PlatTestFailAllocation(1, FALSE);
  EXPECT_EQ(PatBufferInsert(buffer, "e", 1), 0);
  PlatTestFailAllocation(0, FALSE);
  EXPECT_EQ(buffer->data, before);
  EXPECT_EQ(contents(buffer), "abcd");
  EXPECT_EQ(buffer->cursor, 4u);
  PatBufferFree(buffer);

  PlatTestFailAllocation(2, FALSE);  // the data block of a new buffer
  // The live block count must not change, so a create whose data block fails must also release
  // what it already allocated.
  const LONG live = PlatTestLiveBlocks();
  EXPECT_EQ(PatBufferCreate(4, 1), nullptr);
  EXPECT_EQ(PlatTestLiveBlocks(), live);
}

// Returns -1 when PatArrayCopyAt finds no element, since value is only written on success.
int element(const PatArray *array, uint32_t index) {
  int value = -1;
  PatArrayCopyAt(array, index, &value);
  return value;
}

TEST(DevdataArray, InsertAppendGetAndWalk) {
  PatArray *array = PatCreateArray(sizeof(int), 2, 1);
  ASSERT_NE(array, nullptr);
  for (int value : {10, 20, 30}) ASSERT_EQ(PatArrayAppend(array, &value), 1);

  const int first = 5;
  // Indices count from 1, so inserting at 1 puts the element first.
  ASSERT_EQ(PatArrayInsertAt(array, &first, 1), 1);  // shifts all three up, in order
  const int last = 40;
  ASSERT_EQ(PatArrayInsertAt(array, &last, 5), 1);  // count + 1 appends
  const int far = 50;
  ASSERT_EQ(PatArrayInsertAt(array, &far, 99), 1);  // beyond: appends too
  const int middle = 25;
  ASSERT_EQ(PatArrayInsertAt(array, &middle, 4), 1);
  // Index 0 is refused, while any index above the count appends.
  EXPECT_EQ(PatArrayInsertAt(array, &middle, 0), 0);  // elements count from 1

  ASSERT_EQ(PatArrayCount(array), 7u);
  std::vector<int> seen;
  PatArrayCursor cursor{};
  PatArrayCursorInit(array, cursor);
  int value = 0;
  while (PatArrayCursorNext(cursor, &value)) seen.push_back(value);
  EXPECT_EQ(seen, (std::vector<int>{5, 10, 20, 25, 30, 40, 50}));

  PatArrayCursorInit(array, cursor);
  void *pointer = nullptr;
  ASSERT_EQ(PatArrayCursorNextPtr(cursor, &pointer), 1);
  // PatArrayCursorNextPtr gives a pointer into the array's storage, the same one PatArrayGet
  // returns for that index.
  EXPECT_EQ(pointer, PatArrayGet(array, 1));

  EXPECT_EQ(element(array, 7), 50);
  EXPECT_EQ(PatArrayGet(array, 8), nullptr);
  EXPECT_EQ(PatArrayGet(array, 0), nullptr);
  // Copying out of range returns 0 and leaves value unchanged.
  EXPECT_EQ(PatArrayCopyAt(array, 8, &value), 0);
  PatFreeArray(array);
}

TEST(DevdataArray, RefusesSizesItCannotHold) {
  EXPECT_EQ(PatCreateArray(0, 4, 1), nullptr);
  // Element and step sizes of 0x10000 are refused, for arrays and buffers alike.
  EXPECT_EQ(PatCreateArray(0x10000, 0x10000, 1), nullptr);
  EXPECT_EQ(PatBufferCreate(0x10000, 0x10000), nullptr);
}

PatNode *node(uint16_t id) {
  // PatAlloc returns a zero-filled node with its head set, so only the id needs filling in.
  PatNode *made = PatAlloc(24);
  made->wId = id;
  return made;
}

std::vector<int> ids(const PatNode *head) {
  std::vector<int> out;
  for (; head != nullptr; head = head->pNext) out.push_back(head->wId);
  return out;
}

TEST(DevdataLists, NodesAreZeroFilledBlocksWithTheirHeadSet) {
  PatNode *made = PatAlloc(280);
  ASSERT_NE(made, nullptr);
  // cbNode records the requested size, and the block is exactly that size.
  EXPECT_EQ(made->cbNode, 280u);
  EXPECT_EQ(made->pNext, nullptr);
  EXPECT_EQ(GlobalSize(made), 280u);
  const auto *bytes = reinterpret_cast<const unsigned char *>(made);
  for (size_t i = 12; i < 280; ++i) ASSERT_EQ(bytes[i], 0) << i;
  GlobalFree(made);
  EXPECT_EQ(PatAlloc(4), nullptr);  // too small for the head
  PlatTestFailAllocation(1, FALSE);
  // A failed allocation makes PatAlloc return null.
  EXPECT_EQ(PatAlloc(16), nullptr);
}

TEST(DevdataLists, AppendFindRemoveAndFree) {
  const LONG live = PlatTestLiveBlocks();
  PatNode *head = nullptr;
  PatNode *first = node(3);
  // Appending to a null head returns the new node as the head, so the result must always be stored
  // back.
  head = PatAppendNode(head, first);
  EXPECT_EQ(head, first);
  PatNode *second = node(4);
  PatNode *third = node(2);
  PatNode *twin = node(4);
  for (PatNode *next : {second, third, twin}) head = PatAppendNode(head, next);
  EXPECT_EQ(ids(head), (std::vector<int>{3, 4, 2, 4}));

  EXPECT_EQ(PatFindNodeById(head, 4), second);  // the first with that id
  EXPECT_EQ(PatFindNodeById(head, 9), nullptr);

  head = PatRemoveNode(head, third);  // middle
  EXPECT_EQ(ids(head), (std::vector<int>{3, 4, 4}));
  head = PatRemoveNode(head, first);  // head
  EXPECT_EQ(ids(head), (std::vector<int>{4, 4}));
  head = PatRemoveNode(head, twin);  // tail
  EXPECT_EQ(ids(head), (std::vector<int>{4}));

  PatNode *stranger = node(4);
  // A node that is not in the list leaves the list unchanged and the head is returned, so the
  // caller still owns the node and frees it.
  EXPECT_EQ(PatRemoveNode(head, stranger), head);  // not in the list: kept
  GlobalFree(stranger);

  PatFreeList(head);
  // After three removals and the stranger's GlobalFree, only one node remains for PatFreeList. The
  // count returning to where it began therefore shows that PatRemoveNode frees each node it
  // unlinks.
  EXPECT_EQ(PlatTestLiveBlocks(), live);
}

TEST(DevdataLists, HandlesKeepHeadAndCount) {
  PatNode *head = nullptr;
  uint32_t count = 0;
  // The handle holds the addresses of the caller's head and count, so every list operation updates
  // those two variables directly.
  PatListHandle list{nullptr, &head, &count};
  PatListAppend(list, node(5));
  PatListAppend(list, node(6));
  PatListAppend(list, node(7));
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(ids(head), (std::vector<int>{5, 6, 7}));
  PatNode *six = PatListFind(list, 6);
  ASSERT_NE(six, nullptr);
  PatListRemove(list, six);
  EXPECT_EQ(count, 2u);
  PatListRemove(list, list.head);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(ids(head), (std::vector<int>{7}));
  PatListFree(list);
  // Freeing through the handle also clears the caller's head and count.
  EXPECT_EQ(head, nullptr);
  EXPECT_EQ(count, 0u);
}

TEST(DevdataKeywords, LookupIsExactAndEndsInTheEndRowsValue) {
  const PatKeyword table[] = {{"A4", 8}, {"A3", 5}, {"A4", 99}, {nullptr, -7}};
  const PatKeyword end_only[] = {{nullptr, 255}};
  const struct {
    const char *text;
    const PatKeyword *table;
    int32_t value;
  } cases[] = {
      {"A4", table, 8},      {"A3", table, 5},     {"a4", table, -7},  {"A4 ", table, -7},
      {"", table, -7},       {nullptr, table, -1}, {"A4", nullptr, -1}, {"Kestro", end_only, 255},
  };
  // The first matching row wins, so the first "A4" gives 8. A miss, including different case or a
  // trailing blank, gives the value of the closing null row. A null text or a null table gives -1.
  for (const auto &c : cases) EXPECT_EQ(PatLookupKeyword(c.text, c.table), c.value) << (c.text ? c.text : "null");

  const PatCode codes[] = {{0x1, 1}, {0x800, 3}, {0, 0}};
  EXPECT_EQ(PatLookupCode(0x800, codes), 3);
  // 0x801 combines two listed codes but equals neither row, so the lookup gives 0.
  EXPECT_EQ(PatLookupCode(0x801, codes), 0);  // single bits only
}

}  // namespace
