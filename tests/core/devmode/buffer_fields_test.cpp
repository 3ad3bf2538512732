// Raw fields of a settings buffer: parts, the private header, the
// environment bytes and the function words.
#include "core/buffer_fields.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include "core/items.hpp"
#include "item_context.hpp"

namespace {

using melv::test::ItemContext;

// The word is copied out with memcpy, in host byte order, so an unaligned offset such as 853 can
// still be read.
uint32_t U32(const uint8_t *buffer, size_t at) {
  uint32_t value;
  std::memcpy(&value, buffer + at, 4);
  return value;
}

TEST(BufferFields, PartsOfTheCurrentBuffer) {
  ItemContext context;
  ASSERT_TRUE(context.complete());
  uint8_t *buffer = context.buffer();
  EXPECT_EQ(CfgGetSettingsBuffer(context.get()), buffer);
  // Area two starts 1236 bytes into the buffer and area three starts 6500 bytes in.
  EXPECT_EQ(CfgGetArea2(context.get()), buffer + 1236);
  EXPECT_EQ(CfgGetArea3(context.get()), buffer + 6500);
  // The private device mode begins where dmSize ends, so dmSize is set before its address is
  // checked.
  CfgSetItemValue(context.get(), 4, 220);  // dmSize
  EXPECT_EQ(CfgGetPrivateDevmode(context.get()), buffer + 220);
  EXPECT_EQ(CfgGetPrivateDevmodeOf(buffer), buffer + 220);
  EXPECT_EQ(CfgGetPrivateDevmodeOf(nullptr), nullptr);
  const uint32_t tag = 0x76697270, size = 1016, version = 322;
  // The private header's tag, size and version are written raw at 349, 353 and 357, then read back
  // through the buffer getters.
  std::memcpy(buffer + 349, &tag, 4);
  std::memcpy(buffer + 353, &size, 4);
  std::memcpy(buffer + 357, &version, 4);
  EXPECT_EQ(CfgBufGetPrivateTag(buffer), tag);
  EXPECT_EQ(CfgBufGetPrivateSize(buffer), size);
  EXPECT_EQ(CfgBufGetPrivateVersion(buffer), version);

  SettingsContext light{};  // a light context has no buffer
  EXPECT_EQ(CfgGetSettingsBuffer(&light), nullptr);
  EXPECT_EQ(CfgGetArea2(&light), nullptr);
  EXPECT_EQ(CfgGetPrivateDevmode(nullptr), nullptr);
  CfgSetCallSrc(&light, 1);
  EXPECT_EQ(CfgGetCallSrc(&light), 0u);
  EXPECT_EQ(CfgBufGetPrivateTag(nullptr), 0u);
}

TEST(BufferFields, EnvironmentBytesAreTheItemsOfTheDeviceMode) {
  ItemContext context;
  ASSERT_TRUE(context.complete());
  uint8_t *buffer = context.buffer();
  // Each row holds a context setter, an optional context getter, optional buffer accessors and the
  // byte's offset in the buffer.
  struct Byte {
    void (*set)(SettingsContext *, uint32_t);
    uint32_t (*get)(SettingsContext *);
    void (*bufSet)(uint8_t *, uint32_t);
    uint32_t (*bufGet)(const uint8_t *);
    size_t at;
  };
  // The offsets run without a gap from 1218 to 1235, one byte per environment field.
  const Byte bytes[] = {
      {CfgSetSVInstalled, nullptr, nullptr, nullptr, 1218},
      {CfgSetCallSrc, CfgGetCallSrc, CfgBufSetCallSrc, CfgBufGetCallSrc, 1219},
      {CfgSetOSKind, CfgGetOSKind, CfgBufSetOSKind, CfgBufGetOSKind, 1220},
      {CfgSetBatchInst, nullptr, CfgBufSetBatchInst, CfgBufGetBatchInst, 1221},
      {CfgSetPrintLog, nullptr, CfgBufSetPrintLog, CfgBufGetPrintLog, 1222},
      {CfgSetBiDirect, nullptr, CfgBufSetBiDirect, CfgBufGetBiDirect, 1223},
      {CfgSetNoPermission, nullptr, CfgBufSetNoPermission, CfgBufGetNoPermission, 1224},
      {CfgSetPresentUIMode, nullptr, nullptr, nullptr, 1225},
      {CfgSetBidiSupport, nullptr, nullptr, nullptr, 1226},
      {CfgSetServerClientMode, CfgGetServerClientMode, CfgBufSetServerClientMode, CfgBufGetServerClientMode, 1227},
      {CfgSetUserCodeFIX, nullptr, nullptr, nullptr, 1228},
      {CfgSetUserCodeGet, nullptr, nullptr, nullptr, 1229},
      {CfgSetJBInstalled, nullptr, nullptr, nullptr, 1230},
      {CfgSetPropertyType, nullptr, CfgBufSetPropertyType, CfgBufGetPropertyType, 1231},
      {CfgSetUserCodeDLL, nullptr, nullptr, nullptr, 1232},
      {CfgSetTSE, CfgGetTSE, CfgBufSetTSE, CfgBufGetTSE, 1233},
      {CfgSetAdmin, CfgGetAdmin, CfgBufSetAdmin, CfgBufGetAdmin, 1234},
      {CfgSetBidiFunc, CfgGetBidiFunc, CfgBufSetBidiFunc, CfgBufGetBidiFunc, 1235},
  };
  for (const Byte &b : bytes) {
    // The setter keeps the low byte and touches no neighbour.
    b.set(context.get(), 0x1a5);
    // Setting 0x1a5 keeps 0xa5. The next byte is still 0 because the rows are walked in rising
    // order and it has not been set yet.
    EXPECT_EQ(buffer[b.at], 0xa5) << b.at;
    EXPECT_EQ(buffer[b.at + 1], 0) << b.at;
    // The item id follows from the offset: 1218 is item 705, so 1235 is item 722.
    EXPECT_EQ(CfgGetItemValue(context.get(), static_cast<uint16_t>(b.at - 1218 + 705)), 0xa5u) << b.at;
    if (b.get) {
      EXPECT_EQ(b.get(context.get()), 0xa5u) << b.at;
    }
    if (b.bufSet) {
      b.bufSet(buffer, 7);
      EXPECT_EQ(b.bufGet(buffer), 7u) << b.at;
      // The byte is set back to 0xa5 so that it ends as the context setter left it.
      b.bufSet(buffer, 0xa5);
    }
  }
}

TEST(BufferFields, FunctionWords) {
  ItemContext context;
  ASSERT_TRUE(context.complete());
  uint8_t *buffer = context.buffer();
  // The hidden function word keeps all 32 bits, high bits included.
  CfgBufSetHidden2FuncBits(buffer, 0x80000001u);
  EXPECT_EQ(CfgBufGetHidden2FuncBits(buffer), 0x80000001u);
  // With 0x80000001 stored, the item for bit 31 reads 1.
  EXPECT_EQ(CfgGetItemValue(context.get(), 478), 1u);  // kdmHidden2Func31
  CfgBufSetQualityFuncBits(buffer, 0x12345);
  // Only the low 16 bits are kept: 0x12345 reads back as 0x2345.
  EXPECT_EQ(CfgBufGetQualityFuncBits(buffer), 0x2345u);
  CfgBufSetFrontFunc(buffer, 0xdeadbeef);
  // The front function is stored as a full 32-bit word at offset 852.
  EXPECT_EQ(U32(buffer, 852), 0xdeadbeefu);
  EXPECT_EQ(CfgBufGetFrontFunc(buffer), 0xdeadbeefu);
  // The support bits take only their own bit of the argument.
  CfgBufSetJobErrSupport(buffer, 0x3);
  // Job-error support is bit 1 and job-complete support is bit 0. 0x3 sets bit 1 only; 0x2 leaves
  // bit 0 clear; 0x1 sets it, giving 0x3; clearing job-error then leaves 0x1.
  EXPECT_EQ(CfgBufGetSupportFunc2Bits(buffer), 0x2u);
  CfgBufSetJobCompleteSupport(buffer, 0x2);
  EXPECT_EQ(CfgBufGetSupportFunc2Bits(buffer), 0x2u);
  CfgBufSetJobCompleteSupport(buffer, 0x1);
  EXPECT_EQ(CfgBufGetSupportFunc2Bits(buffer), 0x3u);
  CfgBufSetJobErrSupport(buffer, 0);
  EXPECT_EQ(CfgBufGetSupportFunc2Bits(buffer), 0x1u);
  CfgBufSetLockPrnMethod(buffer, 0x105);
  // The lock method keeps only the low byte: 0x105 reads back as 5.
  EXPECT_EQ(CfgBufGetLockPrnMethod(buffer), 5u);
  buffer[368] = 90;
  buffer[811] = 2;
  // The machine id is read from byte 368 and the driver type from byte 811, as single bytes.
  EXPECT_EQ(CfgBufGetMachineID(buffer), 90u);
  EXPECT_EQ(CfgBufGetDriverType(buffer), 2u);
}

}  // namespace
