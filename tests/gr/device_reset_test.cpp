// Device resets: through the host inside and outside a document (one job,
// pages counted on, the job-start text again), and the device-mode merge
// that lets only the reset fields change.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/item_bytes.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_types.hpp"
#include "gr64/allocation_pool.hpp"
#include "gr64/device_reset.hpp"
#include "print_fixture.hpp"

namespace melv::test {
namespace {

namespace item = melv::item;

// Views the start of a serialized device mode as a DEVMODEW. The bytes must outlive the pointer.
const DEVMODEW *AsDevmode(const Bytes &bytes) { return reinterpret_cast<const DEVMODEW *>(bytes.data()); }

TEST_F(GrPrintTest, AResetBeforeADocumentCarriesNothing) {
  HPLATHOST h = open({});
  ASSERT_NE(h, nullptr);
  const Bytes next = devmode_with({{item::dmCopies, 3}});
  // A reset before StartDoc gives a new device with neither document flag set, no sink attached to
  // its writer, and no pages counted.
  ASSERT_TRUE(PlatHostResetDevice(h, AsDevmode(next)));
  DriverPdev *device = pdev_of(h);
  EXPECT_EQ(device->state.flags & (kPdevDocumentOpen | kPdevCarriedDocument), 0u);
  EXPECT_EQ(device->state.writer.sinkModule, nullptr);
  EXPECT_EQ(device->state.pageCount, 0);
}

TEST_F(GrPrintTest, AResetInsideADocumentContinuesTheSameJob) {
  HPLATHOST h = open({});
  ASSERT_NE(h, nullptr);
  ASSERT_TRUE(PlatHostStartDoc(h, reinterpret_cast<LPCWSTR>(u"Reset")));
  // The job id is read before the reset, so that the single spool file holding both devices'
  // output can be decoded afterwards.
  const DWORD job = PlatHostJobId(h);
  ASSERT_TRUE(PlatHostStartPage(h));
  ASSERT_TRUE(PlatHostEndPage(h));
  const DriverPdev *old = pdev_of(h);
  const Bytes next = devmode_with({{item::dmOrientation, 2}});
  // The host disables the old device at once: under AddressSanitizer any
  // later read of it by the new one is a finding.
  ASSERT_TRUE(PlatHostResetDevice(h, AsDevmode(next)));
  DriverPdev *device = pdev_of(h);
  ASSERT_NE(device, old);
  // The new device takes over the open document. Its page count continues from 1, its writer keeps
  // a sink but starts with nothing buffered, and it keeps the job name given at StartDoc.
  EXPECT_EQ(device->state.pageCount, 1);
  EXPECT_NE(device->state.writer.sinkModule, nullptr);
  EXPECT_EQ(device->state.writer.head, &device->state.writer.first.header);
  EXPECT_EQ(device->state.writer.bytesBuffered, 0u);
  ASSERT_NE(device->jobName, nullptr);
  EXPECT_STREQ(device->jobName, "Reset");
  ASSERT_TRUE(PlatHostStartPage(h));
  ASSERT_TRUE(PlatHostEndPage(h));
  EXPECT_EQ(device->state.pageCount, 2);
  ASSERT_TRUE(PlatHostEndDoc(h));

  // Decodes the one job file written across the reset. It expects two page starts, one block
  // flagged as a device reset, and a job-start block for each device.
  const PrintedJob printed = decode(job_file(job));
  EXPECT_EQ(printed.exit, 0) << printed.got.messages();
  int pageStarts = 0, resets = 0, jobStarts = 0;
  for (const dump::Record &r : printed.got.records) pageStarts += r.opcode == 96;
  for (const dump::Block &b : printed.got.blocks) {
    resets += b.device_reset;
    jobStarts += b.kind == dump::BlockKind::job_start;
  }
  EXPECT_EQ(pageStarts, 2);
  EXPECT_EQ(jobStarts, 2) << "the second device's page starts with the job-start text";
  EXPECT_EQ(resets, 1);
}

// Each merge test gets one device enabled without a device mode and uses that device's settings
// context and allocation pool.
class ResetMerge : public GrPrinterFixture {
 protected:
  void SetUp() override {
    GrPrinterFixture::SetUp();
    device_ = enable(nullptr);
    ASSERT_TRUE(device_) << device_.error;
  }
  SettingsContext *settings() const { return device_.pdev()->settings; }
  AllocationPool *pool() const { return device_.pdev()->state.pool; }
  // A pool copy of a device mode, as a device keeps it.
  uint8_t *pooled(const Bytes &bytes) {
    auto *copy = static_cast<uint8_t *>(GrPoolAlloc(pool(), bytes.size()));
    std::memcpy(copy, bytes.data(), bytes.size());
    return copy;
  }
  GrDevice device_;
};

TEST_F(ResetMerge, OnlyTheResetFieldsChangeAndIncompatibleModesStayWhole) {
  // The old device mode sets orientation 1, copies 1 and n-up 0. The colour case reads the old
  // mode's own colour and picks the other value, so the incoming colour always differs.
  const Bytes old = devmode_with({{item::dmOrientation, 1}, {item::dmCopies, 1}, {item::kdmFuncSelectNup, 0}});
  const short oldColor = AsDevmode(old)->dmColor;
  struct Case {
    const char *name;
    Bytes incoming;
    int merged;
  };
  // A return of 1 means the modes were compatible, and the copy now holds the old mode with the
  // reset fields taken over. A return of 0 means a change outside the reset fields, here colour or
  // duplex, made them incompatible. The incoming copy is then left whole, both pointer and bytes.
  const Case cases[] = {
      {"orientation alone", devmode_with({{item::dmOrientation, 2}, {item::dmCopies, 1}, {item::kdmFuncSelectNup, 0}}), 1},
      {"orientation, copies and an item outside the list",
       devmode_with({{item::dmOrientation, 2}, {item::dmCopies, 4}, {item::kdmFuncSelectNup, 1}}), 1},
      {"another colour", devmode_with({{item::dmColor, oldColor == 1 ? 2u : 1u}}), 0},
      {"another duplex", devmode_with({{item::kdmFuncSelectDuplex, 1}}), 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    uint8_t *copy = pooled(c.incoming);
    const uint8_t *before = copy;
    ASSERT_EQ(GrMergeResetDevmode(settings(), pool(), old.data(), &copy), c.merged);
    if (c.merged == 0) {
      EXPECT_EQ(copy, before);
      EXPECT_EQ(std::memcmp(copy, c.incoming.data(), c.incoming.size()), 0);
      GrPoolFree(pool(), copy);
      continue;
    }
    // The old device mode but for the reset fields the new one carries.
    const DEVMODEW *merged = reinterpret_cast<const DEVMODEW *>(copy);
    const DEVMODEW *wanted = AsDevmode(c.incoming);
    EXPECT_EQ(merged->dmOrientation, wanted->dmOrientation);
    EXPECT_EQ(merged->dmCopies, wanted->dmCopies);
    // The expected result is the old bytes with only orientation and copies taken from the
    // incoming mode. The incoming n-up value of 1 is not a reset field and must be dropped.
    Bytes expected = old;
    std::memcpy(&reinterpret_cast<DEVMODEW *>(expected.data())->dmOrientation, &wanted->dmOrientation,
                sizeof wanted->dmOrientation);
    std::memcpy(&reinterpret_cast<DEVMODEW *>(expected.data())->dmCopies, &wanted->dmCopies, sizeof wanted->dmCopies);
    EXPECT_EQ(std::memcmp(copy, expected.data(), expected.size()), 0);
    GrPoolFree(pool(), copy);
  }
}

// Each field a reset may change, at the width it changes at: an item (a
// bit alone), the byte or the 16-bit word that holds it. The output paper
// and the four items after it change only while the old device mode's
// output paper is the cover size (1024). Items beside the fields, and
// settings outside the list, keep the old device mode's values.
TEST_F(ResetMerge, EveryResetFieldChangesAtItsOwnWidthAndNothingElseDoes) {
  // `item` flips the item's own bit, or all of its bytes. `byte` flips the whole byte holding it,
  // and `word` flips two bytes from there.
  enum class Width { item, byte, word };
  struct Field {
    uint16_t id;
    Width width;
    bool coverPaperOnly;
    bool changes;
  };
  const Field fields[] = {
      {item::kdmExtPrintArea, Width::item, false, true},
      {item::dmOrientation, Width::item, false, true},
      {item::dmPaperSize, Width::item, false, true},
      {item::dmCopies, Width::item, false, true},
      {item::kdmScaleH, Width::item, false, true},
      {item::kdmScaleV, Width::item, false, true},
      {item::kdmOutPaperSize, Width::item, true, true},
      {item::dmDefaultSource, Width::item, true, true},
      {item::dmMediaType, Width::item, true, true},
      {item::kdmMediaType, Width::item, true, true},
      {item::kdmOutputTrayID, Width::item, true, true},
      {item::kdmImagePrint, Width::item, false, true},
      {item::kdmColorProcess, Width::item, false, true},
      {item::kdmExtOutputEMFSpool, Width::item, false, true},
      {item::kdmColorMatching, Width::item, false, true},
      {item::kdmColorMatchingMode, Width::item, false, true},
      {item::kdmICMType, Width::item, false, true},
      {item::kdmICMIntent, Width::item, false, true},
      {item::kdmAdjustMode, Width::item, false, true},
      {item::kdmAdjustObject, Width::item, false, true},
      {item::kdmColorMode, Width::item, false, true},
      {item::kdmCharBlack, Width::byte, false, true},
      {item::kdmAutoCorrectPhoto, Width::item, false, true},
      {item::kdmDitherType, Width::item, false, true},
      {item::kdmBrightness, Width::item, false, true},
      {item::kdmContrast, Width::item, false, true},
      {item::kdmSaturation, Width::item, false, true},
      {item::kdmColorBalanceR, Width::item, false, true},
      {item::kdmColorBalanceG, Width::item, false, true},
      {item::kdmColorBalanceB, Width::item, false, true},
      {item::kdmPlaneUseCMYKCyan, Width::byte, false, true},
      {item::kdmDstResolutionBoth, Width::item, false, true},
      {item::kdmQualityFunc168Line, Width::word, false, true},
      {item::kdmUseUserMacro, Width::byte, false, true},
      {item::kdmPrintMacro, Width::item, false, true},
      {item::kdmBalanceMacro, Width::item, false, true},
      {item::kdmUserPrintMacro, Width::item, false, true},
      {item::kdmTTFont, Width::item, false, true},
      {item::kdmResBorder, Width::item, false, true},
      {item::kdmSmoothing, Width::item, false, true},
      {item::kdmExtOutputprinterSide, Width::item, false, true},
      {item::kdmCosmeticLine, Width::item, false, true},
      {item::kdmFuncSelectTonerSave, Width::item, false, true},
      {item::kdmTonerSave, Width::item, false, true},
      {item::kdmTonerSaveDensityType, Width::item, false, true},
      {item::kdmTonerSaveDensityText, Width::item, false, true},
      {item::kdmTonerSaveDensityLine, Width::item, false, true},
      {item::kdmTonerSaveDensityImage, Width::item, false, true},
      // Bits beside named bits, and settings the list leaves out.
      {item::kdmExtOutputPaperRotation, Width::item, false, false},
      {item::kdmExtOutputShiftPrint, Width::item, false, false},
      {item::kdmFuncSelectNup, Width::item, false, false},
      {item::kdmFuncSelectScale, Width::item, false, false},
      {item::kdmLanguageID, Width::item, false, false},
      {item::dmScale, Width::item, false, false},
      {item::kdmDuplexType, Width::item, false, false},
  };
  // Output paper 9 and 1024 run every field twice. Each field marked coverPaperOnly is therefore
  // seen both kept and taken over.
  for (const uint32_t outPaper : {9u, 1024u}) {
    const Bytes old = devmode_with({{item::kdmOutPaperSize, outPaper}});
    for (const Field &f : fields) {
      SCOPED_TRACE(testing::Message() << "item " << f.id << ", output paper " << outPaper);
      // The new device mode: the old one with every bit of the field flipped.
      std::vector<uint8_t> buffer(kSettingsBufferSize, 0);
      std::memcpy(buffer.data(), old.data(), old.size());
      const ItemDescriptor *d = CfgFindDescriptor(settings(), f.id);
      ASSERT_NE(d, nullptr);
      uint8_t *at = melv::items::ItemBytes(buffer.data(), d);
      ASSERT_NE(at, nullptr);
      const uint32_t type = TypeOfWord(d->sizeWord);
      // For a bit type, `bit` is the position counted from kTypeFirstBit. For example,
      // kTypeFirstBit + 10 flips bit 2 of the item's second byte (10 / 8 = 1, 10 % 8 = 2). Other
      // types flip whole bytes from offset 0: one or two for `byte` and `word`, or the item's full
      // size for `item`.
      const uint32_t bit = IsBitType(type) ? type - kTypeFirstBit : 0;
      if (f.width == Width::item && IsBitType(type)) {
        at[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
      } else {
        const size_t count = f.width == Width::byte ? 1 : f.width == Width::word ? 2 : SizeOfWord(d->sizeWord);
        for (size_t i = 0; i < count; ++i) at[bit / 8 + i] ^= 0xFF;
      }
      const Bytes incoming(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(old.size()));
      ASSERT_NE(incoming, old);
      uint8_t *copy = pooled(incoming);
      // A change to a single field keeps the modes compatible, so the merge must succeed. Whether
      // the result equals the incoming or the old bytes then depends on whether the field may
      // change under this output paper.
      ASSERT_EQ(GrMergeResetDevmode(settings(), pool(), old.data(), &copy), 1);
      const bool changes = f.changes && (!f.coverPaperOnly || outPaper == 1024);
      EXPECT_EQ(std::memcmp(copy, (changes ? incoming : old).data(), old.size()), 0);
      GrPoolFree(pool(), copy);
    }
  }
}

TEST_F(ResetMerge, ACopyShorterThanTheOldOneIsNotRead) {
  const Bytes old = devmode_with({});
  // A device mode cut down to its public part (dmDriverExtra 0, length dmSize) is refused, as is a
  // null on either side. A mode compared with itself is compatible.
  Bytes shorter = devmode_with({{item::dmOrientation, 2}});
  auto *head = reinterpret_cast<DEVMODEW *>(shorter.data());
  head->dmDriverExtra = 0;
  shorter.resize(head->dmSize);
  EXPECT_EQ(GrDevmodesCompatible(settings(), old.data(), shorter.data()), 0);
  EXPECT_EQ(GrDevmodesCompatible(settings(), old.data(), nullptr), 0);
  EXPECT_EQ(GrDevmodesCompatible(settings(), nullptr, old.data()), 0);
  EXPECT_EQ(GrDevmodesCompatible(settings(), old.data(), old.data()), 1);
}

TEST_F(ResetMerge, JobItemsCarryTheirTextsAndValues) {
  // A second device gives a separate settings context to copy the job items into.
  GrDevice other = enable(nullptr);
  ASSERT_TRUE(other) << other.error;
  SettingsContext *from = settings();
  SettingsContext *to = other.pdev()->settings;
  // The user id fills all nine bytes with no terminator, so the copy is checked over exactly nine
  // bytes. The password is checked over its six characters plus the terminator. Text items are
  // handed to CfgSetItemValue as addresses and the telephone line as a plain number.
  const char userId[9] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I'};  // fills the item
  CfgSetItemValue(from, item::kdmUserID, reinterpret_cast<uintptr_t>(userId));
  const char password[193] = "secret";
  CfgSetItemValue(from, item::wdmAuthenticationPassword, reinterpret_cast<uintptr_t>(password));
  CfgSetItemValue(from, item::kdmTelLine, 7);
  GrCopyJobItems(to, from);
  const auto bytes = [&](uint16_t id, size_t n) {
    // For a text item, CfgGetItemValue yields its address, which is read here as n raw bytes.
    return std::string(reinterpret_cast<const char *>(CfgGetItemValue(to, id)), n);
  };
  EXPECT_EQ(bytes(item::kdmUserID, 9), std::string(userId, 9));
  EXPECT_EQ(bytes(item::wdmAuthenticationPassword, 7), std::string("secret", 7));
  EXPECT_EQ(CfgGetItemValue(to, item::kdmTelLine), 7u);
}

}  // namespace
}  // namespace melv::test
