// The export frame: argument checks, the last-error convention, the fixed
// records, the locale and the argument checks of the other exports.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "devdata/devdata.h"
#include "plat/errors.h"
#include "record_owner.hpp"

namespace {

using devdata_test::OwnedRecord;
using devdata_test::record_node;
using devdata_test::TreeNode;

// Every failure leaves the error it names; every success leaves 0, whatever
// the thread held before.
void expect_error(int32_t result, uint32_t error) {
  // Each export returns 1 on success and 0 on failure, so the expected result follows from the
  // expected error.
  EXPECT_EQ(result, error == 0 ? 1 : 0);
  EXPECT_EQ(GetLastError(), error);
}

// The class is checked before the size and the size before the record: an unknown class with 3
// bytes gives 87, size 0 with no record gives 122, and a null record with 20 bytes gives 87.
TEST(DevdataExports, PeripheralProfile) {
  const struct {
    const char *name;
    uint32_t type;
    uint32_t size;
    bool with_record;
    uint32_t error;
    PeripheralProfile expected;
  } cases[] = {
      {"class 1", 1, 20, true, 0, {{0x20000, 3, 3, 2, 0}}},
      {"alternate view of class 1", 0x80000001, 64, true, 0, {{0x20000, 3, 3, 2, 0}}},
      {"class 0x8000", 0x8000, 20, true, 0, {{0x20000, 3, 67, 0, 0}}},
      {"19 bytes", 1, 19, true, 122, {{7, 7, 7, 7, 7}}},
      {"size 0 and no record", 1, 0, false, 122, {{7, 7, 7, 7, 7}}},
      {"another class", 2, 20, true, 87, {{7, 7, 7, 7, 7}}},
      {"another class and a small size", 0x4000, 3, true, 87, {{7, 7, 7, 7, 7}}},
      {"null record with room", 1, 20, false, 87, {{7, 7, 7, 7, 7}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Every value is 7, so any write to the record on a failing call shows in the memcmp.
    PeripheralProfile profile{{7, 7, 7, 7, 7}};
    uint32_t size = c.size;
    SetLastError(5);
    expect_error(PatGetPeripheralProfile(c.type, c.with_record ? &profile : nullptr, &size), c.error);
    // The size is written back as 20 on success and on failure alike, so a caller learns the
    // needed size from a refused call.
    EXPECT_EQ(size, 20u);
    EXPECT_EQ(std::memcmp(&profile, &c.expected, sizeof profile), 0);
  }
  PeripheralProfile profile{};
  // A null size pointer is refused with 87 even though the class and record are good.
  expect_error(PatGetPeripheralProfile(1, &profile, nullptr), 87);
}

// Only the two letters "jp" are accepted, in any case; a trailing space, a third letter, a longer
// string and the empty string give PAT_ERROR_LOCALE, and null gives 87.
TEST(DevdataExports, LocaleNames) {
  const struct {
    const char *name;
    uint32_t error;
  } cases[] = {{"jp", 0},  {"JP", 0},       {"Jp", 0}, {"JPN", PAT_ERROR_LOCALE}, {"", PAT_ERROR_LOCALE},
               {"en", PAT_ERROR_LOCALE}, {"JP ", PAT_ERROR_LOCALE}, {"jpjpjpjpjpjp", PAT_ERROR_LOCALE}, {nullptr, 87}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name ? c.name : "null");
    SetLastError(5);
    expect_error(PatSetLocale(c.name), c.error);
  }
}

// No call returns a palette; a null buffer with size 0 still reaches PAT_ERROR_NO_PALETTE, while a
// null buffer with a nonzero size, or no size pointer, gives 87.
TEST(DevdataExports, PaletteNeverSucceeds) {
  uint8_t palette[64];
  const struct {
    const char *name;
    void *buffer;
    uint32_t size;
    bool with_size;
    uint32_t error;
  } cases[] = {
      {"buffer and size", palette, sizeof palette, true, PAT_ERROR_NO_PALETTE},
      {"null buffer, size 0", nullptr, 0, true, PAT_ERROR_NO_PALETTE},
      {"null buffer with a size", nullptr, 8, true, 87},
      {"no size pointer", palette, 0, false, 87},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    uint32_t size = c.size;
    expect_error(PatGetPalette(c.buffer, c.with_size ? &size : nullptr), c.error);
    // The size is left as passed in every case.
    EXPECT_EQ(size, c.size);
  }
}

TEST(DevdataExports, FlatteningRefusesWhatItCannotRead) {
  // small is a record declaring only 912 bytes, which every export in these tests refuses.
  OwnedRecord record, small(912);
  PrnInfo flat;
  // The 0x5A fill makes any write to the flat record visible after the three refused calls.
  std::memset(&flat, 0x5A, sizeof flat);
  expect_error(PatPrnInfoExToPrnInfo(small.info(), &flat, 0xFFFFFFFF), 87);
  expect_error(PatPrnInfoExToPrnInfo(nullptr, &flat, 0), 87);
  expect_error(PatPrnInfoExToPrnInfo(record.info(), nullptr, 0), 87);
  EXPECT_EQ(flat.cbSize, 0x5A5A5A5Au);
  SetLastError(5);
  expect_error(PatPrnInfoExToPrnInfo(record.info(), &flat, 0), 0);
  // The flattened record reports 2400 as its own size.
  EXPECT_EQ(flat.cbSize, 2400u);
}

TEST(DevdataExports, DllVersionChecksItsRecord) {
  DllVersion version{};
  // 31 bytes is refused, while DllVersionIsTheLibrarysOwn shows that 32 and 40 are accepted.
  version.cbSize = 31;
  version.dwVersion = 0x77;
  expect_error(PatGetDllVersion(&version), 87);
  // A refused call leaves the version fields as they were.
  EXPECT_EQ(version.dwVersion, 0x77u);
  expect_error(PatGetDllVersion(nullptr), 87);
}

TEST(DevdataExports, BitmapLoadersRefuseNullNames) {
  // Clearing the error first shows that the 87 comes from the loader call.
  SetLastError(0);
  EXPECT_EQ(PatLoadBitmap(nullptr), nullptr);
  EXPECT_EQ(GetLastError(), 87u);
  SetLastError(0);
  EXPECT_EQ(PatLoadDIBitmap(nullptr), nullptr);
  EXPECT_EQ(GetLastError(), 87u);
}

// An info tree whose records merge, for the status exports.
struct GoodTree {
  // The records come before the nodes, since members are built in declaration order and child1 and
  // child2 take base.info() and overlay.info() as they are built.
  OwnedRecord base, overlay;
  // Root 10 is the tree kind the status exports merge; bad_root below, with id 2, is refused as a
  // failed merge.
  TreeNode root{10, nullptr, 0};
  TreeNode child1 = record_node(1, base.info());
  TreeNode child2 = record_node(2, overlay.info());
  // The base child is added first and the overlay second, the order in which info_tree.h links
  // them as first and last child.
  GoodTree() {
    root.add(child1);
    root.add(child2);
  }
};

// The tree, name, query and reply exports refuse bad arguments with 87
// before doing any work, and leave the caller's buffer and size alone.
TEST(DevdataExports, BadArgumentsAreRefusedBeforeAnyWork) {
  GoodTree tree;
  TreeNode bad_root(2, nullptr, 0);
  OwnedRecord record, small(912);
  // reply (root 2) is the tree PatSetCentroDataTo accepts with version 2; query (root 1) is
  // refused; emul_reply (root 3) is refused when version 2 and a zero second argument are passed.
  TreeNode reply(2, nullptr, 0), emul_reply(3, nullptr, 0), query(1, nullptr, 0);
  char text[64];
  uint32_t size = sizeof text;
  const QueryInfo *good = tree.root.node();

  // Each case is a call; pointer results count as 1 when non-null.
  const struct {
    const char *name;
    // Each call is a lambda capturing the locals above by reference, so the loop can reset text
    // and size before each one.
    std::function<bool()> call;
    uint32_t error;
  } cases[] = {
      {"bitmap info, null tree", [&] { return PatCreateBitmapInfo(1, nullptr, 3) != nullptr; }, 87},
      {"bitmap info, version 2", [&] { return PatCreateBitmapInfo(1, good, 2) != nullptr; }, 87},
      {"bitmap info, class 2", [&] { return PatCreateBitmapInfo(2, good, 3) != nullptr; }, 87},
      {"bitmap info, failed merge", [&] { return PatCreateBitmapInfo(1, bad_root.node(), 3) != nullptr; }, 87},
      {"dispose a block of another kind", [&] { return PatDisposeBitmapInfo(text) != 0; }, 87},
      {"dispose null", [&] { return PatDisposeBitmapInfo(nullptr) != 0; }, 87},
      {"status string, no size", [&] { return PatGetStatusString(1, good, 3, 1, text, nullptr) != 0; }, 87},
      {"status string, class 0x4000", [&] { return PatGetStatusString(0x4000, good, 3, 1, text, &size) != 0; }, 87},
      {"status string, version 0", [&] { return PatGetStatusString(1, good, 0, 1, text, &size) != 0; }, 87},
      {"status string, no base child 0", [&] { return PatGetStatusString(0x8000, good, 3, 1, text, &size) != 0; },
       87},
      {"name kind 0", [&] { return PatGetDeviceName(0, "Tray 1", 0x97, text, &size) != 0; }, 87},
      {"name kind 4", [&] { return PatGetDeviceName(4, "Tray 1", 0x97, text, &size) != 0; }, 87},
      {"tray with the option tag", [&] { return PatGetDeviceName(1, "Tray 1", 0x96, text, &size) != 0; }, 87},
      {"option with the name tag", [&] { return PatGetDeviceName(3, nullptr, 0x97, text, &size) != 0; }, 87},
      {"bin without a name", [&] { return PatGetDeviceName(2, nullptr, 0x97, text, &size) != 0; }, 87},
      {"name without size", [&] { return PatGetDeviceName(1, "Tray 1", 0x97, text, nullptr) != 0; }, 87},
      {"query, 912 bytes", [&] { return PatCreateQueryInfo(small.info(), 2, 0xFFFF) != nullptr; }, 87},
      {"query, version 3", [&] { return PatCreateQueryInfo(record.info(), 3, 0xFFFF) != nullptr; }, 87},
      {"query, null", [&] { return PatCreateQueryInfo(nullptr, 2, 0xFFFF) != nullptr; }, 87},
      {"emulation query, emulation 1", [&] { return PatCreateEmulUniqQueryInfo(text, 2, 1, 0) != nullptr; }, 87},
      {"emulation query, null", [&] { return PatCreateEmulUniqQueryInfo(nullptr, 2, 15, 0) != nullptr; }, 87},
      {"emulation query, version 3", [&] { return PatCreateEmulUniqQueryInfo(text, 3, 15, 0) != nullptr; }, 87},
      {"emulation replies without the emulation", [&] {
         // Root 3 with the second argument 0 is refused.
         return PatSetCentroDataTo(emul_reply.node(), 0, record.info(), 2) != 0;
       },
       87},
      {"replies, root 1", [&] { return PatSetCentroDataTo(query.node(), 0, record.info(), 2) != 0; }, 87},
      {"replies, 912 bytes", [&] { return PatSetCentroDataTo(reply.node(), 0, small.info(), 2) != 0; }, 87},
      {"replies, version 3", [&] { return PatSetCentroDataTo(reply.node(), 0, record.info(), 3) != 0; }, 87},
      {"replies, null tree", [&] { return PatSetCentroDataTo(nullptr, 0, record.info(), 2) != 0; }, 87},
      {"replies, null record", [&] { return PatSetCentroDataTo(reply.node(), 0, nullptr, 2) != 0; }, 87},
      {"help file, no size", [&] { return PatGetStatusHelpFileName(1, record.info(), nullptr, text, nullptr) != 0; },
       87},
      {"help file, class 3", [&] { return PatGetStatusHelpFileName(3, record.info(), nullptr, text, &size) != 0; },
       87},
      {"help file, null record", [&] { return PatGetStatusHelpFileName(1, nullptr, nullptr, text, &size) != 0; }, 87},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // "kept" with its NUL is 5 bytes; the string and the size must both survive each refused call.
    std::memcpy(text, "kept", 5);
    size = sizeof text;
    // The error starts at 0, so the 87 read after the call can come only from the call.
    SetLastError(0);
    EXPECT_FALSE(c.call());
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_STREQ(text, "kept");
    EXPECT_EQ(size, sizeof text);
  }
}

}  // namespace

namespace {

// The library reads its version from its own version record, through its
// own module name (a reserved name: it lies outside the state root).
TEST(DevdataExports, DllVersionIsTheLibrarysOwn) {
  // Both sizes are accepted and written back unchanged, so records larger than 32 bytes are
  // accepted.
  for (uint32_t size : {32u, 40u}) {
    SCOPED_TRACE(size);
    DllVersion version;
    // The 0x5A fill shows which bytes the call writes: the three version words and every reserved
    // byte.
    std::memset(&version, 0x5A, sizeof version);
    version.cbSize = size;
    SetLastError(5);
    expect_error(PatGetDllVersion(&version), 0);
    EXPECT_EQ(version.cbSize, size);
    EXPECT_EQ(version.dwVersion, 0x01001000u);
    EXPECT_EQ(version.dwInterface, 0x02000100u);
    EXPECT_EQ(version.dwPlatform, 0x03060000u);
    // The reserved bytes are cleared even though they held 0x5A before the call.
    for (uint8_t byte : version.abReserved) EXPECT_EQ(byte, 0);
  }
}

}  // namespace
