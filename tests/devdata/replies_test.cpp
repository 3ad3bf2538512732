// PJL replies read into a printer-information record through
// PatSetCentroDataTo: the reply tables, the handlers, the paper-bank units,
// and replies that are cut, malformed or hostile.
#include <gtest/gtest.h>

#include <string>

#include "devdata/devdata.h"
#include "plat/errors.h"
#include "plat/testing.h"
#include "record_owner.hpp"
#include "reply_tree.hpp"

namespace {

using devdata_test::ids_of;
using devdata_test::OwnedRecord;
using devdata_test::ReplyTree;

// Reads one PJL reply (no query attached, so the check passes) into the
// record; true when the export succeeded.
bool read_reply(OwnedRecord &record, const std::string &reply) {
  // The tree holds the PJL reply only, with no device id.
  ReplyTree tree;
  tree.pjl(reply);
  // Presetting 5 lets the check below prove that a success sets the last error to 0 rather than
  // leaving it; on failure the comparison is with itself and takes any code.
  SetLastError(5);
  const bool ok = PatSetCentroDataTo(tree.node(), 0, record.info(), 2) == 1;
  EXPECT_EQ(GetLastError(), ok ? 0u : GetLastError());
  return ok;
}

// What the robustness cases look at, in one line.
std::string summary(OwnedRecord &record) {
  // Writes each tray as id:status in list order, then the option ids, the memory in KB and the
  // firmware text when set, as in "trays=3:0 options=memory=2".
  std::string out = "trays=";
  for (const PatTrayNode *t = record->pTrayInfo; t != nullptr; t = reinterpret_cast<const PatTrayNode *>(t->pNext))
    out += std::to_string(t->wId) + ":" + std::to_string(t->dwStatus) + " ";
  out += "options=";
  for (int id : ids_of(record->pDeviceInfo)) out += std::to_string(id) + " ";
  out += "memory=" + std::to_string(record->dwMemoryKB);
  if (record->pSYSVersion != nullptr) out += " firmware=" + std::string(record->pSYSVersion);
  return out;
}

// DISK in the first block gives option 3; the second block has no DISK and its options replace
// that list, so only the paper feed unit and the duplex unit remain.
TEST(DevdataReplies, InfoConfigBlock) {
  OwnedRecord record;
  ASSERT_TRUE(read_reply(record, "@PJL INFO CONFIG\r\nDISK\r\n\f"));  // an option the next reply clears
  ASSERT_EQ(ids_of(record->pDeviceInfo), std::vector<int>{3});
  ASSERT_TRUE(read_reply(record,
                         "@PJL INFO CONFIG\r\nIN TRAYS [2 ENUMERATED]\r\n\tINTRAY1\r\n\tINTRAY2\r\nDUPLEX\r\n"
                         "MEMORY=65536\r\n\f"));
  EXPECT_EQ(ids_of(record->pTrayInfo), (std::vector<int>{3, 4}));
  EXPECT_EQ(record->cTrayInfo, 2u);
  EXPECT_EQ(ids_of(record->pDeviceInfo), (std::vector<int>{105, 1})) << "INTRAY2 is paper feed unit 1";
  EXPECT_EQ(record->cDeviceInfo, 2u);
  // MEMORY is read in bytes and stored in KB: 65536 / 1024 = 64.
  EXPECT_EQ(record->dwMemoryKB, 64u);
}

// The tray count empties the list only when it differs from the record's.
TEST(DevdataReplies, TrayCountKeepsAMatchingList) {
  OwnedRecord record;
  // The inquiry alone creates tray 4, locked, before any tray list is read.
  ASSERT_TRUE(read_reply(record, "@PJL INQUIRE INTRAY2\r\nLOCKED\r\n\f"));
  ASSERT_TRUE(read_reply(record, "@PJL INFO CONFIG\r\nIN TRAYS [1 ENUMERATED]\r\n\tINTRAY1\r\n\f"));
  EXPECT_EQ(summary(record), "trays=4:1 3:0 options=memory=0") << "the count 1 equals the one tray held";
  // INTRAY3 becomes tray 5 and paper feed unit 106, while INTRAY1 added no option in the step
  // before.
  ASSERT_TRUE(read_reply(record, "@PJL INFO CONFIG\r\nIN TRAYS [1 ENUMERATED]\r\n\tINTRAY3\r\n\f"));
  EXPECT_EQ(summary(record), "trays=5:0 options=106 memory=0") << "the count 1 differs from the two held";
}

TEST(DevdataReplies, TrayInquiries) {
  OwnedRecord record;
  // Bare line feeds end lines here as well as CR LF; tray 1 has id 3, and LOCKED sets status 1.
  ASSERT_TRUE(read_reply(record, "@PJL INQUIRE INTRAY1\nLOCKED\n\f"));
  ASSERT_NE(record->pTrayInfo, nullptr);
  EXPECT_EQ(record->pTrayInfo->wId, 3);
  EXPECT_EQ(record->pTrayInfo->dwStatus, 1u);
  EXPECT_EQ(record->cTrayInfo, 1u);

  // Seeding 0x81 shows that UNLOCKED clears bit 0 and leaves the other bits as they were.
  record->pTrayInfo->dwStatus = 0x81;
  ASSERT_TRUE(read_reply(record,
                         "@PJL INQUIRE INTRAY1\r\nUNLOCKED\r\n\f@PJL INQUIRE INTRAY2SIZE\r\nA4SRT\r\n\f"
                         "@PJL INQUIRE INTRAY2QUANT\r\n3/5\r\n\f@PJL INQUIRE INTRAY2MEDIA\r\nTHICKDUPLEXBACKSIDE2\r\n\f"
                         "@PJL INQUIRE INTRAYMSIZE\r\nTABLOID\r\n\f@PJL INQUIRE INTRAYMMEDIA\r\nPLAIN\r\n\f"));
  // Trays are created in the order they are first named: INTRAY1 already existed, INTRAY2 (id 4)
  // and the bypass INTRAYM (id 2) are appended.
  EXPECT_EQ(ids_of(record->pTrayInfo), (std::vector<int>{3, 4, 2}));
  const PatTrayNode *tray1 = record->pTrayInfo;
  const auto *tray2 = reinterpret_cast<const PatTrayNode *>(tray1->pNext);
  const auto *bypass = reinterpret_cast<const PatTrayNode *>(tray2->pNext);
  EXPECT_EQ(tray1->dwStatus, 0x80u) << "only bit 0 is the lock";
  EXPECT_EQ(tray2->wPaperSize, 9);
  // QUANT 3/5 is a share of the tray: 3 * 100 / 5 = 60.
  EXPECT_EQ(tray2->wLevel, 60);
  EXPECT_EQ(tray2->wMedia, 44);
  EXPECT_EQ(bypass->wPaperSize, 0) << "a size outside the table";
  EXPECT_EQ(bypass->wMedia, 1);
}

TEST(DevdataReplies, OutputBin) {
  OwnedRecord record;
  // UPPER is bin 1, and FULL sets its state to 2.
  ASSERT_TRUE(read_reply(record, "@PJL INFO OUTBINSTATUS\r\nUPPER=READY\r\n\f"));
  ASSERT_TRUE(read_reply(record, "@PJL INFO OUTBINSTATUS\r\nUPPER=FULL\r\n\f"));
  ASSERT_EQ(ids_of(record->pOutBinInfo), std::vector<int>{1}) << "the second block replaced the first";
  EXPECT_EQ(record->pOutBinInfo->wState, 2);
  EXPECT_EQ(record->dwOutBin, 255u);
}

TEST(DevdataReplies, VersionList) {
  OwnedRecord record;
  // FIRMWARE fills pSYSVersion only; ZPDL, POSTSCRIPT and an unknown name each add an emulation
  // (ids 1, 2 and 0), with ZPDL and POSTSCRIPT also filling the main-program and ZPS texts.
  ASSERT_TRUE(read_reply(record,
                         "@PJL INFO CONFIG\r\nVERSION [4 ENUMERATED]\r\n\tFIRMWARE=\"1.20\"\r\n\tZPDL=\"2.5\"\r\n"
                         "\tPOSTSCRIPT=\"3.01 long version text\"\r\n\tNEWTHING=9\r\n\f"));
  ASSERT_NE(record->pSYSVersion, nullptr);
  EXPECT_STREQ(record->pSYSVersion, "1.20");
  ASSERT_NE(record->pMainProgVersion, nullptr);
  EXPECT_STREQ(record->pMainProgVersion, "2.5");
  ASSERT_NE(record->pZPSVersion, nullptr);
  EXPECT_STREQ(record->pZPSVersion, "3.01 long version text");
  ASSERT_EQ(ids_of(record->pLoadedEmul), (std::vector<int>{1, 2, 0}));
  EXPECT_EQ(record->cLoadedEmul, 3u);
  const PatEmulationNode *zpdl = record->pLoadedEmul;
  const auto *postscript = reinterpret_cast<const PatEmulationNode *>(zpdl->pNext);
  const auto *other = reinterpret_cast<const PatEmulationNode *>(postscript->pNext);
  EXPECT_STREQ(zpdl->szVersion, "2.5");
  // An emulation node keeps 15 characters of its version, while pZPSVersion keeps the whole text.
  EXPECT_STREQ(postscript->szVersion, "3.01 long versi");
  EXPECT_STREQ(other->szVersion, "9");

  // A new list replaces the old one.
  ASSERT_TRUE(read_reply(record, "@PJL INFO CONFIG\r\nVERSION [1 ENUMERATED]\r\n\tMELV=\"4\"\r\n\f"));
  // MELV is emulation 15.
  EXPECT_EQ(ids_of(record->pLoadedEmul), std::vector<int>{15});
}

// A list shorter than its count never takes the next block's items.
TEST(DevdataReplies, VersionListEndsWithItsBlock) {
  OwnedRecord record;
  // The form feed ends the five-item list after one item, so the next block's IN TRAYS is still
  // read as a tray list.
  ASSERT_TRUE(read_reply(record,
                         "@PJL INFO CONFIG\r\nVERSION [5 ENUMERATED]\r\n\tZPDL=\"1\"\r\n\f"
                         "@PJL INFO CONFIG\r\nIN TRAYS [1 ENUMERATED]\r\n\tINTRAY1\r\n\f"));
  EXPECT_EQ(ids_of(record->pLoadedEmul), std::vector<int>{1});
  EXPECT_EQ(ids_of(record->pTrayInfo), std::vector<int>{3});
}

TEST(DevdataReplies, PaperBanksByModelType) {
  const std::string reply = "@PJL INFO CONFIG\r\nIN TRAYS [3 ENUMERATED]\r\n\tINTRAY1\r\n\tINTRAY2\r\n\tINTRAY3\r\n\f";
  const struct {
    const char *device_id;
    std::vector<int> options;
  } cases[] = {
      {"MDL:Kestro Gamma;", {105}},           // type 2: one unit, the second reply
      {"MDL:strata 720N;", {105}},            // type 2
      {"MDL:Kestro Alpha;", {105, 106}},      // type 1
      {"MDL:Nobody Knows;", {105, 106}},      // not in the table: type 1
      {"MFG:NORVE;", {105, 106}},             // no model name: type 1
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.device_id);
    OwnedRecord record;
    ReplyTree tree;
    // The model name comes from the MDL field of the device id; type 2 models give only unit 105,
    // while type 1 also gives 106 for INTRAY3, and the tray list is the same in every case.
    tree.pjl(reply).device_id(c.device_id);
    ASSERT_EQ(PatSetCentroDataTo(tree.node(), 0, record.info(), 2), 1);
    EXPECT_EQ(ids_of(record->pDeviceInfo), c.options);
    EXPECT_EQ(record->cDeviceInfo, c.options.size());
    EXPECT_EQ(ids_of(record->pTrayInfo), (std::vector<int>{3, 4, 5}));
  }
}

TEST(DevdataReplies, EmulationUniqueReply) {
  const uint32_t melv = 15;
  OwnedRecord record;
  // The root carries the emulation id 15 as four bytes, which picks the node the MELV answers
  // fill.
  ReplyTree tree(3, &melv, sizeof melv);
  tree.pjl("@PJL INFO MELV\r\nMEMORYUSAGE=USER\r\nOTHER=\"a b: c=d\"\r\nIMAGEROTATION=IMPOSSIBLE\r\n\f");
  ASSERT_EQ(PatSetCentroDataTo(tree.node(), 0, record.info(), 2), 1);
  ASSERT_EQ(ids_of(record->pEmulUniqInfo), std::vector<int>{15});
  // USER reads as 2 and PAGE as 1, and IMPOSSIBLE image rotation as 2; the quoted text keeps its
  // spaces, colon and equals sign.
  EXPECT_EQ(record->pEmulUniqInfo->dwMemoryUsage, 2u);
  EXPECT_STREQ(record->pEmulUniqInfo->szOther, "a b: c=d");
  EXPECT_EQ(record->pEmulUniqInfo->dwImageRotation, 2u);

  // The node is found again, not added twice; a long text is cut to 32.
  ReplyTree again(3, &melv, sizeof melv);
  again.pjl("@PJL INFO MELV\r\nOTHER=\"" + std::string(40, 'x') + "\"\r\nMEMORYUSAGE=PAGE\r\n\f");
  ASSERT_EQ(PatSetCentroDataTo(again.node(), 0, record.info(), 2), 1);
  // The second reply finds the node with id 15 again, so the count stays 1.
  EXPECT_EQ(record->cEmulUniqInfo, 1u);
  EXPECT_EQ(std::string(record->pEmulUniqInfo->szOther), std::string(32, 'x'));
  EXPECT_EQ(record->pEmulUniqInfo->dwMemoryUsage, 1u);
}

TEST(DevdataReplies, EmulationRootCarriesFifteen) {
  const uint32_t fourteen = 14, fifteen = 15;
  const struct {
    const char *name;
    const void *data;
    uint32_t length;
    uint32_t error;
  } cases[] = {
      {"15", &fifteen, 4, 0},
      {"14", &fourteen, 4, 87},
      {"3 bytes", &fifteen, 3, 87},
      {"no data", nullptr, 0, 87},
  };
  // Only a four-byte root holding 15 is accepted; 14, three bytes or no data fail with 87, and
  // success clears the preset 5 to 0.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    OwnedRecord record;
    ReplyTree tree(3, c.data, c.length);
    SetLastError(5);
    EXPECT_EQ(PatSetCentroDataTo(tree.node(), 0, record.info(), 2), c.error == 0 ? 1 : 0);
    EXPECT_EQ(GetLastError(), c.error);
  }
}

TEST(DevdataReplies, EmptyRepliesGive87) {
  OwnedRecord record;
  ReplyTree empty_pjl, empty_id;
  empty_pjl.pjl("");
  empty_id.device_id("");
  // An empty PJL reply and an empty device id both fail with 0 and 87.
  EXPECT_EQ(PatSetCentroDataTo(empty_pjl.node(), 0, record.info(), 2), 0);
  EXPECT_EQ(GetLastError(), 87u);
  EXPECT_EQ(PatSetCentroDataTo(empty_id.node(), 0, record.info(), 2), 0);
  EXPECT_EQ(GetLastError(), 87u);
}

// A node or text that cannot be allocated is left out (a string of the
// device id ends the parse with 8); nothing leaks either way.
TEST(DevdataReplies, EachAllocationFailingInTurn) {
  ReplyTree tree;
  tree.pjl("@PJL INFO CONFIG\r\nIN TRAYS [2 ENUMERATED]\r\n\tINTRAY1\r\n\tINTRAY2\r\nDUPLEX\r\n"
           "VERSION [2 ENUMERATED]\r\n\tFIRMWARE=\"1\"\r\n\tZPDL=\"2\"\r\n\f"
           "@PJL INQUIRE INTRAY3\r\nLOCKED\r\n\f@PJL INFO OUTBINSTATUS\r\nUPPER=FULL\r\n\f")
      .device_id("MFG:M;MDL:Kestro Gamma;DES:D;STS:40800/10001,1,SC;RIJ:5/1;");
  LONG allocations = 0;
  {
    OwnedRecord record;
    const LONG before = PlatTestAllocationCount();
    ASSERT_EQ(PatSetCentroDataTo(tree.node(), 0, record.info(), 2), 1);
    allocations = PlatTestAllocationCount() - before;
  }
  ASSERT_GT(allocations, 10);
  // Each run fails exactly the nth allocation of one parse, so every allocation site is made to
  // fail once.
  for (LONG n = 1; n <= allocations; ++n) {
    SCOPED_TRACE(n);
    OwnedRecord record;
    const LONG live = PlatTestLiveBlocks();
    PlatTestFailAllocation(n, FALSE);
    const int32_t result = PatSetCentroDataTo(tree.node(), 0, record.info(), 2);
    const uint32_t error = GetLastError();
    // Failing is switched off right after the parse, so the checks and the release below run with
    // working allocations.
    PlatTestFailAllocation(0, FALSE);
    EXPECT_EQ(error, result == 1 ? 0u : 8u);
    // A node that could not be allocated is not counted, so each count still equals its list's
    // length.
    EXPECT_EQ(ids_of(record->pDeviceInfo).size(), record->cDeviceInfo);
    EXPECT_EQ(ids_of(record->pTrayInfo).size(), record->cTrayInfo);
    record.release();
    // Releasing the record as the monitor would brings the live blocks back to the baseline, so
    // every block the parse kept is reachable from the record.
    EXPECT_EQ(PlatTestLiveBlocks(), live);
  }
}

// Replies as real printers and broken links send them: every case finishes,
// reads nothing outside its data, and keeps the blocks that follow a broken
// one readable wherever the tokenizer can find their start.
TEST(DevdataReplies, RobustnessTable) {
  // Appended after a damaged block, it shows whether reading picks up again at the next @PJL.
  const std::string locked1 = "@PJL INQUIRE INTRAY1\r\nLOCKED\r\n\f";
  // A bracket left open stops all reading, even locked1, while a bad bracket content, a stray word
  // or ':' costs only its own block. INTRAYMANUAL is tray 2 with option 16, and 2097151 is
  // 2147483647 / 1024 rounded down.
  const struct {
    const char *name;
    std::string reply;
    const char *expected;
  } cases[] = {
      {"bare line feeds", "@PJL INFO CONFIG\nIN TRAYS [1 ENUMERATED]\n\tINTRAY1\nMEMORY=2048\n\f",
       "trays=3:0 options=memory=2"},
      {"CR LF, a ']' followed by CR LF", "@PJL INFO CONFIG\r\nIN TRAYS [1 ENUMERATED]\r\n\tINTRAY1\r\nMEMORY=2048\r\n\f",
       "trays=3:0 options=memory=2"},
      {"a form feed right after a value", "@PJL INFO CONFIG\r\nMEMORY=4096\f" + locked1,
       "trays=3:1 options=memory=4"},
      {"a form feed right after an answer", "@PJL INQUIRE INTRAY2\r\nLOCKED\f" + locked1, "trays=4:1 3:1 options=memory=0"},
      {"tab-indented items with spaces", "@PJL INFO CONFIG\r\nIN TRAYS [2 ENUMERATED]\r\n\t INTRAY1 \r\n\tINTRAYMANUAL\r\n\f",
       "trays=3:0 2:0 options=16 memory=0"},
      {"a quoted value with spaces and colons", "@PJL INFO CONFIG\r\nVERSION [1 ENUMERATED]\r\n\tFIRMWARE=\"V 1: x=y\"\r\n\f",
       "trays=options=memory=0 firmware=V 1: x=y"},
      {"a 300-character quoted value",
       "@PJL INFO CONFIG\r\nVERSION [1 ENUMERATED]\r\n\tFIRMWARE=\"" + std::string(300, 'A') + "\"\r\nDUPLEX\r\n\f",
       "trays=options=1 memory=0 firmware=AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"},
      {"a bracket without its close stops the reading", "@PJL INFO CONFIG\r\nIN TRAYS [1 ENUMERATED\r\n\tINTRAY1\r\n\f" + locked1,
       "trays=options=memory=0"},
      {"[3 A=B] abandons its block only", "@PJL INFO CONFIG\r\nIN TRAYS [3 A=B]\r\n\tINTRAY1\r\n\f" + locked1,
       "trays=3:1 options=memory=0"},
      {"':' inside brackets", "@PJL INFO CONFIG\r\nIN TRAYS [3 :]\r\n\f" + locked1, "trays=3:1 options=memory=0"},
      {"a ':' after a line name", "@PJL INFO CONFIG\r\nDUPLEX: yes\r\nDISK\r\n\f" + locked1, "trays=3:1 options=1 memory=0"},
      {"a word where the line should end", "@PJL INFO CONFIG junk\r\nDUPLEX\r\n\f" + locked1, "trays=3:1 options=memory=0"},
      {"data without a terminating NUL", "@PJL INQUIRE INTRAY1\r\nLOCKED", "trays=3:1 options=memory=0"},
      {"a double quote left open at the end", "@PJL INFO CONFIG\r\nVERSION [1 ENUMERATED]\r\n\tFIRMWARE=\"1.0",
       "trays=options=memory=0 firmware=1.0"},
      {"an INQUIRE line with no line end", "@PJL INQUIRE INTRAY1", "trays=3:0 options=memory=0"},
      {"a NUL ends the reply", locked1 + std::string(1, '\0') + "@PJL INQUIRE INTRAY2\r\nLOCKED\r\n\f",
       "trays=3:1 options=memory=0"},
      {"text before the first @PJL", "\x1b%-12345Xgarbage\r\n" + locked1, "trays=3:1 options=memory=0"},
      {"a line feed where the memory value is due ends that block", "@PJL INFO CONFIG\r\nMEMORY=\r\n\f" + locked1,
       "trays=3:1 options=memory=0"},
      {"an unknown reply", "@PJL INQUIRE COPIES\r\n1\r\n\f" + locked1, "trays=3:1 options=memory=0"},
      {"only a form feed", "\f", "trays=options=memory=0"},
      {"an empty answer block", "@PJL INQUIRE INTRAY3\r\n\f" + locked1, "trays=5:0 3:1 options=memory=0"},
      {"a count far beyond the items", "@PJL INFO CONFIG\r\nVERSION [2147483647 ENUMERATED]\r\n\f" + locked1,
       "trays=3:1 options=memory=0"},
      {"a huge memory value", "@PJL INFO CONFIG\r\nMEMORY=99999999999999\r\n\f", "trays=options=memory=2097151"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh record per case keeps trays, options and texts from carrying over between cases.
    OwnedRecord record;
    EXPECT_TRUE(read_reply(record, c.reply));
    EXPECT_EQ(summary(record), c.expected);
  }
}

}  // namespace
