// The driver's device mode: dmSpecVersion values, conversions and imports between
// sizes, the private header and its acceptance, the version rules and the
// step-by-step upgrade through the description.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "core/build_variant.hpp"
#include "core/context.hpp"
#include "core/devmode.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_types.hpp"
#include "fixture/printer_fixture.hpp"
#include "plat/devmode.h"

namespace melv::test {
namespace {
namespace devmode_test {

using Bytes = std::vector<uint8_t>;

// Reads a little-endian 16-bit value: the byte at `at` is the low half and the next byte the high
// half, so bytes 0x01 0x04 give 0x0401; Get32 joins two such halves in the same order.
uint16_t Get16(const Bytes &b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }
uint32_t Get32(const Bytes &b, size_t at) { return Get16(b, at) | (uint32_t{Get16(b, at + 2)} << 16); }
// Writes only the low 16 bits of v, low byte first; Put32 writes its low half at `at` and its high
// half two bytes later.
void Put16(Bytes &b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(Bytes &b, size_t at, uint32_t v) {
  Put16(b, at, v);
  Put16(b, at + 2, v >> 16);
}

// Header offsets come from the platform's DEVMODEW, so the tests write dmSpecVersion,
// dmDriverVersion, dmSize, dmDriverExtra and dmCopies wherever the structure places them.
constexpr size_t kDmVersion = offsetof(DEVMODEW, dmSpecVersion), kDriverVersion = offsetof(DEVMODEW, dmDriverVersion),
                 kSize = offsetof(DEVMODEW, dmSize), kExtra = offsetof(DEVMODEW, dmDriverExtra),
                 kCopies = offsetof(DEVMODEW, dmCopies);

// A device mode of the given public and private sizes, every byte after the
// header numbered so a copy shows where it came from.
Bytes Devmode(uint16_t size, uint16_t extra, uint16_t version = 0x401, uint16_t driverVersion = 0x400) {
  // Eight spare bytes follow the private part. Each byte is i*7+1 modulo 256, so byte 0 is 1, byte
  // 1 is 8 and byte 37 wraps to 4; since 7 is odd the pattern repeats only every 256 bytes, and a
  // copied run shows its offset.
  Bytes b(size_t{size} + extra + 8);
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 7 + 1);
  Put16(b, kDmVersion, version);
  Put16(b, kDriverVersion, driverVersion);
  Put16(b, kSize, size);
  Put16(b, kExtra, extra);
  return b;
}

// The driver's own device mode: a fresh 1236-byte block with its header.
Bytes OwnDevmode() {
  // 220 public bytes plus 1016 private bytes make the 1236-byte block; the private header is
  // written after dmSize and dmDriverExtra are set.
  Bytes b(kDevmodeSize);
  Put16(b, kDmVersion, 0x401);
  Put16(b, kDriverVersion, 0x400);
  Put16(b, kSize, 220);
  Put16(b, kExtra, 1016);
  CfgInitPrivateHeader(b.data(), nullptr);
  // Byte 368 holds the machine id; the acceptance table shows 91 there as another machine's.
  b[368] = 90;
  return b;
}

// The three area bases at 361, 363 and 365 are 0, 1236 and 6500 after any header init, conversion
// or import.
void ExpectAreaBases(const Bytes &b) {
  EXPECT_EQ(Get16(b, 361), 0);
  EXPECT_EQ(Get16(b, 363), 1236);
  EXPECT_EQ(Get16(b, 365), 6500);
}

// The result follows dmSize alone: 188 gives 0x320, 212 gives 0x400 and 220 gives 0x401 whatever
// is stored; 156 keeps its stored member, 300 gives 0, and null gives 0.
TEST(DevmodeSpecVersion, FollowsTheSizeNotTheStoredMember) {
  EXPECT_EQ(CfgGetDevmodeSpecVersion(nullptr), 0);
  struct Case {
    uint16_t size, stored, expected;
  };
  for (const Case &c : {Case{188, 0x999, 0x320}, Case{212, 0x123, 0x400}, Case{220, 0, 0x401}, Case{156, 0x222, 0x222},
                        Case{300, 0, 0}}) {
    Bytes b = Devmode(c.size, 0, c.stored);
    EXPECT_EQ(CfgGetDevmodeSpecVersion(b.data()), c.expected) << c.size;
  }
}

// Conversion returns the source's total size, 188+40=228; the target's header keeps its own
// version, driver version, size and extra, and the public bytes from dmCopies up to 188 are
// copied.
TEST(DevmodeConvert, From188BytesKeepsTheTargetsHeader) {
  Bytes source = Devmode(188, 40, 0x320, 0x123);
  Bytes target = OwnDevmode();
  const Bytes before = target;
  EXPECT_EQ(CfgConvertDevmode(source.data(), target.data()), 188 + 40);
  EXPECT_EQ(Get16(target, kDmVersion), 0x401);
  EXPECT_EQ(Get16(target, kDriverVersion), 0x400);
  EXPECT_EQ(Get16(target, kSize), 220);
  EXPECT_EQ(Get16(target, kExtra), 1016);
  EXPECT_EQ(std::memcmp(target.data() + kCopies, source.data() + kCopies, 188 - kCopies), 0);
  // Public bytes the source lacks stay; its private bytes go to 220.
  EXPECT_EQ(std::memcmp(target.data() + 188, before.data() + 188, 32), 0);
  // The source's private part starts at 188 but lands at the target's private start, 220, and
  // every byte from 260 on is left untouched.
  EXPECT_EQ(std::memcmp(target.data() + 220, source.data() + 188, 40), 0);
  EXPECT_EQ(std::memcmp(target.data() + 260, before.data() + 260, kDevmodeSize - 260), 0);
}

// Converting a whole own block returns 1236, copies dmCopies 9, and the damaged 0x7fff bases are
// replaced by the buffer's own, not copied.
TEST(DevmodeConvert, AWholePrivatePartGetsTheBuffersAreaBases) {
  Bytes source = OwnDevmode();
  Put16(source, kCopies, 9);
  Put16(source, 363, 0x7fff);  // damaged bases never come over
  Put16(source, 365, 0x7fff);
  Bytes target = OwnDevmode();
  EXPECT_EQ(CfgConvertDevmode(source.data(), target.data()), 1236);
  EXPECT_EQ(Get16(target, kCopies), 9);
  ExpectAreaBases(target);
  // A smaller target takes only what fits.
  Bytes small = Devmode(212, 100, 0x400);
  // The 212-byte target keeps its size and 0x400 version and takes only its 100 private bytes from
  // the source's private start at 220.
  EXPECT_EQ(CfgConvertDevmode(source.data(), small.data()), 212 + 100);
  EXPECT_EQ(Get16(small, kSize), 212);
  EXPECT_EQ(Get16(small, kDmVersion), 0x400);
  EXPECT_EQ(std::memcmp(small.data() + 212, source.data() + 220, 100), 0);
}

// Each refusal returns -1 and leaves the target byte-for-byte as it was: a 212-byte source, a
// 150-byte source or target with spec version 0, and a null on either side.
TEST(DevmodeConvert, RefusesWhatItCannotRead) {
  Bytes target = OwnDevmode();
  const Bytes before = target;
  Bytes size212 = Devmode(212, 16, 0x400);
  Bytes noSpec = Devmode(150, 16, 0);
  Bytes own = OwnDevmode();
  Bytes zeroTarget = Devmode(150, 16, 0);
  EXPECT_EQ(CfgConvertDevmode(size212.data(), target.data()), -1);
  EXPECT_EQ(CfgConvertDevmode(noSpec.data(), target.data()), -1);
  EXPECT_EQ(CfgConvertDevmode(own.data(), zeroTarget.data()), -1);
  EXPECT_EQ(CfgConvertDevmode(nullptr, target.data()), -1);
  EXPECT_EQ(CfgConvertDevmode(own.data(), nullptr), -1);
  EXPECT_EQ(target, before);
}

// Byte 600 in the private part marks whether an import replaced it.
TEST(DevmodeImport, TakesThePrivatePartOnlyWhenItIsTheDrivers) {
  Bytes target = OwnDevmode();
  target[600] = 0x5a;
  const Bytes before = target;
  // Another driver version: public part copied, private part kept, -1.
  Bytes foreign = OwnDevmode();
  Put16(foreign, kDriverVersion, 0x300);
  Put16(foreign, kCopies, 4);
  foreign[600] = 0x11;
  // A foreign driver version still gives the target the public part (copies 4) but keeps its
  // driver version and all 1016 private bytes, and the call returns -1.
  EXPECT_EQ(CfgImportDevmode(foreign.data(), target.data()), -1);
  EXPECT_EQ(Get16(target, kCopies), 4);
  EXPECT_EQ(Get16(target, kDriverVersion), 0x400);
  EXPECT_EQ(std::memcmp(target.data() + 220, before.data() + 220, 1016), 0);
  // Another private size: the same.
  Bytes shortPrivate = Devmode(220, 500);
  // A private size of 500 instead of 1016 is refused the same way; byte 600 keeps 0x5a.
  EXPECT_EQ(CfgImportDevmode(shortPrivate.data(), target.data()), -1);
  EXPECT_EQ(target[600], 0x5a);
  // The driver's own: all of it, with the buffer's bases.
  Bytes own = OwnDevmode();
  own[600] = 0x22;
  Put16(own, 363, 1);
  // The own block is taken whole (1236 bytes) and the base at 363 damaged to 1 comes back as 1236.
  EXPECT_EQ(CfgImportDevmode(own.data(), target.data()), 1236);
  EXPECT_EQ(target[600], 0x22);
  ExpectAreaBases(target);
  // A 188-byte source goes through the conversion.
  Bytes old = Devmode(188, 24, 0x320, 0x100);
  // A 188-byte source is converted, returning 188+24=212; a null source returns -1.
  EXPECT_EQ(CfgImportDevmode(old.data(), target.data()), 188 + 24);
  EXPECT_EQ(CfgImportDevmode(nullptr, target.data()), -1);
}

// The buffer starts at 0xee so any byte the header writes stands out; byte 228 staying 0xee shows
// the init writes only its own fields.
TEST(DevmodeHeader, TheFieldsAtTheirBytes) {
  Bytes b(kDevmodeSize, 0xee);
  Put16(b, kSize, 0);  // the header is written before dmSize is
  CfgInitPrivateHeader(b.data(), nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(&b[220]), 4), "MELV");
  EXPECT_EQ(Get32(b, 224), 0u);
  // The tag 0x76697270 in little-endian order.
  EXPECT_EQ(Get32(b, 349), 0x76697270u);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(&b[349]), 4), "priv");
  EXPECT_EQ(Get32(b, 353), 1016u);
  EXPECT_EQ(Get32(b, 357), 322u);
  ExpectAreaBases(b);
  EXPECT_EQ(b[228], 0xee);  // nothing else
  // Both calls take null without touching memory.
  CfgInitPrivateHeader(nullptr, nullptr);
  CfgFixPrivateAreaBases(nullptr);
}

// at and width name the byte or dword to overwrite (width 0 changes nothing); own, ownSize and
// family are the three checks' expected answers.
struct AcceptCase {
  const char *what;
  size_t at;
  uint32_t value, width;
  int own, ownSize, family;
};

TEST(DevmodeAcceptance, TheTableOfTests) {
  // A changed tag, machine id or driver-type byte 811 fails all three checks; a changed private
  // size fails the own and size checks but keeps the family; version 321 fails only the own check.
  const AcceptCase cases[] = {
      {"the driver's own", 0, 0, 0, 1, 1, 1},
      {"another tag", 349, 0x12345678, 4, 0, 0, 0},
      {"another private size", 353, 1000, 4, 0, 0, 1},
      {"an older version", 357, 321, 4, 0, 1, 1},
      {"machine id 91", 368, 91, 1, 0, 0, 0},
      {"driver type 1", 811, 1, 1, 0, 0, 0},
  };
  for (const AcceptCase &c : cases) {
    Bytes b = OwnDevmode();
    if (c.width == 4) Put32(b, c.at, c.value);
    if (c.width == 1) b[c.at] = static_cast<uint8_t>(c.value);
    EXPECT_EQ(CfgIsOwnPrivateDevmode(b.data()), c.own) << c.what;
    EXPECT_EQ(CfgIsOwnPrivateSize(b.data()), c.ownSize) << c.what;
    EXPECT_EQ(CfgIsOwnPrivateFamily(b.data()), c.family) << c.what;
  }
  EXPECT_EQ(CfgIsOwnPrivateDevmode(nullptr) + CfgIsOwnPrivateSize(nullptr) + CfgIsOwnPrivateFamily(nullptr), 0);
  // A private part too short for the fields is never read past its end.
  Bytes shortPart = OwnDevmode();
  // With dmDriverExtra 100 the private part ends before the fields, so the family check answers 0
  // and the version check 2 rather than reading past it.
  Put16(shortPart, kExtra, 100);
  EXPECT_EQ(CfgIsOwnPrivateFamily(shortPart.data()), 0);
  EXPECT_EQ(CfgCheckPrivateVersion(shortPart.data()), 2);
}

TEST(DevmodeVersions, CompareAndCheck) {
  struct Case {
    uint32_t stored, current;
    int expected;
  };
  // 1 only for a lower version in the same hundred (321 or 300 against 322); 0 for equal or higher
  // there (322, 399) and for 410; 2 for 299 against 322 and both orders of 150 and 250.
  for (const Case &c : {Case{321, 322, 1}, Case{322, 322, 0}, Case{410, 322, 0}, Case{299, 322, 2}, Case{150, 250, 2},
                        Case{300, 322, 1}, Case{399, 322, 0}, Case{250, 150, 2}}) {
    EXPECT_EQ(CfgCompareVersions(c.stored, c.current), c.expected) << c.stored << " against " << c.current;
  }
  // Null gives -1; the own block at 322 gives 0, and 321 written at 357 gives 1.
  EXPECT_EQ(CfgCheckPrivateVersion(nullptr), -1);
  Bytes b = OwnDevmode();
  EXPECT_EQ(CfgCheckPrivateVersion(b.data()), 0);
  Put32(b, 357, 321);
  EXPECT_EQ(CfgCheckPrivateVersion(b.data()), 1);
}

class DevmodeContext : public ContextFixture {
 protected:
  // The private version is read from byte 357 of a copy of the context's buffer; SetPrivateVersion
  // stores it there in host order.
  uint32_t PrivateVersion() { return Get32(Current(), 357); }
  Bytes Current() { return Bytes(context_->buffer, context_->buffer + kDevmodeSize); }
  void SetPrivateVersion(uint32_t v) { std::memcpy(context_->buffer + 357, &v, sizeof v); }
};

TEST_F(DevmodeContext, PrivateStringsPerLibrary) {
  // Bytes 276 to 348 are prefilled with 0x33 so the canonical build's zeroing of that run is
  // visible.
  std::memset(context_->buffer + 220 + 56, 0x33, 73);
  CfgWritePrivateStrings(context_);
  Bytes b = Current();
  EXPECT_STREQ(reinterpret_cast<const char *>(&b[228]), "melvsets.ini");
  EXPECT_STREQ(reinterpret_cast<const char *>(&b[244]), "01.00");
  EXPECT_STREQ(reinterpret_cast<const char *>(&b[260]), "01.00");
  for (size_t at = 276; at < 349; ++at) EXPECT_EQ(b[at], 0) << at;
  // The Ui variant writes the eight bytes "NCOMMON" plus its terminator at 276 and 5 at 284; a
  // null context is accepted.
  CfgSetBuildVariant(CoreVariant::Ui);
  CfgWritePrivateStrings(context_);
  b = Current();
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(&b[276]), 8), std::string("NCOMMON\0", 8));
  EXPECT_EQ(b[284], 5);
  CfgWritePrivateStrings(nullptr);
}

TEST_F(DevmodeContext, UpgradeRunsTheConversionNodeStepByStep) {
  // For 321 and 318 the upgrade returns 1, the description's step for 322 clears the booklet, and
  // both wdmConvertVersion and the stored version become 322.
  for (uint32_t stored : {321u, 318u}) {
    CfgSetItemValue(context_, item::kdmFuncSelectBooklet, 1);
    SetPrivateVersion(stored);
    const Bytes devmode = Current();
    EXPECT_EQ(CfgUpgradePrivateDevmode(devmode.data(), context_), 1) << stored;
    // The node's step for 322 turns the booklet off.
    EXPECT_EQ(CfgGetItemValue(context_, item::kdmFuncSelectBooklet), 0u) << stored;
    EXPECT_EQ(CfgGetItemValue(context_, item::wdmConvertVersion), 322u);
    EXPECT_EQ(PrivateVersion(), 322u);
  }
  // Current, newer and older majors: nothing at all.
  for (uint32_t stored : {322u, 410u, 299u}) {
    CfgSetItemValue(context_, item::kdmFuncSelectBooklet, 1);
    CfgSetItemValue(context_, item::wdmConvertVersion, 0);
    SetPrivateVersion(stored);
    const Bytes devmode = Current();
    EXPECT_EQ(CfgUpgradePrivateDevmode(devmode.data(), context_), 0) << stored;
    EXPECT_EQ(Current(), devmode) << stored;
  }
}

TEST_F(DevmodeContext, ConversionStepsRunFromTheStoredVersionUp) {
  // Steps 321 and 322 run; the node's step for 322 turns the booklet off.
  CfgSetItemValue(context_, item::kdmFuncSelectBooklet, 1);
  // From 320 to 322 the steps for 321 and 322 run and the call returns 1.
  EXPECT_EQ(CfgRunConversionSteps(320, 322, context_), 1);
  EXPECT_EQ(CfgGetItemValue(context_, item::kdmFuncSelectBooklet), 0u);
  EXPECT_EQ(CfgGetItemValue(context_, item::wdmConvertVersion), 322u);
  // Nothing to step: no step runs.
  CfgSetItemValue(context_, item::kdmFuncSelectBooklet, 1);
  CfgSetItemValue(context_, item::wdmConvertVersion, 5);
  // Equal versions and 0xffffffff both return 1 without running any step, as the unchanged 5 and
  // booklet 1 show.
  EXPECT_EQ(CfgRunConversionSteps(322, 322, context_), 1);
  // A stored version at the top of the range does not wrap into a loop.
  EXPECT_EQ(CfgRunConversionSteps(0xffffffffu, 322, context_), 1);
  EXPECT_EQ(CfgGetItemValue(context_, item::wdmConvertVersion), 5u);
  EXPECT_EQ(CfgGetItemValue(context_, item::kdmFuncSelectBooklet), 1u);
}

class DevmodeWithoutNode : public PrinterFixture {};

TEST_F(DevmodeWithoutNode, UpgradeOnlyStoresTheVersion) {
  // With an empty description there is no conversion node: the steps return 0 and the upgrade
  // returns 0.
  use_empty_description();
  SettingsContext *context = CfgOpenContext(printer_, printer_, nullptr, kModeCommandString);
  ASSERT_NE(context, nullptr);
  CfgSetItemValue(context, item::kdmFuncSelectBooklet, 1);
  uint32_t stored = 321;
  std::memcpy(context->buffer + 357, &stored, sizeof stored);
  const Bytes devmode(context->buffer, context->buffer + kDevmodeSize);
  EXPECT_EQ(CfgRunConversionSteps(321, 322, context), 0);
  EXPECT_EQ(CfgUpgradePrivateDevmode(devmode.data(), context), 0);
  Bytes after(context->buffer, context->buffer + kDevmodeSize);
  // The only change the upgrade makes is 322 at byte 357; putting 321 back makes the whole buffer
  // equal its copy again.
  EXPECT_EQ(Get32(after, 357), 322u);
  Put32(after, 357, 321);
  EXPECT_EQ(after, devmode);
  CfgDestroyContext(context, kReleaseDestroy);
}

}  // namespace devmode_test
}  // namespace
}  // namespace melv::test
