// Physical devices of melvgr: made from the printer's stored settings or
// the job's device mode, refused when their device mode cannot be read,
// whole or nothing under allocation faults, checked by every entry point,
// and the dithering of colours left to the engine.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "core/context.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "gr64/ddi_entries.hpp"
#include "gr64/driver_entry.hpp"
#include "gr64/temp_surface.hpp"
#include "gr_fixture.hpp"
#include "plat/errors.h"
#include "plat/testing.h"

namespace melv::test {
namespace {

namespace item = melv::item;

using PhysicalDevice = GrPrinterFixture;

// A public device mode of `size` bytes (no private part) in landscape.
Bytes PublicDevmode(WORD size) {
  // The buffer is zero-filled at the requested size. Only the first min(size, sizeof dm) bytes
  // receive the structure, so a short size truncates it and a larger size leaves trailing zeros.
  Bytes bytes(size, 0);
  DEVMODEW dm{};
  dm.dmSpecVersion = DM_SPECVERSION;
  // dmSize records the requested size, not sizeof(DEVMODEW), and dmDriverExtra stays 0, so the
  // buffer claims no private part.
  dm.dmSize = size;
  // Only orientation is flagged in dmFields, so landscape is the one field this buffer asks to
  // set.
  dm.dmFields = DM_ORIENTATION;
  dm.dmOrientation = DMORIENT_LANDSCAPE;
  std::memcpy(bytes.data(), &dm, std::min<size_t>(size, sizeof dm));
  return bytes;
}

TEST_F(PhysicalDevice, WithoutADeviceModeTheDeviceTakesThePrintersStoredSettings) {
  // The stored device mode carries 7 copies and landscape. No job device mode is passed below, so
  // these values can only come from the stored one.
  const Bytes own = devmode_with({{item::dmCopies, 7}, {item::dmOrientation, DMORIENT_LANDSCAPE}});
  HANDLE printer = add_printer_with(u"Kestro B", own);
  ASSERT_NE(printer, nullptr);
  GrDevice device = enable(nullptr, printer);
  ASSERT_TRUE(device) << device.error;
  // With no device mode given, the device keeps no copy of one.
  EXPECT_EQ(device.pdev()->devmodeCopy, nullptr);
  EXPECT_EQ(CfgGetItemValue(device.pdev()->settings, item::dmCopies), 7u);
  EXPECT_EQ(CfgGetItemValue(device.pdev()->settings, item::dmOrientation), uint64_t{DMORIENT_LANDSCAPE});
  EXPECT_EQ(device.pdev()->printer, printer);
  // The writer state holds the same printer handle as the device.
  EXPECT_EQ(device.pdev()->state.writer.printer, printer);
  // This printer is the fixture's own, which stores no device mode, so dmCopies falls back to 1.
  GrDevice plain = enable(nullptr);
  ASSERT_TRUE(plain) << plain.error;
  EXPECT_EQ(CfgGetItemValue(plain.pdev()->settings, item::dmCopies), 1u) << "a printer without a stored device mode has the defaults";
}

TEST_F(PhysicalDevice, AGivenDeviceModeIsKeptAsTheEngineGaveIt) {
  Bytes own = devmode_with({{item::dmCopies, 3}});
  // The buffer has a full public part followed by 24 private bytes, each set to its own offset
  // truncated to a byte. A copy that dropped or shifted the private part would then differ.
  Bytes foreign = PublicDevmode(sizeof(DEVMODEW) + 24);
  reinterpret_cast<DEVMODEW *>(foreign.data())->dmSize = sizeof(DEVMODEW);
  reinterpret_cast<DEVMODEW *>(foreign.data())->dmDriverExtra = 24;
  for (size_t n = sizeof(DEVMODEW); n < foreign.size(); ++n) foreign[n] = static_cast<uint8_t>(n);
  struct Case {
    const char *name;
    Bytes devmode;
    uint64_t orientation;
  };
  // The driver's own device mode carries only copies 3, so it reads as portrait. The other two get
  // landscape from their public part, even though 188 bytes is shorter than a full DEVMODEW.
  const Case cases[] = {
      {"the driver's own", own, DMORIENT_PORTRAIT},
      {"a 188-byte public part", PublicDevmode(188), DMORIENT_LANDSCAPE},
      {"another driver's private part", foreign, DMORIENT_LANDSCAPE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    GrDevice device = enable(c.devmode);
    ASSERT_TRUE(device) << device.error;
    const uint8_t *copy = device.pdev()->devmodeCopy;
    ASSERT_NE(copy, nullptr);
    // The copy is compared over the buffer's whole length, so private bytes past dmSize must be
    // kept as given.
    EXPECT_EQ(Bytes(copy, copy + c.devmode.size()), c.devmode);
    EXPECT_EQ(CfgGetItemValue(device.pdev()->settings, item::dmOrientation), c.orientation);
    disable(device);
  }
}

// The engine gives no buffer size: dmDriverExtra (bytes 70-71) is read only
// when dmSize says it is there.
TEST_F(PhysicalDevice, ADeviceModeTooShortToHoldItsSizesIsRefused) {
  // Sizes 0, 60 and 71 all end before byte 72, where dmDriverExtra is complete. Setting it to
  // 0x7FFF would claim a private part far past the buffer if it were read.
  for (WORD size : {WORD{0}, WORD{60}, WORD{71}}) {
    SCOPED_TRACE(size);
    Bytes devmode = PublicDevmode(sizeof(DEVMODEW));
    auto *dm = reinterpret_cast<DEVMODEW *>(devmode.data());
    dm->dmSize = size;
    dm->dmDriverExtra = 0x7FFF;
    // The live block count must be the same after the refused enable, so anything the refusal
    // allocated must have been freed.
    const LONG blocks = PlatTestLiveBlocks();
    GrDevice device = enable(devmode);
    EXPECT_FALSE(device);
    EXPECT_EQ(device.error, static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(PlatTestLiveBlocks(), blocks);
  }
  // 72 bytes is the smallest size that holds dmDriverExtra, and it must be accepted.
  Bytes reaching = PublicDevmode(72);
  EXPECT_TRUE(enable(reaching)) << "72 bytes hold both sizes";
}

// Every allocation of an enable made to fail in turn: the enable gives a
// whole device or none, and nothing stays behind either way. (The settings
// context lives with most failed reads of its printer's facts; a block the
// device cannot do without fails the enable.)
TEST_F(PhysicalDevice, AllocationFaultsLeaveNothingBehind) {
  // DrvEnablePDEV is called directly here, and the test without a module handle shows that no
  // device is made without one, so the handle is set by hand and cleared at the end.
  GrKeepModuleHandle(driver_.module());
  const Bytes devmode = devmode_with({{item::dmCopies, 2}});
  // run enables and disables one device through the entry points. It returns false when the enable
  // fails, and that failure must report ERROR_NOT_ENOUGH_MEMORY.
  auto run = [&]() -> bool {
    GDIINFO gdi{};
    DEVINFO dev{};
    Bytes copy = devmode;
    DHPDEV device = DrvEnablePDEV(reinterpret_cast<DEVMODEW *>(copy.data()), nullptr, 0, nullptr, sizeof gdi,
                                  reinterpret_cast<ULONG *>(&gdi), sizeof dev, &dev, nullptr, nullptr, printer_);
    const DWORD error = GetLastError();
    // The error is read first, then fault injection is switched off (0), so the validation and the
    // disable below run without injected failures.
    PlatTestFailAllocation(0, FALSE);
    if (device == nullptr) {
      EXPECT_EQ(error, static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
      return false;
    }
    EXPECT_TRUE(GrValidatePdev(reinterpret_cast<DriverPdev *>(device)));
    DrvDisablePDEV(device);
    // Purging the context cache keeps a cached context from holding blocks into the next count.
    CfgPurgeContextCache(1);
    return true;
  };
  // A first untimed run lets one-time loads happen before the baseline is taken, so they are not
  // counted as leaks.
  ASSERT_TRUE(run()) << "the description is loaded once";
  const LONG blocks = PlatTestLiveBlocks();
  const LONG start = PlatTestAllocationCount();
  ASSERT_TRUE(run());
  // This is the number of allocations in one full run; each of them, from the 1st to the last, is
  // made to fail in turn below.
  const LONG allocations = PlatTestAllocationCount() - start;
  ASSERT_GT(allocations, 5);
  int failed = 0;
  for (LONG n = 1; n <= allocations; ++n) {
    SCOPED_TRACE(n);
    PlatTestFailAllocation(n, FALSE);
    if (!run()) ++failed;
    CfgPurgeContextCache(1);
    // Success or failure, the live blocks must return to the baseline after every run.
    EXPECT_EQ(PlatTestLiveBlocks(), blocks);
  }
  // At least one injected fault must fail the enable, even though the settings context survives
  // many of them.
  EXPECT_GT(failed, 0);
  GrKeepModuleHandle(nullptr);
}

TEST_F(PhysicalDevice, WithoutItsModuleHandleNoDeviceIsMade) {
  GrKeepModuleHandle(nullptr);
  GDIINFO gdi{};
  DEVINFO dev{};
  EXPECT_EQ(DrvEnablePDEV(nullptr, nullptr, 0, nullptr, sizeof gdi, reinterpret_cast<ULONG *>(&gdi), sizeof dev, &dev,
                          nullptr, nullptr, printer_),
            nullptr);
}

// One call of each entry point on a device; what it answered.
struct EntryCall {
  const char *name;
  std::function<uint64_t(DHPDEV, SURFOBJ *)> call;
  uint64_t failure;      // the answer to a device that is not whole
};

// Entries are looked up by index from the loaded driver. Those taking a surface see the device
// only through s->dhpdev; the rest get h.
std::vector<EntryCall> EntryCalls(const GrDriver &d) {
  auto bit_blt = d.entry<PFN_DrvBitBlt>(INDEX_DrvBitBlt);
  auto copy_bits = d.entry<PFN_DrvCopyBits>(INDEX_DrvCopyBits);
  auto stretch = d.entry<PFN_DrvStretchBlt>(INDEX_DrvStretchBlt);
  using StretchRop = decltype(&DrvStretchBltROP);
  auto stretch_rop = d.entry<StretchRop>(INDEX_DrvStretchBltROP);
  auto realize = d.entry<PFN_DrvRealizeBrush>(INDEX_DrvRealizeBrush);
  auto dither = d.entry<PFN_DrvDitherColor>(INDEX_DrvDitherColor);
  auto icm_create = d.entry<decltype(&DrvIcmCreateColorTransform)>(INDEX_DrvIcmCreateColorTransform);
  auto icm_delete = d.entry<decltype(&DrvIcmDeleteColorTransform)>(INDEX_DrvIcmDeleteColorTransform);
  auto fill = d.entry<PFN_DrvFillPath>(INDEX_DrvFillPath);
  auto stroke = d.entry<PFN_DrvStrokePath>(INDEX_DrvStrokePath);
  auto stroke_fill = d.entry<PFN_DrvStrokeAndFillPath>(INDEX_DrvStrokeAndFillPath);
  auto text = d.entry<decltype(&DrvTextOut)>(INDEX_DrvTextOut);
  auto glyph_mode = d.entry<decltype(&DrvGetGlyphMode)>(INDEX_DrvGetGlyphMode);
  auto font = d.entry<decltype(&DrvQueryFont)>(INDEX_DrvQueryFont);
  auto font_tree = d.entry<decltype(&DrvQueryFontTree)>(INDEX_DrvQueryFontTree);
  auto font_data = d.entry<decltype(&DrvQueryFontData)>(INDEX_DrvQueryFontData);
  auto widths = d.entry<decltype(&DrvQueryAdvanceWidths)>(INDEX_DrvQueryAdvanceWidths);
  auto enable_surface = d.entry<PFN_DrvEnableSurface>(INDEX_DrvEnableSurface);
  auto start_doc = d.entry<PFN_DrvStartDoc>(INDEX_DrvStartDoc);
  auto end_doc = d.entry<PFN_DrvEndDoc>(INDEX_DrvEndDoc);
  auto start_page = d.entry<PFN_DrvStartPage>(INDEX_DrvStartPage);
  auto send_page = d.entry<PFN_DrvSendPage>(INDEX_DrvSendPage);
  auto start_banding = d.entry<PFN_DrvStartBanding>(INDEX_DrvStartBanding);
  auto next_band = d.entry<PFN_DrvNextBand>(INDEX_DrvNextBand);
  auto escape = d.entry<PFN_DrvEscape>(INDEX_DrvEscape);
  // The font data entry's failure is a ULONG of all ones, kept to 32 bits to match the 32-bit cast
  // in its call below.
  const uint64_t fontError = static_cast<uint32_t>(-1);
  // The path entries answer DDI_ERROR for a device that is not whole.
  const uint64_t pathError = uint64_t(static_cast<BOOL>(DDI_ERROR));
  // The expected failure is 0 except for the dither entry (DCR_HALFTONE), the three path entries
  // (pathError) and the font data entry (fontError).
  return {
      {"DrvEnableSurface", [=](DHPDEV h, SURFOBJ *) { return uint64_t(reinterpret_cast<uintptr_t>(enable_surface(h))); }, 0},
      {"DrvStartDoc", [=](DHPDEV, SURFOBJ *s) { return uint64_t(start_doc(s, nullptr, 1)); }, 0},
      {"DrvEndDoc", [=](DHPDEV, SURFOBJ *s) { return uint64_t(end_doc(s, 0)); }, 0},
      {"DrvStartPage", [=](DHPDEV, SURFOBJ *s) { return uint64_t(start_page(s)); }, 0},
      {"DrvSendPage", [=](DHPDEV, SURFOBJ *s) { return uint64_t(send_page(s)); }, 0},
      {"DrvStartBanding", [=](DHPDEV, SURFOBJ *s) { POINTL p{}; return uint64_t(start_banding(s, &p)); }, 0},
      {"DrvNextBand", [=](DHPDEV, SURFOBJ *s) { POINTL p{}; return uint64_t(next_band(s, &p)); }, 0},
      {"DrvEscape", [=](DHPDEV, SURFOBJ *s) { return uint64_t(escape(s, 4115, 0, nullptr, 0, nullptr)); }, 0},
      {"DrvBitBlt", [=](DHPDEV, SURFOBJ *s) { RECTL r{0, 0, 1, 1}; return uint64_t(bit_blt(s, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, nullptr, nullptr, 0xF0F0)); }, 0},
      {"DrvCopyBits", [=](DHPDEV, SURFOBJ *s) { RECTL r{0, 0, 1, 1}; POINTL p{}; return uint64_t(copy_bits(s, nullptr, nullptr, nullptr, &r, &p)); }, 0},
      {"DrvStretchBlt", [=](DHPDEV, SURFOBJ *s) { RECTL r{0, 0, 1, 1}; return uint64_t(stretch(s, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &r, &r, nullptr, 3)); }, 0},
      {"DrvStretchBltROP", [=](DHPDEV, SURFOBJ *s) { RECTL r{0, 0, 1, 1}; return uint64_t(stretch_rop(s, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &r, &r, nullptr, 3, nullptr, 0xCCCC)); }, 0},
      {"DrvRealizeBrush", [=](DHPDEV, SURFOBJ *s) { return uint64_t(realize(nullptr, s, nullptr, nullptr, nullptr, 0)); }, 0},
      {"DrvDitherColor", [=](DHPDEV h, SURFOBJ *) { ULONG cell[256]; return uint64_t(dither(h, 0, 0x123456, cell)); }, DCR_HALFTONE},
      {"DrvIcmCreateColorTransform", [=](DHPDEV h, SURFOBJ *) { return uint64_t(reinterpret_cast<uintptr_t>(icm_create(h, nullptr, nullptr, 0, nullptr, 0, nullptr, 0, 0))); }, 0},
      {"DrvIcmDeleteColorTransform", [=](DHPDEV h, SURFOBJ *) { return uint64_t(icm_delete(h, nullptr)); }, 0},
      {"DrvFillPath", [=](DHPDEV, SURFOBJ *s) { return uint64_t(fill(s, nullptr, nullptr, nullptr, nullptr, 0x0D0D, 0)); }, pathError},
      {"DrvStrokePath", [=](DHPDEV, SURFOBJ *s) { return uint64_t(stroke(s, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0x0D0D)); }, pathError},
      {"DrvStrokeAndFillPath", [=](DHPDEV, SURFOBJ *s) { return uint64_t(stroke_fill(s, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0x0D0D, 0)); }, pathError},
      {"DrvTextOut", [=](DHPDEV, SURFOBJ *s) { return uint64_t(text(s, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0x0D0D)); }, 0},
      {"DrvGetGlyphMode", [=](DHPDEV h, SURFOBJ *) { return uint64_t(glyph_mode(h, nullptr)); }, 0},
      {"DrvQueryFont", [=](DHPDEV h, SURFOBJ *) { ULONG_PTR id = 0; return uint64_t(reinterpret_cast<uintptr_t>(font(h, 0, 1, &id))); }, 0},
      {"DrvQueryFontTree", [=](DHPDEV h, SURFOBJ *) { ULONG_PTR id = 0; return uint64_t(reinterpret_cast<uintptr_t>(font_tree(h, 0, 1, 1, &id))); }, 0},
      {"DrvQueryFontData", [=](DHPDEV h, SURFOBJ *) { return uint64_t(static_cast<uint32_t>(font_data(h, nullptr, 1, 0, nullptr, nullptr, 0))); }, fontError},
      {"DrvQueryAdvanceWidths", [=](DHPDEV h, SURFOBJ *) { ULONG glyph = 0; return uint64_t(widths(h, nullptr, 1, &glyph, nullptr, 1)); }, 0},
  };
}

TEST_F(PhysicalDevice, EveryEntryRefusesADeviceWhoseGuardWasOverwritten) {
  GrDevice device = enable(nullptr);
  ASSERT_TRUE(device) << device.error;
  DriverPdev *pdev = device.pdev();
  // Surface-based entries reach the device through this dhpdev, so they see the damaged record.
  SURFOBJ surface{};
  surface.dhpdev = device.dhpdev;
  struct Damage {
    const char *name;
    uint32_t *guard;
  };
  // The tail guard and then the head guard are overwritten, each one restored before the next
  // round, so each round damages only one guard.
  for (const Damage &damage : {Damage{"tail", &pdev->tailSignature}, Damage{"head", &pdev->headSignature}}) {
    SCOPED_TRACE(damage.name);
    *damage.guard = 0x19651014;
    for (const EntryCall &entry : EntryCalls(driver_)) {
      SCOPED_TRACE(entry.name);
      // The error is cleared before each call, so a leftover ERROR_INVALID_PARAMETER cannot
      // satisfy the check.
      SetLastError(0);
      EXPECT_EQ(entry.call(device.dhpdev, &surface), entry.failure);
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    SetLastError(0);
    // Completion returns nothing, so its refusal shows only in the error and in engineDevice
    // keeping its old handle.
    driver_.entry<PFN_DrvCompletePDEV>(INDEX_DrvCompletePDEV)(device.dhpdev, reinterpret_cast<HDEV>(1));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(pdev->engineDevice, device.hdev) << "a refused completion changes nothing";
    driver_.entry<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface)(device.dhpdev);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // Disable must refuse as well; settings still being non-null shows nothing was freed.
    driver_.entry<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV)(device.dhpdev);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_NE(pdev->settings, nullptr) << "a refused disable frees nothing";
    SetLastError(0);
    // The damaged device is passed as both the old and the new device, and the reset must report
    // failure.
    EXPECT_FALSE(driver_.entry<PFN_DrvResetPDEV>(INDEX_DrvResetPDEV)(device.dhpdev, device.dhpdev));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    *damage.guard = kPdevSignature;
  }
  // A null device handle and an empty surface, whose dhpdev is null, must be refused the same way.
  SURFOBJ none{};
  for (const EntryCall &entry : EntryCalls(driver_)) {
    SCOPED_TRACE(entry.name);
    EXPECT_EQ(entry.call(nullptr, &none), entry.failure);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
}

// A whole device leaves the halftoning of a colour to the engine: its
// dither entry answers DCR_HALFTONE and sets no error, for every colour.
TEST_F(PhysicalDevice, DitherColorLeavesHalftoningToTheEngine) {
  GrDevice device = enable(nullptr);
  ASSERT_TRUE(device) << device.error;
  auto dither = driver_.entry<PFN_DrvDitherColor>(INDEX_DrvDitherColor);
  // Black, a mixed value and white must all get the same answer.
  for (const ULONG colour : {0x000000ul, 0x123456ul, 0xFFFFFFul}) {
    SCOPED_TRACE(colour);
    ULONG cell[256] = {};
    SetLastError(0);
    EXPECT_EQ(dither(device.dhpdev, 0, colour, cell), static_cast<ULONG>(DCR_HALFTONE));
    EXPECT_EQ(GetLastError(), 0u);
  }
}

TEST_F(PhysicalDevice, TheCompletionKeepsTheEngineDeviceForScratchBitmaps) {
  GrDevice device = enable(nullptr);
  ASSERT_TRUE(device) << device.error;
  // Completion stored the engine's device handle, and scratch surfaces are then tied to it.
  EXPECT_EQ(device.pdev()->engineDevice, device.hdev);
  HSURF handle = nullptr;
  // An 8×4 24-bit scratch surface made from the device's writer state must carry both the engine
  // handle and the driver's device handle.
  SURFOBJ *scratch = GrCreateTempSurface(&device.pdev()->state, &handle, 8, 4, BMF_24BPP);
  ASSERT_NE(scratch, nullptr);
  EXPECT_EQ(scratch->hdev, device.hdev);
  EXPECT_EQ(scratch->dhpdev, device.dhpdev);
  GrDeleteTempSurface(scratch, handle);
  // A writer state of its own has no device to associate with.
  LocalPdev local;
  // This writer state is copied from a bare LocalPdev and its pool cleared. It still yields a
  // 1-bit surface, but with no engine device.
  PdevWriterState alone = local->state;
  alone.pool = nullptr;
  scratch = GrCreateTempSurface(&alone, &handle, 8, 4, BMF_1BPP);
  ASSERT_NE(scratch, nullptr);
  EXPECT_EQ(scratch->hdev, nullptr);
  GrDeleteTempSurface(scratch, handle);
}

}  // namespace
}  // namespace melv::test
