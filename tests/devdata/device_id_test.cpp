// IEEE-1284 device ids read through PatSetCentroDataTo.
#include <gtest/gtest.h>

#include <string>

#include "devdata/devdata.h"
#include "plat/errors.h"
#include "record_owner.hpp"
#include "reply_tree.hpp"

namespace {

using devdata_test::ids_of;
using devdata_test::OwnedRecord;
using devdata_test::ReplyTree;

// Feeds one device id through a reply tree into `record` and expects success; the error is first
// set to 5, so the expected 0 shows that the call itself cleared it.
void read_id(OwnedRecord &record, const std::string &id) {
  ReplyTree tree;
  tree.device_id(id);
  SetLastError(5);
  EXPECT_EQ(PatSetCentroDataTo(tree.node(), 0, record.info(), 2), 1);
  EXPECT_EQ(GetLastError(), 0u);
}

// Turns a null field into "(null)", because building a std::string from a null pointer is
// undefined; absent and present fields then compare as strings.
std::string text(const char *field) { return field == nullptr ? "(null)" : field; }

// Collects szDetail from every engine status node by following pNext until it is null.
std::vector<std::string> details(const PatEngineStatusNode *node) {
  std::vector<std::string> out;
  // pNext is cast back to the status node type so that the next node's fields can be read.
  for (; node != nullptr; node = reinterpret_cast<const PatEngineStatusNode *>(node->pNext))
    out.push_back(node->szDetail);
  return out;
}

TEST(DevdataDeviceId, MakerModelAndStatuses) {
  OwnedRecord record;
  // The status value "40800/10001,1,SC541" holds '/'-separated codes, then a ready flag of 1 after
  // the first ',', then the detail SC541; 40800 lies in the error range, so bError is 1.
  read_id(record, "MFG:M;MDL:X;STS:40800/10001,1,SC541;");
  EXPECT_EQ(text(record->pMakerName), "M");
  EXPECT_EQ(text(record->pModelName), "X");
  EXPECT_EQ(record->bModelId, 255);
  EXPECT_EQ(ids_of(record->pEngineStatus), (std::vector<int>{40800, 10001}));
  EXPECT_EQ(record->cEngineStatus, 2u);
  EXPECT_EQ(record->pEngineStatus->lCode, 40800);
  EXPECT_EQ(record->bReady, 1);
  EXPECT_EQ(record->bNotReady, 0);
  EXPECT_EQ(record->bError, 1);
  // The single detail text is copied into each status node, not only the first.
  EXPECT_EQ(details(record->pEngineStatus), (std::vector<std::string>{"SC541", "SC541"}));

  // A new status field replaces the statuses and flags.
  read_id(record, "STS:10001,0;");
  // A ready flag of 0 turns bReady to 0 and bNotReady to 1, 10001 is no error code, and a value
  // without a detail leaves an empty szDetail.
  EXPECT_EQ(ids_of(record->pEngineStatus), std::vector<int>{10001});
  EXPECT_EQ(record->bReady, 0);
  EXPECT_EQ(record->bNotReady, 1);
  EXPECT_EQ(record->bError, 0);
  EXPECT_EQ(details(record->pEngineStatus), std::vector<std::string>{""});
  EXPECT_EQ(text(record->pMakerName), "M") << "fields not in the id stay";
}

TEST(DevdataDeviceId, Fields) {
  // 300 characters, longer than the 255 a value keeps.
  const std::string long_value(300, 'x');
  // A null maker or description means the field stays unset; statuses and counters list the codes
  // expected in node order.
  const struct {
    const char *name;
    std::string id;
    const char *maker;
    const char *description;
    std::vector<int> statuses;
    int error_flag;
    std::vector<int> counters;
  } cases[] = {
      {"another key is skipped", "CLS:PRINTER;DES:D;", nullptr, "D", {}, 0, {}},
      {"no colon at all", "NOCOLON", nullptr, nullptr, {}, 0, {}},
      {"keys are case-sensitive", "mfg:m;des:d;", nullptr, nullptr, {}, 0, {}},
      {"a counter", "RIJ:512/1,2,3;", nullptr, nullptr, {}, 0, {512}},
      {"a counter without '/'", "RIJ:777;MFG:N;", "N", nullptr, {}, 0, {777}},
      {"a status without ','", "STS:10002;MFG:N;", "N", nullptr, {10002}, 1, {}},
      {"error statuses: 40001 to 49999 and 10002", "STS:40000/40001/49999/50000,1;", nullptr, nullptr,
       {40000, 40001, 49999, 50000}, 1, {}},
      {"no error status", "STS:40000/50000/10001,1;", nullptr, nullptr, {40000, 50000, 10001}, 0, {}},
      {"empty codes are skipped", "STS:/40800//,1;", nullptr, nullptr, {40800}, 1, {}},
      {"a value longer than 255 characters", "DES:" + long_value + ";MFG:N;", "N", nullptr, {}, 0, {}},
      {"a field without a value", "A;MFG:N;", "N", nullptr, {}, 0, {}},
      {"the id ends inside a field", "DES:D;MFG:Nor", "Nor", "D", {}, 0, {}},
      {"a NUL ends the id", std::string("DES:D;") + '\0' + "MFG:N;", nullptr, "D", {}, 0, {}},
      {"empty values", "MFG:;DES:;", "", "", {}, 0, {}},
      {"commands are passed over", "CMD:MELV,PJL;DES:D;", nullptr, "D", {}, 0, {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh record for each case, so no field carries over from an earlier id.
    OwnedRecord record;
    read_id(record, c.id);
    EXPECT_EQ(text(record->pMakerName), text(c.maker));
    // Only the long-value case begins with "DES:x"; its description is cut to 255 characters,
    // which the table's null entry cannot express.
    if (c.id.rfind("DES:x", 0) == 0)
      EXPECT_EQ(text(record->pDescription), std::string(255, 'x'));
    else
      EXPECT_EQ(text(record->pDescription), text(c.description));
    EXPECT_EQ(ids_of(record->pEngineStatus), c.statuses);
    EXPECT_EQ(record->bError, c.error_flag);
    std::vector<int> counters;
    // RIJ fills the counter list: the number before '/' becomes lValue, as 512 from
    // "RIJ:512/1,2,3", and each node's wId is 1.
    for (const PatValueNode *n = record->pCounterInfo; n != nullptr;
         n = reinterpret_cast<const PatValueNode *>(n->pNext)) {
      EXPECT_EQ(n->wId, 1);
      counters.push_back(n->lValue);
    }
    EXPECT_EQ(counters, c.counters);
    // No id in the table touches the supply list.
    EXPECT_EQ(record->pSupplyInfo, nullptr);
  }
}

// A long detail text is kept up to the value's 255 characters, within the
// node's 260 bytes.
TEST(DevdataDeviceId, LongDetail) {
  OwnedRecord record;
  read_id(record, "STS:10001,1," + std::string(400, 'd') + ";DES:D;");
  ASSERT_NE(record->pEngineStatus, nullptr);
  const std::string detail = record->pEngineStatus->szDetail;
  // Loose bounds: more than 200 characters survive, and the text stays below the node's 260-byte
  // field.
  EXPECT_GT(detail.size(), 200u);
  EXPECT_LT(detail.size(), 260u);
  EXPECT_EQ(detail.find_first_not_of('d'), std::string::npos);
  // The field after the oversized detail is still read, so parsing resumes after the ';'.
  EXPECT_EQ(text(record->pDescription), "D");
}

}  // namespace
