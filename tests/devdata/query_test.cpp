// The query builders and the check that a reply answers its query.
#include <gtest/gtest.h>

#include <string>

#include "devdata/devdata.h"
#include "plat/errors.h"
#include "plat/testing.h"
#include "record_owner.hpp"
#include "reply_tree.hpp"

namespace {

using devdata_test::add_tray;
using devdata_test::node_text;
using devdata_test::OwnedRecord;
using devdata_test::OwnedTree;
using devdata_test::ReplyTree;

// Every query text begins with this sequence and a bare @PJL line, and ends with kEnd.
const std::string kStart = "\x1b%-12345X@PJL\r\n";
const std::string kEnd = "\x1b%-12345X";
const std::string kConfig = "@PJL INFO CONFIG\r\n";
const std::string kOutBin = "@PJL INFO OUTBINSTATUS\r\n";
// Per the cases, tray id 2, or an empty tray list, adds these bypass-tray inquiries.
const std::string kBypass = "@PJL INQUIRE INTRAYMSIZE\r\n@PJL INQUIRE INTRAYMMEDIA\r\n@PJL INQUIRE INTRAYMULTI\r\n";

// The four INQUIRE lines for INTRAYn. Per the cases, tray id 3 asks INTRAY1, 4 asks INTRAY2, 5
// asks INTRAY3 and 6 asks INTRAY4, while 9 asks nothing.
std::string tray_block(int n) {
  const std::string tray = "INTRAY" + std::to_string(n);
  return "@PJL INQUIRE " + tray + "SIZE\r\n@PJL INQUIRE " + tray + "QUANT\r\n@PJL INQUIRE " + tray +
         "MEDIA\r\n@PJL INQUIRE " + tray + "\r\n";
}

// The children's ids in order, and the PJL text (without its NUL) of child
// 1000 when there is one.
struct Shape {
  std::vector<uint32_t> ids;
  std::string text;
};

// Walks the root's children in sibling order and checks each parent link. Children other than 1000
// must carry no data. Child 1000's text must end in a NUL, which is stripped.
Shape shape_of(const QueryInfo *root) {
  Shape shape;
  for (const QueryInfo *child = root->pFirstChild; child != nullptr; child = child->pNextSibling) {
    shape.ids.push_back(child->dwId);
    EXPECT_EQ(child->pParent, root);
    if (child->dwId != 1000) {
      EXPECT_EQ(child->cbData, 0u);
      continue;
    }
    const std::string data = node_text(child);
    EXPECT_FALSE(data.empty());
    if (data.empty()) continue;
    EXPECT_EQ(data.back(), '\0') << "the data length counts the terminating zero";
    shape.text = data.substr(0, data.size() - 1);
  }
  return shape;
}

// Per the cases: 0x2, 0x400 and 0x80000 add device-id child 1002, and 0x100 and 0x20000 add the
// configuration query. 0x8 adds trays, 0x10 the output bin, and 0x1 alone asks nothing. Child 1002
// always comes before 1000.
TEST(DevdataQuery, TextsByFlagsAndTrays) {
  const struct {
    const char *name;
    std::vector<uint16_t> trays;
    uint32_t flags;
    std::vector<uint32_t> ids;
    std::string text;
  } cases[] = {
      {"every flag, trays 3 4 2", {3, 4, 2}, 0xFFFFFFFFu, {1002, 1000},
       kStart + kConfig + tray_block(1) + tray_block(2) + kBypass + kOutBin + kEnd},
      {"device id only", {3}, 0x2, {1002}, ""},
      {"device id by 0x80000 and configuration by 0x100", {}, 0x80100, {1002, 1000}, kStart + kConfig + kEnd},
      {"device id by 0x400, configuration by 0x20000", {}, 0x20400, {1002, 1000}, kStart + kConfig + kEnd},
      {"no tray list", {}, 0x8, {1000}, kStart + tray_block(1) + kBypass + kEnd},
      {"trays 6 then 3", {6, 3}, 0x8, {1000}, kStart + tray_block(4) + tray_block(1) + kEnd},
      {"tray 5 and an unknown tray", {5, 9}, 0x8, {1000}, kStart + tray_block(3) + kEnd},
      {"output bin", {}, 0x10, {1000}, kStart + kOutBin + kEnd},
      {"nothing asked", {}, 0x1, {}, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    OwnedRecord record;
    for (uint16_t tray : c.trays) add_tray(record, tray);
    // Setting a non-zero error first shows that a successful call resets it to 0.
    SetLastError(5);
    // Version 2 is the one accepted; the root always has id 1 and no parent.
    OwnedTree tree(PatCreateQueryInfo(record.info(), 2, c.flags));
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(GetLastError(), 0u);
    EXPECT_EQ(tree->dwId, 1u);
    EXPECT_EQ(tree->pParent, nullptr);
    const Shape shape = shape_of(tree.get());
    EXPECT_EQ(shape.ids, c.ids);
    EXPECT_EQ(shape.text, c.text);
  }
}

// A tray list with repeated ids asks each again: the text grows past the
// first 1024 bytes instead of overrunning them.
TEST(DevdataQuery, RepeatedTraysGrowTheText) {
  OwnedRecord record;
  std::string expected = kStart;
  for (int i = 0; i < 40; ++i) {
    add_tray(record, 6);
    expected += tray_block(4);
  }
  expected += kEnd;
  // Guards that the 40 repeated blocks push the text past 4096 bytes, so the growth path is really
  // exercised.
  ASSERT_GT(expected.size(), 4096u);
  OwnedTree tree(PatCreateQueryInfo(record.info(), 2, 0x8));
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(shape_of(tree.get()).text, expected);
}

// Memory that runs out anywhere gives 8 and leaves no block behind.
TEST(DevdataQuery, EachAllocationFailingInTurn) {
  OwnedRecord record;
  add_tray(record, 3);
  add_tray(record, 4);
  LONG allocations = 0;
  {
    // A successful build first counts how many allocations a full query needs.
    const LONG before = PlatTestAllocationCount();
    OwnedTree tree(PatCreateQueryInfo(record.info(), 2, 0xFFFFFFFFu));
    ASSERT_NE(tree, nullptr);
    allocations = PlatTestAllocationCount() - before;
  }
  ASSERT_GE(allocations, 3);
  for (LONG n = 1; n <= allocations; ++n) {
    SCOPED_TRACE(n);
    const LONG live = PlatTestLiveBlocks();
    // Makes the n-th allocation fail, so each one fails once in turn. The error is read before
    // failures are turned off again with 0.
    PlatTestFailAllocation(n, FALSE);
    QueryInfo *tree = PatCreateQueryInfo(record.info(), 2, 0xFFFFFFFFu);
    const uint32_t error = GetLastError();
    PlatTestFailAllocation(0, FALSE);
    EXPECT_EQ(tree, nullptr);
    EXPECT_EQ(error, 8u);
    EXPECT_EQ(PlatTestLiveBlocks(), live);
  }
  // The emulation query fails with 8 too when its first allocation fails.
  PlatTestFailAllocation(1, FALSE);
  EXPECT_EQ(PatCreateEmulUniqQueryInfo(record.info(), 2, 15, 0), nullptr);
  EXPECT_EQ(GetLastError(), 8u);
  PlatTestFailAllocation(0, FALSE);
}

TEST(DevdataQuery, EmulationUniqueQuery) {
  OwnedRecord record;
  SetLastError(5);
  // The last argument does not show up in the text.
  OwnedTree tree(PatCreateEmulUniqQueryInfo(record.info(), 2, 15, 0xDEADBEEF));
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(GetLastError(), 0u);
  const Shape shape = shape_of(tree.get());
  EXPECT_EQ(shape.ids, std::vector<uint32_t>{1000});
  EXPECT_EQ(shape.text, "\x1b%-12345X@PJL\r\n@PJL INFO MELV\r\n\x1b%-12345X");

  // 15 is accepted and 14 is refused with 87.
  EXPECT_EQ(PatCreateEmulUniqQueryInfo(record.info(), 2, 14, 0), nullptr);
  EXPECT_EQ(GetLastError(), 87u);
}

TEST(DevdataQuery, BadArgumentsGive87) {
  // A record built with 912 is refused with 87, and one built with 913 is accepted. Version 3 is
  // refused as well.
  OwnedRecord record, small(912), just_enough(913);
  EXPECT_EQ(PatCreateQueryInfo(record.info(), 3, 0xFFFF), nullptr);
  EXPECT_EQ(GetLastError(), 87u);
  EXPECT_EQ(PatCreateQueryInfo(small.info(), 2, 0xFFFF), nullptr);
  EXPECT_EQ(GetLastError(), 87u);
  OwnedTree tree(PatCreateQueryInfo(just_enough.info(), 2, 0x4));
  EXPECT_NE(tree, nullptr);
}

// The reply check: every category the query asks for is answered, with a
// form feed after it; an asked-for device id is there.
TEST(DevdataReplyCheck, MissingRepliesAndBadTrees) {
  const std::string query = kStart + kConfig + kOutBin + kEnd;
  // Each answered category is its echoed command line followed by data and a closing form feed.
  const std::string config = "@PJL INFO CONFIG\r\nDUPLEX\r\n\f";
  const std::string outbin = "@PJL INFO OUTBINSTATUS\r\nUPPER=READY\r\n\f";
  const struct {
    const char *name;
    std::string query;
    bool ask_id;
    bool send_pjl;
    std::string pjl;
    bool send_id;
    std::string id;
    uint32_t error;
  } cases[] = {
      {"all answered", query, true, true, config + outbin, true, "MFG:M;", 0},
      {"answers in another order", query, false, true, outbin + config, false, "", 0},
      {"config echoed without its form feed", kStart + kConfig + kEnd, false, true, "@PJL INFO CONFIG\r\nDUPLEX\r\n",
       false, "", PAT_ERROR_NO_REPLY},
      {"one category missing", query, false, true, config, false, "", PAT_ERROR_NO_REPLY},
      {"a later block's form feed counts", query, false, true, "\f@PJL INFO CONFIG\r\n" + outbin, false, "", 0},
      {"device id asked, not answered", query, true, true, config + outbin, false, "", PAT_ERROR_NO_REPLY},
      {"device id asked, answered empty", query, true, true, config + outbin, true, "", PAT_ERROR_NO_REPLY},
      {"no PJL reply", query, false, false, "", false, "", PAT_ERROR_NO_REPLY},
      {"empty PJL reply", query, false, true, "", false, "", PAT_ERROR_NO_REPLY},
      {"a syntax error before the answer", kStart + kConfig + kEnd, false, true,
       "@PJL INFO X\r\nA=\n" + config, false, "", PAT_ERROR_NO_REPLY},
      {"a syntax error in the query", "@PJL INFO CONFIG\r\nMEMORY=\r\n", false, true, config, false, "",
       ERROR_INVALID_DATA},
  };
  // A return of 1 goes with last error 0, and 0 with the case's error. The earlier SetLastError(5)
  // shows the error is always written.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ReplyTree tree;
    tree.query(c.query, c.ask_id);
    if (c.send_pjl) tree.pjl(c.pjl);
    if (c.send_id) tree.device_id(c.id);
    OwnedRecord record;
    SetLastError(5);
    EXPECT_EQ(PatSetCentroDataTo(tree.node(), 0, record.info(), 2), c.error == 0 ? 1 : 0);
    EXPECT_EQ(GetLastError(), c.error);
  }
  // A reply tree whose root id is 4 is refused with 87.
  ReplyTree root4(4);
  OwnedRecord record;
  EXPECT_EQ(PatSetCentroDataTo(root4.node(), 0, record.info(), 2), 0);
  EXPECT_EQ(GetLastError(), 87u);
}

}  // namespace
