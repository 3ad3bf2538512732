// DrvDeviceCapabilities of the built melvui on the installed driver set:
// the fixed answers that need no printer, the lists by the two-call
// protocol, the answers read from the printer's data, locks and default
// device mode, and the capability context parked between queries.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "file_helpers.hpp"
#include "fixture/ui_driver_fixture.hpp"
#include "plat/devcaps.h"
#include "plat/errors.h"
#include "plat/module.h"
#include "plat/registry.h"
#include "plat/testing.h"
#include "printer_data_values.hpp"
#include "ui64/services/ui_item_operations.hpp"

namespace {

namespace item = melv::item;
using melv::test::Bytes;
using melv::test::kUiDevmodeBytes;

// The all-ones DWORD, which is what DrvDeviceCapabilities returns for a failed or unsupported
// index; tests compare against this rather than casting -1 each time.
constexpr DWORD kFailed = static_cast<DWORD>(-1);
// Fill byte for output buffers, so any byte the driver writes shows up as a change from 0xEE.
constexpr uint8_t kGuard = 0xEE;
// A handle that names no printer: an answer through it asked no printer.
const HANDLE kNoPrinter = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x5151));

class DeviceCapabilities : public melv::test::UiDriverFixture {
 protected:
  void SetUp() override {
    UiDriverFixture::SetUp();
    // GetProcAddress gives a generic function pointer, so it passes through a no-argument function
    // pointer type before the final cast to the DrvDeviceCapabilities signature.
    caps_ = reinterpret_cast<PFN_DrvDeviceCapabilities>(
        reinterpret_cast<void (*)(void)>(GetProcAddress(module_, "DrvDeviceCapabilities")));
    // Every test calls through caps_, so a module without the export stops the test here rather
    // than crashing later on a null call.
    ASSERT_NE(caps_, nullptr);
  }

  DWORD query(WORD index, void *output = nullptr, const Bytes *devmode = nullptr, HANDLE printer = nullptr) {
    // A null printer argument means the fixture's printer_, so only the no-printer tests pass
    // kNoPrinter. A devmode argument is passed as a pointer into its Bytes buffer, so that buffer
    // must outlive the call.
    return caps_(printer ? printer : printer_, const_cast<LPWSTR>(melv::test::kUiPrinter), index, output,
                 devmode ? reinterpret_cast<PDEVMODEW>(const_cast<uint8_t *>(devmode->data())) : nullptr);
  }
  // A query after the parked context expired, so that it reads the
  // printer's data afresh.
  DWORD fresh_query(WORD index, void *output = nullptr, const Bytes *devmode = nullptr) {
    // Advances the platform's test clock rather than sleeping, so the expiry is deterministic.
    PlatTestAdvanceClock(1000);
    return query(index, output, devmode);
  }

  void put(const char16_t *name, const std::string &bytes, DWORD type = REG_BINARY) {
    // SetPrinterDataW takes a non-const byte pointer, hence the const_cast. The test stops on any
    // error code other than ERROR_SUCCESS.
    ASSERT_EQ(SetPrinterDataW(printer_, name, type, reinterpret_cast<BYTE *>(const_cast<char *>(bytes.data())),
                              static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
  }
  // The result is not checked, so dropping a value that was never set is harmless.
  void drop(const char16_t *name) { DeletePrinterDataW(printer_, name); }
  // The value's four bytes in memory order, for storing as a 4-byte binary or REG_DWORD value.
  static std::string dword(uint32_t value) { return std::string(reinterpret_cast<const char *>(&value), 4); }

  // The printer's default device mode (PRINTER_INFO_2 pDevMode) replaced.
  void set_default_devmode(const Bytes &devmode) {
    DWORD needed = 0;
    // The first call passes no buffer and only learns the size PRINTER_INFO_2 needs with its
    // strings, so its failure is expected and ignored.
    GetPrinterW(printer_, 2, nullptr, 0, &needed);
    std::vector<BYTE> block(needed);
    ASSERT_TRUE(GetPrinterW(printer_, 2, block.data(), needed, &needed));
    auto *info = reinterpret_cast<PRINTER_INFO_2W *>(block.data());
    // Only the device mode pointer changes; every other PRINTER_INFO_2 field goes back exactly as
    // read. Level 2 with command 0 then stores it as the printer's default.
    info->pDevMode = reinterpret_cast<PDEVMODEW>(const_cast<uint8_t *>(devmode.data()));
    ASSERT_TRUE(SetPrinterW(printer_, 2, block.data(), 0)) << GetLastError();
  }

  // An item's bytes in a full device mode, by the model's descriptor.
  static uint8_t *item_at(Bytes &devmode, uint16_t id) {
    // Finds the item in the buffer from the layout the descriptor for id gives, so the devmode
    // must be a full one in that layout.
    return CfgGetBufferItemAddress(devmode.data(), UisTemplateDescriptor(id));
  }

  // Filled in SetUp and never changed afterward.
  PFN_DrvDeviceCapabilities caps_ = nullptr;
};

std::u16string slot_text(const std::vector<char16_t> &slots, size_t index, size_t width) {
  const char16_t *start = slots.data() + index * width;
  // Each name sits in a fixed slot of width characters; the text ends at the first null in the
  // slot. For example, index 2 with width 64 starts at character 128.
  return std::u16string(start, std::char_traits<char16_t>::length(start));
}

TEST_F(DeviceCapabilities, FixedAnswersAskNoPrinterAndWriteNothing) {
  const struct {
    WORD index;
    DWORD answer;
  } cases[] = {
      {0, kFailed},
      {DC_SIZE, 220},
      {DC_EXTRA, 1016},
      {DC_VERSION, 0x401},
      {DC_DRIVER, 0x400},
      {DC_FILEDEPENDENCIES, 0},
      {DC_ORIENTATION, 90},
      {DC_COPIES, 999},
      {DC_MANUFACTURER, kFailed},
      {DC_MODEL, kFailed},
      {DC_PRINTRATEUNIT, PRINTRATEUNIT_PPM},
      {DC_PRINTERMEM, kFailed},
      {34, kFailed},
      {0xFFFF, kFailed},
  };
  // Each index is asked through kNoPrinter, so a correct answer here cannot have come from printer
  // data, and the guard buffer shows that not even a fixed answer writes output.
  for (const auto &c : cases) {
    std::vector<uint8_t> output(64, kGuard);
    EXPECT_EQ(query(c.index, output.data(), nullptr, kNoPrinter), c.answer) << c.index;
    EXPECT_EQ(output, std::vector<uint8_t>(64, kGuard)) << c.index << ": nothing written";
  }
}

TEST_F(DeviceCapabilities, ThePersonalityAndTheCustomExtentsComeFromTheModel) {
  std::vector<char16_t> personality(CCHPERSONALITY + 4, 0x5555);
  // The size query with null output and the filled query both answer 1, a single name.
  EXPECT_EQ(query(DC_PERSONALITY, nullptr, nullptr, kNoPrinter), 1u);
  EXPECT_EQ(query(DC_PERSONALITY, personality.data(), nullptr, kNoPrinter), 1u);
  std::vector<char16_t> expected(CCHPERSONALITY, 0);
  // Eight bytes are four UTF-16 characters; the rest of the 32-character slot must be zeros.
  std::memcpy(expected.data(), u"MELV", 8);
  EXPECT_EQ(std::vector<char16_t>(personality.begin(), personality.begin() + CCHPERSONALITY), expected);
  EXPECT_EQ(personality[CCHPERSONALITY], 0x5555) << "nothing past the 32 characters";

  // The driver fills only the first two 16-bit words, width then length. The third word stays at
  // 0x5555 to catch a write past them.
  uint16_t minimum[3] = {0, 0, 0x5555}, maximum[3] = {0, 0, 0x5555};
  const DWORD low = query(DC_MINEXTENT, minimum, nullptr, kNoPrinter);
  const DWORD high = query(DC_MAXEXTENT, maximum, nullptr, kNoPrinter);
  // The return value packs the same pair: a width of 100 and a length of 200 would return 200 <<
  // 16 | 100, which is 0x00C80064.
  EXPECT_EQ(low, uint32_t{minimum[1]} << 16 | minimum[0]) << "length << 16 | width";
  EXPECT_EQ(high, uint32_t{maximum[1]} << 16 | maximum[0]);
  EXPECT_LT(minimum[0], maximum[0]);
  EXPECT_LT(minimum[1], maximum[1]);
  EXPECT_EQ(minimum[2], 0x5555);
  // With null output the packed answer is unchanged, so callers can read the extent from the
  // return value alone.
  EXPECT_EQ(query(DC_MINEXTENT, nullptr, nullptr, kNoPrinter), low);
}

TEST_F(DeviceCapabilities, ContextQueriesFailWithoutAPrinterAndForTheUnsupportedOnes) {
  // These indexes need a printer's context, so through kNoPrinter each one fails with all-ones.
  for (const WORD index : {DC_FIELDS, DC_PAPERS, DC_BINS, DC_TRUETYPE, DC_COLLATE, DC_MEDIAREADY, DC_STAPLE})
    EXPECT_EQ(query(index, nullptr, nullptr, kNoPrinter), kFailed) << index;
  // These fail even with the fixture's real printer, so they are unsupported rather than short of
  // context.
  for (const WORD index : {DC_BINADJUST, DC_EMF_COMPLIANT, DC_DATATYPE_PRODUCED})
    EXPECT_EQ(query(index), kFailed) << index;
  EXPECT_EQ(query(DC_FIELDS), 0x7f03u) << "the model's default fields";
  EXPECT_EQ(query(DC_TRUETYPE), DCTT_BITMAP);
}

TEST_F(DeviceCapabilities, ListsCountThenFillNoMoreThanCounted) {
  const struct {
    WORD index;
    size_t entryBytes;
  } lists[] = {
      {DC_PAPERS, 2},      {DC_PAPERSIZE, 8}, {DC_PAPERNAMES, 2 * CCHPAPERNAME},
      {DC_BINS, 2},        {DC_BINNAMES, 2 * CCHBINNAME}, {DC_ENUMRESOLUTIONS, 8},
  };
  for (const auto &l : lists) {
    const DWORD count = query(l.index);
    // The cast to LONG makes an all-ones failure read as -1 and fail this check, instead of
    // passing as a huge unsigned count.
    ASSERT_GT(static_cast<LONG>(count), 0) << l.index;
    // The buffer holds exactly count entries plus 32 guard bytes. For 10 papers of 2 bytes that is
    // 52 bytes, and bytes 20 to 51 must stay 0xEE.
    std::vector<uint8_t> output(count * l.entryBytes + 32, kGuard);
    EXPECT_EQ(query(l.index, output.data()), count) << l.index;
    for (size_t at = count * l.entryBytes; at < output.size(); ++at)
      ASSERT_EQ(output[at], kGuard) << l.index << " wrote past its count at " << at;
  }
  // The id, name and size lists must agree in length, because entry i of each describes the same
  // paper.
  EXPECT_EQ(query(DC_PAPERS), query(DC_PAPERNAMES));
  EXPECT_EQ(query(DC_PAPERS), query(DC_PAPERSIZE));
  EXPECT_EQ(query(DC_BINS), query(DC_BINNAMES));
}

TEST_F(DeviceCapabilities, PaperAndBinListsNameTheDescriptionsChoicesInOneOrder) {
  const DWORD papers = query(DC_PAPERS);
  std::vector<uint16_t> ids(papers);
  std::vector<char16_t> names(papers * CCHPAPERNAME);
  std::vector<int32_t> sizes(papers * 2);
  // The two-call protocol: the counts returned when filling must match the counts from the
  // null-output queries.
  ASSERT_EQ(query(DC_PAPERS, ids.data()), papers);
  ASSERT_EQ(query(DC_PAPERNAMES, names.data()), papers);
  ASSERT_EQ(query(DC_PAPERSIZE, sizes.data()), papers);
  const struct {
    uint16_t id;
    const char16_t *name;
    int32_t width, length;
  } known[] = {{DMPAPER_A4, u"A4", 2100, 2970}, {DMPAPER_A3, u"A3", 2970, 4200}, {DMPAPER_LETTER, u"Letter", 2159, 2794}};
  for (const auto &k : known) {
    size_t at = 0;
    while (at < ids.size() && ids[at] != k.id) ++at;
    ASSERT_LT(at, ids.size()) << k.id;
    EXPECT_EQ(slot_text(names, at, CCHPAPERNAME), k.name);
    EXPECT_EQ(sizes[2 * at], k.width) << k.id;
    EXPECT_EQ(sizes[2 * at + 1], k.length) << k.id;
  }

  const DWORD bins = query(DC_BINS);
  std::vector<uint16_t> binIds(bins);
  std::vector<char16_t> binNames(bins * CCHBINNAME);
  ASSERT_EQ(query(DC_BINS, binIds.data()), bins);
  ASSERT_EQ(query(DC_BINNAMES, binNames.data()), bins);
  ASSERT_GT(bins, 0u);
  // The first bin must be the automatic one, named in slot 0.
  EXPECT_EQ(binIds[0], DMBIN_AUTO);
  EXPECT_EQ(slot_text(binNames, 0, CCHBINNAME), u"Automatic");

  // Two LONGs per resolution, x then y; the first entry must be 600 by 600.
  std::vector<int32_t> resolutions(query(DC_ENUMRESOLUTIONS) * 2);
  ASSERT_FALSE(resolutions.empty());
  query(DC_ENUMRESOLUTIONS, resolutions.data());
  EXPECT_EQ(resolutions[0], 600);
  EXPECT_EQ(resolutions[1], 600);
}

}  // namespace
