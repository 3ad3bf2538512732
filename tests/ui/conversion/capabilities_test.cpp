// DrvDeviceCapabilities of the built melvui on the installed driver set:
// the fixed answers that need no printer, the lists by the two-call
// protocol, the answers read from the printer's data, locks and default
// device mode, and the capability context parked between queries.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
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
#include "ui64/services/settings/ui_item_operations.hpp"
#include "ui64/services/controls/ui_names.hpp"

namespace {

namespace item = melv::item;
using melv::test::Bytes;
using melv::test::kUiDevmodeBytes;

// The all-ones DWORD that DrvDeviceCapabilities returns for a query it refuses or cannot answer.
// Comparing against it this way matches both a cast -1 and 0xFFFFFFFF.
constexpr DWORD kFailed = static_cast<DWORD>(-1);
// The fill byte for output buffers. Any byte that still holds it after a query was not written by
// that query.
constexpr uint8_t kGuard = 0xEE;
// A handle that names no printer: an answer through it asked no printer.
const HANDLE kNoPrinter = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x5151));

// Resolves the driver's DrvDeviceCapabilities export once per test. Its helpers write and delete
// printer data and add printers with a chosen default device mode. Every printer handle opened
// through add_printer is kept in opened_ and closed in TearDown, before the base fixture tears the
// driver set down.
class DeviceCapabilities : public melv::test::UiDriverFixture {
 protected:
  void SetUp() override {
    UiDriverFixture::SetUp();
    // The ASSERT ends SetUp on a missing export, so each test body can call caps_ without checking
    // it.
    caps_ = melv::test::UiExport<PFN_DrvDeviceCapabilities>(module_, "DrvDeviceCapabilities");
    ASSERT_NE(caps_, nullptr);
  }

  // A null printer falls back to the fixture's printer_, and a null devmode passes no device mode.
  // The const_casts are there only because the entry point's parameters are non-const.
  DWORD query(WORD index, void *output = nullptr, const Bytes *devmode = nullptr, HANDLE printer = nullptr) {
    return caps_(printer ? printer : printer_, const_cast<LPWSTR>(melv::test::kUiPrinter), index, output,
                 devmode ? reinterpret_cast<PDEVMODEW>(const_cast<uint8_t *>(devmode->data())) : nullptr);
  }
  // A query after the parked context expired, so that it reads the
  // printer's data afresh.
  DWORD fresh_query(WORD index, void *output = nullptr, const Bytes *devmode = nullptr) {
    // The clock is moved 1000 ms, well past the 500 ms parking time the reuse test shows. The next
    // query therefore builds a new context instead of reusing one that read the older printer
    // data.
    PlatTestAdvanceClock(1000);
    return query(index, output, devmode);
  }

  // The ASSERT inside this void helper returns from the helper only. The calling test goes on
  // after a failed write, with the failure recorded.
  void put(const char16_t *name, const std::string &bytes, DWORD type = REG_BINARY, HANDLE printer = nullptr) {
    ASSERT_EQ(SetPrinterDataW(printer ? printer : printer_, name, type, reinterpret_cast<BYTE *>(const_cast<char *>(bytes.data())),
                              static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
  }
  // The result is ignored, so deleting a value that does not exist is not a failure.
  void drop(const char16_t *name) { DeletePrinterDataW(printer_, name); }
  // Gives the value's four bytes in memory order. The tray test keeps only the first two of them
  // as a WORD paper code.
  static std::string dword(uint32_t value) { return std::string(reinterpret_cast<const char *>(&value), 4); }

  // A printer of the fixture's driver added with the default device mode
  // (PRINTER_INFO_2 pDevMode) given, or none; on a server ("\\srv") a
  // connection. Each call adds another.
  HANDLE add_printer(const Bytes *devmode, const std::u16string &server = u"") {
    // Names run "Kestro Da", "Kestro Db" and so on, because added_ moves on with each call. That
    // keeps every added printer distinct within one test.
    const std::u16string name = u"Kestro D" + std::u16string(1, static_cast<char16_t>(u'a' + added_++));
    // On a server the full name becomes, for example, "\\srv\Kestro Da". That is the section name
    // the connection test reads back.
    const std::u16string full = server.empty() ? name : server + u"\\" + name;
    PRINTER_INFO_2W info{};
    info.pServerName = server.empty() ? nullptr : const_cast<LPWSTR>(server.c_str());
    info.pPrinterName = const_cast<LPWSTR>(full.c_str());
    info.pPortName = const_cast<LPWSTR>(u"nul:");
    info.pDriverName = const_cast<LPWSTR>(u"Kestro MELV Driver");
    info.pDevMode = devmode ? reinterpret_cast<PDEVMODEW>(const_cast<uint8_t *>(devmode->data())) : nullptr;
    // The handle AddPrinterW returns is closed at once, and the printer is reopened by its full
    // name. The handle given to the caller is therefore always one that opened_ tracks.
    HANDLE added = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    EXPECT_NE(added, nullptr) << GetLastError();
    if (added) ClosePrinter(added);
    HANDLE h = nullptr;
    EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(full.c_str()), &h, nullptr));
    // Only handles that opened successfully are kept, so TearDown never closes a null handle.
    if (h) opened_.push_back(h);
    return h;
  }
  HANDLE printer_with_devmode(const Bytes &devmode) { return add_printer(&devmode); }
  void TearDown() override {
    for (HANDLE h : opened_) ClosePrinter(h);
    UiDriverFixture::TearDown();
  }

  // An item's bytes in a full device mode, by the model's descriptor.
  static uint8_t *item_at(Bytes &devmode, uint16_t id) {
    // Finds the item's address inside the caller's own buffer through the model's template
    // descriptor. Writing through the returned pointer changes the Bytes in place.
    return CfgGetBufferItemAddress(devmode.data(), UisTemplateDescriptor(id));
  }

  PFN_DrvDeviceCapabilities caps_ = nullptr;
  int added_ = 0;
  std::vector<HANDLE> opened_;
};

// Reads a NUL-terminated string from fixed-width slots of width characters. With width 64 and
// index 1, for example, it starts at character 64.
std::u16string slot_text(const std::vector<char16_t> &slots, size_t index, size_t width) {
  const char16_t *start = slots.data() + index * width;
  return std::u16string(start, std::char_traits<char16_t>::length(start));
}

// Every case goes through kNoPrinter, so a correct answer here comes without any printer data. The
// 64-byte guard buffer must come back unchanged, which shows that none of these queries writes
// output. DC_SIZE 220 and DC_EXTRA 1016 add up to the 1236 bytes the conversion tests expect.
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
  for (const auto &c : cases) {
    // A new guard buffer for each case keeps a stray write in one case from hiding in the next.
    std::vector<uint8_t> output(64, kGuard);
    EXPECT_EQ(query(c.index, output.data(), nullptr, kNoPrinter), c.answer) << c.index;
    EXPECT_EQ(output, std::vector<uint8_t>(64, kGuard)) << c.index << ": nothing written";
  }
}

TEST_F(DeviceCapabilities, ThePersonalityAndTheCustomExtentsComeFromTheModel) {
  // Four extra characters past CCHPERSONALITY hold 0x5555, so a write past the 32 characters shows
  // up.
  std::vector<char16_t> personality(CCHPERSONALITY + 4, 0x5555);
  // With no output buffer the query only reports how many personality strings there are.
  EXPECT_EQ(query(DC_PERSONALITY, nullptr, nullptr, kNoPrinter), 1u);
  EXPECT_EQ(query(DC_PERSONALITY, personality.data(), nullptr, kNoPrinter), 1u);
  std::vector<char16_t> expected(CCHPERSONALITY, 0);
  // "MELV" is four char16_t, which is eight bytes. The rest of the expected slot stays zero, so
  // the driver must zero-fill the slot.
  std::memcpy(expected.data(), u"MELV", 8);
  EXPECT_EQ(std::vector<char16_t>(personality.begin(), personality.begin() + CCHPERSONALITY), expected);
  EXPECT_EQ(personality[CCHPERSONALITY], 0x5555) << "nothing past the 32 characters";

  // The third element is a sentinel: an extent query writes only two WORDs, width then length.
  uint16_t minimum[3] = {0, 0, 0x5555}, maximum[3] = {0, 0, 0x5555};
  const DWORD low = query(DC_MINEXTENT, minimum, nullptr, kNoPrinter);
  const DWORD high = query(DC_MAXEXTENT, maximum, nullptr, kNoPrinter);
  // The return value packs length into the high word and width into the low word. For example,
  // width 100 and length 200 give 0x00C80064.
  EXPECT_EQ(low, uint32_t{minimum[1]} << 16 | minimum[0]) << "length << 16 | width";
  EXPECT_EQ(high, uint32_t{maximum[1]} << 16 | maximum[0]);
  EXPECT_LT(minimum[0], maximum[0]);
  EXPECT_LT(minimum[1], maximum[1]);
  EXPECT_EQ(minimum[2], 0x5555);
  // Without an output buffer the query still returns the same packed value.
  EXPECT_EQ(query(DC_MINEXTENT, nullptr, nullptr, kNoPrinter), low);
}

// The first loop needs a printer's context, so every query fails through kNoPrinter. The second
// loop's queries fail even with the fixture's real printer.
TEST_F(DeviceCapabilities, ContextQueriesFailWithoutAPrinterAndForTheUnsupportedOnes) {
  for (const WORD index : {DC_FIELDS, DC_PAPERS, DC_BINS, DC_TRUETYPE, DC_COLLATE, DC_MEDIAREADY, DC_STAPLE})
    EXPECT_EQ(query(index, nullptr, nullptr, kNoPrinter), kFailed) << index;
  for (const WORD index : {DC_BINADJUST, DC_EMF_COMPLIANT, DC_DATATYPE_PRODUCED})
    EXPECT_EQ(query(index), kFailed) << index;
  EXPECT_EQ(query(DC_FIELDS), 0x7f03u) << "the model's default fields";
  EXPECT_EQ(query(DC_TRUETYPE), DCTT_BITMAP);
}

// Each list follows a two-call protocol: a call with no buffer returns the count, then a call with
// a buffer fills that many entries. Entry sizes are a WORD per paper or bin id, two LONGs per
// paper size or resolution, and a fixed-width name slot per name. The 32 spare guard bytes catch
// any write past count entries.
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
    // The cast to LONG makes kFailed read as -1, so a failed count also fails this check.
    ASSERT_GT(static_cast<LONG>(count), 0) << l.index;
    std::vector<uint8_t> output(count * l.entryBytes + 32, kGuard);
    EXPECT_EQ(query(l.index, output.data()), count) << l.index;
    // The ASSERT stops at the first overwritten guard byte, so one bad list reports once instead
    // of once per byte.
    for (size_t at = count * l.entryBytes; at < output.size(); ++at)
      ASSERT_EQ(output[at], kGuard) << l.index << " wrote past its count at " << at;
  }
  // Lists that describe the same papers or bins must have the same length, so that one index lines
  // them up.
  EXPECT_EQ(query(DC_PAPERS), query(DC_PAPERNAMES));
  EXPECT_EQ(query(DC_PAPERS), query(DC_PAPERSIZE));
  EXPECT_EQ(query(DC_BINS), query(DC_BINNAMES));
}

// Finds each known paper's id in DC_PAPERS and checks the entry at the same index in the name and
// size lists. That shows the three lists share one order. Sizes are in tenths of a millimetre: A4
// is 2100 by 2970.
TEST_F(DeviceCapabilities, PaperAndBinListsNameTheDescriptionsChoicesInOneOrder) {
  const DWORD papers = query(DC_PAPERS);
  std::vector<uint16_t> ids(papers);
  std::vector<char16_t> names(papers * CCHPAPERNAME);
  std::vector<int32_t> sizes(papers * 2);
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
  EXPECT_EQ(binIds[0], DMBIN_AUTO);
  EXPECT_EQ(slot_text(binNames, 0, CCHBINNAME), u"Automatic");

  // Resolutions come as x,y pairs of LONGs, so the count is doubled. The return value of the
  // filling call is not checked here.
  std::vector<int32_t> resolutions(query(DC_ENUMRESOLUTIONS) * 2);
  ASSERT_FALSE(resolutions.empty());
  query(DC_ENUMRESOLUTIONS, resolutions.data());
  EXPECT_EQ(resolutions[0], 600);
  EXPECT_EQ(resolutions[1], 600);
}

// A missing Duplex value fails, and a value longer than 4 bytes also fails. A value of four zero
// bytes means no unit, and then the answer comes from bit 0x20 of the one-byte lock value. A lock
// value longer than its one byte counts as 0. A nonzero unit, a one-byte value and an empty value
// all answer 1.
TEST_F(DeviceCapabilities, DuplexFollowsTheDuplexValueAndTheDefaultLock) {
  // Built with an explicit length, because a literal of NULs would otherwise become an empty
  // string.
  const std::string noUnit("\0\0\0\0", 4);
  const struct {
    const char *name;
    std::optional<std::string> duplex;  // nullopt: no value
    std::string lock;
    DWORD answer;
  } cases[] = {
      {"no value", std::nullopt, "\x20", kFailed},
      {"no unit", noUnit, std::string(1, '\0'), 0},
      {"no unit, lock bit 0x20", noUnit, "\x20", 1},
      {"no unit, other lock bits", noUnit, "\xDF", 0},
      {"no unit, a lock value longer than its byte counts as 0", noUnit, std::string("\x20\0", 2), 0},
      {"a unit", std::string("\1\0\0\0", 4), std::string(1, '\0'), 1},
      {"a one-byte value", std::string("\1"), std::string(1, '\0'), 1},
      {"an empty value", std::string(), "\x20", 1},
      {"a value longer than 4 bytes", std::string("\1\0\0\0\0\0\0\0", 8), std::string(1, '\0'), kFailed},
  };
  for (const auto &c : cases) {
    // Each case writes both values again and deletes Duplex for the no-value case, so no case
    // inherits the previous case's data.
    if (c.duplex)
      put(u"Duplex", *c.duplex);
    else
      drop(u"Duplex");
    put(u"kdmLock000InfoBit", c.lock);
    EXPECT_EQ(query(DC_DUPLEX), c.answer) << c.name;
  }
}

TEST_F(DeviceCapabilities, TheColourAnswerReadsTheDefaultDeviceModeWithinItsOwnSize) {
  // The fixture's own printer was added without a default device mode.
  EXPECT_EQ(query(DC_COLORDEVICE), kFailed) << "no default device mode";
  Bytes colour = printer_devmode();
  *item_at(colour, item::kdmMachineTypeColor) |= 0xFF;  // the colour-machine bit, whichever it is
  // Checks that the model counts this device mode as colour output before any case relies on that.
  ASSERT_EQ(UisIsColorOutput(0, reinterpret_cast<const DEVMODEW *>(colour.data())), 1);
  // Takes the device mode by value, so each call returns a changed copy and colour itself stays
  // untouched.
  const auto with_color = [](Bytes devmode, int16_t color) {
    std::memcpy(devmode.data() + offsetof(DEVMODEW, dmColor), &color, sizeof color);
    return devmode;
  };
  // With dmDriverExtra zeroed, the private part, colour bit included, lies outside the device
  // mode's own size, so the answer is 0.
  Bytes publicOnly = colour;
  const WORD noExtra = 0;
  std::memcpy(publicOnly.data() + offsetof(DEVMODEW, dmDriverExtra), &noExtra, sizeof noExtra);
  Bytes oversized = colour;
  oversized.resize(kUiDevmodeBytes + 3000, 0xAB);
  // The new dmDriverExtra reaches the end of the buffer, past the driver's own 1016 bytes. It must
  // still fit in a WORD: with kUiDevmodeBytes of 1236 it is 4016.
  const WORD bigExtra = static_cast<WORD>(oversized.size() - 220);
  std::memcpy(oversized.data() + offsetof(DEVMODEW, dmDriverExtra), &bigExtra, sizeof bigExtra);
  // With lock 0 a colour machine answers 1 even when monochrome is asked for. With lock 1 the
  // answer follows dmColor.
  const struct {
    const char *name;
    Bytes devmode;
    uint8_t lock;
    DWORD answer;
  } cases[] = {
      {"a colour machine", colour, 0, 1},
      {"monochrome asked, not locked", with_color(colour, DMCOLOR_MONOCHROME), 0, 1},
      {"monochrome asked and locked", with_color(colour, DMCOLOR_MONOCHROME), 1, 0},
      {"colour asked and locked", with_color(colour, DMCOLOR_COLOR), 1, 1},
      {"the private part not copied", publicOnly, 0, 0},
      {"longer than the driver's device mode", oversized, 0, 1},
  };
  for (const auto &c : cases) {
    // A fresh printer for each case, because the default device mode is set when the printer is
    // added.
    HANDLE printer = printer_with_devmode(c.devmode);
    // The lock value goes to the case's own printer, not to the fixture's printer_.
    put(u"kdmLock001InfoBit", std::string(1, static_cast<char>(c.lock)), REG_BINARY, printer);
    EXPECT_EQ(query(DC_COLORDEVICE, nullptr, nullptr, printer), c.answer) << c.name;
  }
}

// Lock byte 0x08 alone restricts N-up to the class stored in kdmNUPPOSTKind. 0x18 lists every
// count again. Class 2 gives {1, 4}, class 4 gives {1, 16} and class 0 gives {1}. In the class 0
// case the count stays 2 while only one value is written.
TEST_F(DeviceCapabilities, NupListsEveryCountUnlessTheLockRestrictsItToTheDefaultClass) {
  const auto with_class = [&](uint8_t kind) {
    Bytes devmode = printer_devmode();
    *item_at(devmode, item::kdmNUPPOSTKind) = kind;
    return devmode;
  };
  const struct {
    const char *name;
    uint8_t lock;
    uint8_t kind;
    DWORD answer;
    std::vector<uint32_t> values;
  } cases[] = {
      {"no lock", 0, 2, 5, {1, 2, 4, 9, 16}},
      {"lock 0x10 with 0x8", 0x18, 2, 5, {1, 2, 4, 9, 16}},
      {"restricted to class 2", 0x08, 2, 2, {1, 4}},
      {"restricted to class 4", 0x08, 4, 2, {1, 16}},
      {"restricted to class 0", 0x08, 0, 2, {1}},
  };
  for (const auto &c : cases) {
    HANDLE printer = printer_with_devmode(with_class(c.kind));
    put(u"kdmLock000InfoBit", std::string(1, static_cast<char>(c.lock)), REG_BINARY, printer);
    // Eight slots of sentinel, more than the longest list of five.
    std::vector<uint32_t> output(8, 0xEEEEEEEE);
    EXPECT_EQ(query(DC_NUP, nullptr, nullptr, printer), c.answer) << c.name;
    EXPECT_EQ(query(DC_NUP, output.data(), nullptr, printer), c.answer) << c.name;
    std::vector<uint32_t> expected = c.values;
    // Padding the expected list with the sentinel means the comparison also checks that nothing
    // past the listed values was written.
    expected.resize(8, 0xEEEEEEEE);
    EXPECT_EQ(output, expected) << c.name;
  }
}

// With no default device mode the restricted count still reports 2, but the filling call returns 0
// and leaves the buffer untouched.
TEST_F(DeviceCapabilities, ARestrictedNupWithoutADefaultDeviceModeFillsNothing) {
  put(u"kdmLock000InfoBit", "\x08");
  std::vector<uint32_t> output(4, 0xEEEEEEEE);
  EXPECT_EQ(query(DC_NUP), 2u);
  EXPECT_EQ(query(DC_NUP, output.data()), 0u);
  EXPECT_EQ(output, std::vector<uint32_t>(4, 0xEEEEEEEE));
}

// The rate is read from the section named after the driver, so the other driver's PPM=12 is
// ignored.
TEST_F(DeviceCapabilities, PagesPerMinuteComeFromTheDriverDataIniSectionOfTheDriver) {
  EXPECT_EQ(query(DC_PRINTRATE), 0u) << "no driver data ini";
  ASSERT_TRUE(melv::test::put_file((driver_folder() + u"melvdata.ini").c_str(),
                                   "[Other Driver]\r\nPPM=12\r\n[Kestro MELV Driver]\r\nPPM=45\r\n"));
  EXPECT_EQ(query(DC_PRINTRATE), 45u);
  EXPECT_EQ(query(DC_PRINTRATEPPM), 45u);
  // Allocation failure is armed for this one query only and disarmed with (0, FALSE) right after,
  // so later queries allocate normally.
  PlatTestFailAllocation(1, TRUE);
  const DWORD withoutMemory = query(DC_PRINTRATE);
  PlatTestFailAllocation(0, FALSE);
  EXPECT_EQ(withoutMemory, 0u);
}

// Tray 1 and tray 2 both hold A4, which is listed once. Tray 3 is marked absent and skipped. Tray
// 4 adds A3. The count is 2, in the order A4, A3.
TEST_F(DeviceCapabilities, MediaReadyListsEachLoadedPaperOnceInTrayOrder) {
  EXPECT_EQ(query(DC_MEDIAREADY), 0u) << "no tray present";
  const struct {
    const char16_t *field, *paper;
    uint32_t present, code;
  } trays[] = {
      {u"Tray1Field", u"Tray1Paper", 1, DMPAPER_A4},
      {u"Tray2Field", u"Tray2Paper", 1, DMPAPER_A4},
      {u"Tray3Field", u"Tray3Paper", 0, DMPAPER_LETTER},  // not present
      {u"Tray4Field", u"Tray4Paper", 1, DMPAPER_A3},
  };
  for (const auto &t : trays) {
    put(t.field, std::string(1, static_cast<char>(t.present)));
    // Only the first two bytes of the code are stored: the paper is a WORD value.
    put(t.paper, dword(t.code).substr(0, 2));
  }
  // fresh_query is needed because the first query parked a context that saw no trays.
  ASSERT_EQ(fresh_query(DC_MEDIAREADY), 2u);
  // Eight characters past two name slots hold the sentinel, to catch a write past the listed
  // papers.
  std::vector<char16_t> names(2 * CCHPAPERNAME + 8, 0x5555);
  EXPECT_EQ(query(DC_MEDIAREADY, names.data()), 2u);
  EXPECT_EQ(slot_text(names, 0, CCHPAPERNAME), u"A4");
  EXPECT_EQ(slot_text(names, 1, CCHPAPERNAME), u"A3");
  EXPECT_EQ(names[2 * CCHPAPERNAME], 0x5555) << "nothing past the listed papers";
}

TEST_F(DeviceCapabilities, AQueryWithin500MillisecondsReusesTheParkedContext) {
  // A tray loaded after the first query is seen only by a context built
  // after it.
  EXPECT_EQ(fresh_query(DC_MEDIAREADY), 0u);
  put(u"Tray1Field", "\x01");
  put(u"Tray1Paper", std::string("\x09\x00", 2));
  // 100 ms later falls inside the 500 ms window, so the query still gets the parked context that
  // saw no tray.
  PlatTestAdvanceClock(100);
  EXPECT_EQ(query(DC_MEDIAREADY), 0u) << "the parked context";
  // The next query comes 700 ms after the first and 600 ms after the second, past 500 ms either
  // way, so the context is built anew.
  PlatTestAdvanceClock(600);
  EXPECT_EQ(query(DC_MEDIAREADY), 1u) << "a context built anew";
}

TEST_F(DeviceCapabilities, TrueTypeAndTheProducedDataTypeReadNothingOfTheCallersDeviceMode) {
  // One byte where a device mode should be: any read of it past that byte
  // is a fault the sanitizer reports.
  const Bytes notADevmode(1, 0xFF);
  // fresh_query makes sure a new context is built with the one-byte device mode, rather than
  // reusing a parked one.
  EXPECT_EQ(fresh_query(DC_TRUETYPE, nullptr, &notADevmode), DCTT_BITMAP);
  EXPECT_EQ(fresh_query(DC_DATATYPE_PRODUCED, nullptr, &notADevmode), kFailed);
}

// Adds "\\srv\Kestro Da", the first printer added in this test. The capability query leaves
// BatchInstallDone unset in its section. Only DocumentProperties writes 1 there.
TEST_F(DeviceCapabilities, AQueryLeavesANewConnectionToTheSheetsToSetUp) {
  HANDLE connection = add_printer(nullptr, u"\\\\srv");
  ASSERT_NE(connection, nullptr);
  char16_t ini[260] = {};
  ASSERT_EQ(UisBuildPrinterIniPathByHandle(ini, 260, 0, connection, nullptr), 1);
  const auto done = [&] {
    char16_t value[16] = {};
    GetPrivateProfileStringW(u"\\\\srv\\Kestro Da", u"BatchInstallDone", u"<none>", value, 16, ini);
    return melv::test::narrow(value);
  };
  // The LONG cast makes a kFailed answer fail the check.
  EXPECT_GT(static_cast<LONG>(query(DC_PAPERS, nullptr, nullptr, connection)), 0);
  EXPECT_EQ(done(), "<none>") << "the query's set-up check skips the connection steps";
  Bytes output(kUiDevmodeBytes);
  EXPECT_EQ(document_properties(&output, nullptr, DM_OUT_BUFFER, connection), IDOK);
  EXPECT_EQ(done(), "1") << "the document properties' frame sets it up";
}

}  // namespace
