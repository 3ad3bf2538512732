// The public members of an incoming device mode merged into the context's
// own, and the merged members spread into the job items: paper, scale,
// copies, collation, refused members, the print quality and duplex.
#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/build_variant.hpp"
#include "core/devmode_fields.hpp"
#include "core/devmode_merge.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/public_defaults.hpp"
#include "hand_description.hpp"
#include "merge_helpers.hpp"
#include "plat/devmode.h"

namespace melv::test {
namespace {
namespace devmode_fields_test {

// AT yields the byte offset of a DEVMODEW member, so every check reads the merged bytes at the
// offset the platform's structure gives that member.
#define AT(member) offsetof(DEVMODEW, member)
// The length and width bits always travel together here: a case sets both or neither, and the
// checks mask with both.
constexpr uint32_t kSizeBits = DM_PAPERLENGTH | DM_PAPERWIDTH;

// Each helper works on context_, the fixture's context: the tests set items on it, build an
// incoming device mode from it, merge into its own buffer and read the result back through
// current().
class DevmodeFields : public MergeFixture {
 protected:
  // The merge writes straight into the context's own buffer, so this pointer is both the
  // destination and the thing current() later reports.
  uint8_t *target() { return context_->buffer; }
  // Short reads two bytes, which fits the public short members; the 32-bit members from
  // dmICMMethod on are read with Word instead.
  int32_t member(size_t at) { return Short(current(), at); }
  uint32_t fields() { return Word(current(), AT(dmFields)); }
  // Sets the context's dmFields before a merge, so a case can start from any mix of bits
  // independent of the incoming ones.
  void set_fields(uint32_t f) { CfgSetItemValue(context_, item::dmFields, f); }
  // An incoming device mode: the context's own with these items changed.
  Bytes incoming(std::initializer_list<std::pair<uint16_t, int64_t>> items) {
    // The items are changed on context_ inside the callback; the bytes DevmodeAfter returns are
    // what the merge later reads as the incoming device mode.
    return DevmodeAfter(context_, [&] {
      for (const auto &[id, v] : items) CfgSetItemValue(context_, id, static_cast<uint64_t>(v));
    });
  }
  // Runs only the public-member merge, not the whole refresh, with the incoming bytes read from
  // in.data(); in must stay alive across the call.
  void merge(const Bytes &in) { CfgMergeDevmodeFields(target(), in.data(), context_); }
  // Hand-built description nodes list their choices as option ids, so a plain value is mapped
  // through the item's descriptor first.
  uint32_t option(uint16_t id, uint32_t value) { return CfgValueToOption(context_, CfgFindDescriptor(context_, id), value); }
};

// Runs all four combinations of the incoming paper bit and kdmHidden2Func24: a user size 256 with
// length and width always ends as a custom size, and only kdmHidden2Func24 decides whether
// DM_PAPERSIZE survives.
TEST_F(DevmodeFields, TheUserSizeBecomesACustomSizeWhateverItsPaperBit) {
  for (uint32_t paperBit : {0u, static_cast<uint32_t>(DM_PAPERSIZE)}) {
    for (uint64_t keepsPaperBit : {0u, 1u}) {
      SCOPED_TRACE(testing::Message() << "paper bit " << paperBit << ", kdmHidden2Func24 " << keepsPaperBit);
      CfgSetItemValue(context_, item::kdmHidden2Func24, keepsPaperBit);
      // Cleared in each pass so the user-size path runs; the second half of the test turns it on.
      CfgSetItemValue(context_, item::kdmFuncSelectFreeShortOver, 0);
      const Bytes in = incoming({{item::dmFields, paperBit | kSizeBits},
                                 {item::dmPaperSize, 256},
                                 {item::dmPaperLength, 2970},
                                 {item::dmPaperWidth, 2100}});
      EventRecorder::events().clear();
      merge(in);
      EXPECT_EQ(member(AT(dmPaperSize)), 256);
      EXPECT_EQ(member(AT(dmPaperLength)), 2970);
      EXPECT_EQ(member(AT(dmPaperWidth)), 2100);
      EXPECT_EQ(fields() & kSizeBits, kSizeBits);
      // The paper bit after the merge follows kdmHidden2Func24 alone, whatever the incoming paper
      // bit was.
      EXPECT_EQ((fields() & DM_PAPERSIZE) != 0, keepsPaperBit == 1);
      // 297.0 and 210.0 mm in 1200-dpi dots.
      EXPECT_EQ(value(item::kdmPaperFreeSizeLength), 14030u);
      // For example, dmPaperWidth 2100 tenths of a millimetre is 210 mm, about 9921 dots at 1200
      // dpi; the item holds 9920.
      EXPECT_EQ(value(item::kdmPaperFreeSizeWidth), 9920u);
      EXPECT_EQ(EventRecorder::only({kEventDevmodeSizeToItems}).size(), 1u);
    }
  }
  // Beyond the longest user paper (item 85) it is a request for paper 256.
  CfgSetItemValue(context_, item::kdmFuncSelectFreeShortOver, 1);
  CfgSetItemValue(context_, item::kdmPaperFreeSizeLength, 5);
  set_fields(kSizeBits);
  // The incoming dmFields carry only the two size bits and no DM_PAPERSIZE.
  const Bytes in = incoming(
      {{item::dmFields, kSizeBits}, {item::dmPaperSize, 256}, {item::dmPaperLength, 1000}, {item::dmPaperWidth, 900}});
  merge(in);
  EXPECT_EQ(member(AT(dmPaperSize)), 256);
  // Both size bits are dropped and DM_PAPERSIZE is set, though the incoming device mode did not
  // carry it.
  EXPECT_EQ(fields() & (kSizeBits | DM_PAPERSIZE), static_cast<uint32_t>(DM_PAPERSIZE));
  EXPECT_EQ(value(item::kdmPaperFreeSizeLength), 5u);
}

TEST_F(DevmodeFields, ACustomSizeCodeTakesItsSlotsSize) {
  // rfind at position 0 is a prefix test: only transfers whose section begins with FreeSize1 fill
  // the slot's width and length in dots.
  ListTransfers::on_import() = [](SettingsContext *context, const ListTransfer &t) {
    if (t.section.rfind(u"FreeSize1", 0) != 0) return;
    CfgSetItemValue(context, item::wdmFreeSizeWidth, 9920);
    CfgSetItemValue(context, item::wdmFreeSizeLength, 14030);
  };
  // With no bits set beforehand, every size bit checked afterwards comes from the merge.
  set_fields(0);
  merge(incoming({{item::dmFields, DM_PAPERSIZE}, {item::dmPaperSize, 385}}));
  EXPECT_EQ(member(AT(dmPaperSize)), 385);
  EXPECT_EQ(member(AT(dmPaperLength)), 2970);
  EXPECT_EQ(member(AT(dmPaperWidth)), 2100);
  // The merge fills length and width from the slot, 14030 and 9920 dots becoming 2970 and 2100,
  // and sets all three bits, though only DM_PAPERSIZE came in.
  EXPECT_EQ(fields() & (kSizeBits | DM_PAPERSIZE), kSizeBits | DM_PAPERSIZE);
}

TEST_F(DevmodeFields, TheOrientationAloneTurnsADescribedPaperOnly) {
  struct Case {
    const char *what;
    int32_t paper;
    uint32_t fieldsBefore;
    int32_t length, width;  // afterwards
  };
  // Only the first case swaps length and width: A4 named by its code turns to 2100 by 2970, while
  // explicit size bits or the code 385 keep 2970 by 2100.
  const Case cases[] = {
      {"A4 by its code", 9, DM_PAPERSIZE | DM_ORIENTATION, 2100, 2970},
      {"a custom size", 9, kSizeBits | DM_ORIENTATION, 2970, 2100},
      {"a custom size code", 385, DM_PAPERSIZE | kSizeBits, 2970, 2100},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts in orientation 1 with 2970 by 2100, so a swap shows as exchanged values.
    CfgSetItemValue(context_, item::dmOrientation, 1);
    CfgSetItemValue(context_, item::dmPaperSize, static_cast<uint64_t>(c.paper));
    CfgSetItemValue(context_, item::dmPaperLength, 2970);
    CfgSetItemValue(context_, item::dmPaperWidth, 2100);
    set_fields(c.fieldsBefore);
    // Only DM_ORIENTATION comes in, so the paper members the checks read are the context's own.
    merge(incoming({{item::dmFields, DM_ORIENTATION}, {item::dmOrientation, 2}}));
    EXPECT_EQ(member(AT(dmOrientation)), 2);
    EXPECT_EQ(member(AT(dmPaperLength)), c.length);
    EXPECT_EQ(member(AT(dmPaperWidth)), c.width);
  }
}

enum Bit { kClear, kSet, kSame };

TEST_F(DevmodeFields, EachMemberIsTakenWhenAllowedAndReplacedOtherwise) {
  struct Case {
    const char *what;
    uint16_t item;
    size_t at;
    uint32_t bit;
    int64_t incoming, expected;
    Bit after;
  };
  // Out-of-range values are replaced: for example scale 0 and 1001 become 100 while 1000 is kept,
  // copies 0 and 1000 become 1 while 999 is kept, and duplex 5 becomes 1.
  const Case cases[] = {
      {"scale 0 without a range node", item::dmScale, AT(dmScale), DM_SCALE, 0, 100, kClear},
      {"scale 1001 without a range node", item::dmScale, AT(dmScale), DM_SCALE, 1001, 100, kClear},
      {"scale 1000", item::dmScale, AT(dmScale), DM_SCALE, 1000, 1000, kClear},
      {"copies 0", item::dmCopies, AT(dmCopies), DM_COPIES, 0, 1, kSet},
      {"copies 999", item::dmCopies, AT(dmCopies), DM_COPIES, 999, 999, kSet},
      {"copies 1000 beyond the node's range", item::dmCopies, AT(dmCopies), DM_COPIES, 1000, 1, kSet},
      {"a refused source", item::dmDefaultSource, AT(dmDefaultSource), DM_DEFAULTSOURCE, 16, 7, kSet},
      {"tray 2", item::dmDefaultSource, AT(dmDefaultSource), DM_DEFAULTSOURCE, 3, 3, kSet},
      {"duplex 5", item::dmDuplex, AT(dmDuplex), DM_DUPLEX, 5, 1, kSet},
      {"duplex 3", item::dmDuplex, AT(dmDuplex), DM_DUPLEX, 3, 3, kSet},
      {"colour 3", item::dmColor, AT(dmColor), DM_COLOR, 3, 1, kSet},
      {"TrueType option 9", item::dmTTOption, AT(dmTTOption), DM_TTOPTION, 9, 3, kSame},
      {"TrueType option 2", item::dmTTOption, AT(dmTTOption), DM_TTOPTION, 2, 2, kSet},
      {"media type 999", item::dmMediaType, AT(dmMediaType), DM_MEDIATYPE, 999, 1, kSame},
      {"ICM intent 0", item::dmICMIntent, AT(dmICMIntent), DM_ICMINTENT, 0, 1, kSame},
      {"ICM intent 2", item::dmICMIntent, AT(dmICMIntent), DM_ICMINTENT, 2, 2, kSet},
      {"dither type 10", item::dmDitherType, AT(dmDitherType), DM_DITHERTYPE, 10, 10, kSet},
  };
  // The second start, 0x7fffffff, holds every bit the table uses, so a kSame case can be told
  // apart from kSet and kClear.
  for (const uint32_t before : {0u, 0x7fffffffu}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << ", fields before " << std::hex << before);
      // incoming is built before set_fields, so its dmFields hold only c.bit while the context
      // gets its own bits afterwards.
      const Bytes in = incoming({{item::dmFields, c.bit}, {c.item, c.incoming}});
      set_fields(before);
      merge(in);
      const Bytes after = current();
      // In DEVMODEW, dmICMMethod and the members after it are 32-bit, so they are read with Word
      // and the earlier ones with Short.
      const int64_t got = c.at >= AT(dmICMMethod) ? Word(after, c.at) : Short(after, c.at);
      EXPECT_EQ(got, c.expected);
      const bool bit = (fields() & c.bit) != 0;
      // A kSame case expects the bit only when the context had it, which here means before is
      // 0x7fffffff.
      EXPECT_EQ(bit, c.after == kSame ? before != 0 : c.after == kSet);
    }
  }
}

TEST_F(DevmodeFields, TheYResolutionEndsEqualToThePrintQuality) {
  set_fields(0);
  // The incoming y resolution 300 differs from the print quality 1200 so the fix-up is visible.
  merge(incoming({{item::dmFields, DM_PRINTQUALITY | DM_YRESOLUTION},
                  {item::dmPrintQuality, 1200},
                  {item::dmYResolution, 300}}));
  EXPECT_EQ(member(AT(dmPrintQuality)), 1200);
  EXPECT_EQ(member(AT(dmYResolution)), 1200);
  // The resolution fix-up refreshes the source paper, which marks the
  // paper size.
  EXPECT_EQ(fields() & ~static_cast<uint32_t>(DM_COLLATE),
            static_cast<uint32_t>(DM_PRINTQUALITY | DM_YRESOLUTION | DM_PAPERSIZE));
}

// A description whose source node has tray 1 as its current choice.
TEST_F(DevmodeFields, ARefusedSourceTakesItsNodesValueOrTheModelsDefault) {
  // A refused source 16 becomes 1 when the description has a pick-slot node for dmDefaultSource,
  // and 7 without one.
  for (bool withNode : {true, false}) {
    SCOPED_TRACE(withNode ? "with a node" : "without a node");
    // A new HandDescription is made in each pass, and the node is added only in the first.
    HandDescription hand(context_);
    if (withNode) hand.node(item::dmDefaultSource, kKindPickSlot, {option(item::dmDefaultSource, 1)});
    merge(incoming({{item::dmFields, DM_DEFAULTSOURCE}, {item::dmDefaultSource, 16}}));
    EXPECT_EQ(member(AT(dmDefaultSource)), withNode ? 1 : 7);
  }
}

// An allowed-values hook that reports a count of zero and returns 0. Installed below, it makes the
// merge find no allowed collation.
int OffersNothing(SettingsContext *, uint16_t, uint32_t, uint32_t *, uint32_t *count, int) {
  *count = 0;
  return 0;
}

TEST_F(DevmodeFields, CollationIsTheIncomingChoiceOrTheSortSwitch) {
  struct Case {
    uint32_t incomingBit;
    int64_t incomingCollate;
    uint64_t sortSwitch;
    int32_t collate;
  };
  // With DM_COLLATE the incoming value decides (1 stays 1, 0 stays 0, 2 becomes 0). Without the
  // bit, kdmFuncSelectSort decides, giving 1 or 0. In every case DM_COLLATE is set afterwards.
  const Case cases[] = {{DM_COLLATE, 1, 0, 1}, {DM_COLLATE, 0, 1, 0}, {DM_COLLATE, 2, 1, 0}, {0, 1, 1, 1}, {0, 1, 0, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.incomingBit << " " << c.incomingCollate << " sort " << c.sortSwitch);
    CfgSetItemValue(context_, item::kdmFuncSelectSort, c.sortSwitch);
    set_fields(0);
    merge(incoming({{item::dmFields, c.incomingBit}, {item::dmCollate, c.incomingCollate}}));
    EXPECT_EQ(member(AT(dmCollate)), c.collate);
    EXPECT_TRUE(fields() & DM_COLLATE);
  }
  // A copy of the recording hooks with only the allowed-values hook replaced; once installed, even
  // an incoming collate of 1 ends as 0 with DM_COLLATE cleared.
  CoreHooks hooks = ListTransfers::recording_hooks();
  hooks.getCommandAllowedValues = OffersNothing;
  CfgSetHooks(&hooks);
  set_fields(DM_COLLATE);
  merge(incoming({{item::dmFields, DM_COLLATE}, {item::dmCollate, 1}}));
  EXPECT_EQ(member(AT(dmCollate)), 0);
  EXPECT_FALSE(fields() & DM_COLLATE);
}

TEST_F(DevmodeFields, AFormNameArrivesCutAndTerminated) {
  // Reads all CCHFORMNAME UTF-16 units, terminator and trailing zeros included, so the whole field
  // is compared, not just the text.
  auto name = [&](const Bytes &b) {
    return std::u16string(reinterpret_cast<const char16_t *>(b.data() + AT(dmFormName)), CCHFORMNAME);
  };
  Bytes in = incoming({{item::dmFields, DM_FORMNAME}});
  // Fills every unit of the incoming name with 'Q', leaving it without a terminator.
  for (size_t i = 0; i < CCHFORMNAME; ++i) PutShort(in, AT(dmFormName) + 2 * i, u'Q');
  set_fields(0);
  merge(in);  // the context's own name is "A4"
  // The field is CCHFORMNAME units, 32 in the platform header, so the name keeps 31 letters and
  // the last unit becomes the terminator.
  EXPECT_EQ(name(current()), std::u16string(31, u'Q') + std::u16string(1, u'\0'));
  EXPECT_TRUE(fields() & DM_FORMNAME);
  // An empty name of the context's own: the name comes, the bit does not.
  std::memset(context_->buffer + AT(dmFormName), 0, 2 * CCHFORMNAME);
  set_fields(DM_FORMNAME);
  // The same full 'Q' name again: the text is copied, but DM_FORMNAME ends cleared although it was
  // set before.
  merge(in);
  EXPECT_EQ(name(current())[0], u'Q');
  EXPECT_FALSE(fields() & DM_FORMNAME);
  // An empty incoming name empties the context's.
  Bytes empty = incoming({{item::dmFields, DM_FORMNAME}});
  // Zeroes the incoming name while its dmFields still carry DM_FORMNAME.
  std::memset(empty.data() + AT(dmFormName), 0, 2 * CCHFORMNAME);
  set_fields(DM_FORMNAME);
  merge(empty);
  EXPECT_EQ(name(current()), std::u16string(CCHFORMNAME, u'\0'));
  EXPECT_FALSE(fields() & DM_FORMNAME);
}

TEST_F(DevmodeFields, TheGraphicsLibraryStores256ForACustomSizeTurnedWithThePage) {
  struct Case {
    CoreVariant variant;
    int32_t orientation;
    int32_t paper, length, width;
    uint64_t lengthDots, widthDots;
  };
  // Only the Gr variant stores 256. In orientation 2 it also exchanges length and width, in tenths
  // of a millimetre and in dots alike. The Ui variant keeps paper 9 and the sizes unswapped.
  const Case cases[] = {
      {CoreVariant::Ui, 2, 9, 2970, 2100, 14030, 9920},
      {CoreVariant::Gr, 1, 256, 2970, 2100, 14030, 9920},
      {CoreVariant::Gr, 2, 256, 2100, 2970, 9920, 14030},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.variant) << " orientation " << c.orientation);
    // The build variant is set before the merge in each pass, so each case runs under its own
    // variant.
    CfgSetBuildVariant(c.variant);
    set_fields(0);
    // The size bits and orientation come in without DM_PAPERSIZE, although dmPaperSize holds 9.
    merge(incoming({{item::dmFields, kSizeBits | DM_ORIENTATION},
                    {item::dmOrientation, c.orientation},
                    {item::dmPaperSize, 9},
                    {item::dmPaperLength, 2970},
                    {item::dmPaperWidth, 2100}}));
    EXPECT_EQ(member(AT(dmPaperSize)), c.paper);
    EXPECT_EQ(member(AT(dmPaperLength)), c.length);
    EXPECT_EQ(member(AT(dmPaperWidth)), c.width);
    EXPECT_EQ(value(item::kdmPaperFreeSizeLength), c.lengthDots);
    EXPECT_EQ(value(item::kdmPaperFreeSizeWidth), c.widthDots);
  }
}

// --- The mapping into the job items ---

TEST_F(DevmodeFields, DuplexFollowsTheBindingAndThePage) {
  struct Case {
    int32_t duplex, orientation;
    uint64_t switchBefore, typeBefore, customSwitch;
    uint64_t switchAfter, typeAfter;
  };
  // For example, dmDuplex 2 in portrait turns type 1 into 3, and in landscape turns type 3 into 1.
  // dmDuplex 1 switches duplex off unless wdmCustomFunc0 is set. Types 17 to 22 map among
  // themselves by orientation, for example 18 becoming 17 in portrait.
  const Case cases[] = {
      {2, 2, 0, 3, 0, 1, 1},   {2, 1, 0, 1, 0, 1, 3},   {3, 1, 1, 18, 0, 1, 17}, {3, 2, 1, 18, 0, 1, 18},
      {3, 2, 1, 17, 0, 1, 19}, {2, 1, 1, 20, 0, 1, 22}, {2, 2, 1, 22, 0, 1, 20}, {2, 2, 1, 5, 0, 1, 1},
      {3, 1, 1, 2, 0, 1, 1},   {1, 1, 1, 3, 0, 0, 3},   {1, 1, 1, 3, 1, 1, 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "dmDuplex " << c.duplex << " orientation " << c.orientation << " switch "
                                    << c.switchBefore << " type " << c.typeBefore << " custom " << c.customSwitch);
    CfgSetItemValue(context_, item::dmDuplex, static_cast<uint64_t>(c.duplex));
    CfgSetItemValue(context_, item::dmOrientation, static_cast<uint64_t>(c.orientation));
    CfgSetItemValue(context_, item::kdmFuncSelectDuplex, c.switchBefore);
    CfgSetItemValue(context_, item::kdmDuplexType, c.typeBefore);
    CfgSetItemValue(context_, item::wdmCustomFunc0, c.customSwitch);
    // The incoming device mode is a copy of the context's own, carrying only DM_DUPLEX, so only
    // the duplex items differ between cases.
    set_fields(DM_DUPLEX);
    const Bytes in = current();
    // Maps the device mode into the job items, the reverse of CfgDeriveDmDuplex below; it reads
    // the copy and writes the context's buffer.
    CfgApplyDevmodeToItems(target(), in.data(), context_);
    EXPECT_EQ(value(item::kdmFuncSelectDuplex), c.switchAfter);
    EXPECT_EQ(value(item::kdmDuplexType), c.typeAfter);
  }
}

TEST_F(DevmodeFields, DmDuplexAndDmMediaTypeFollowTheItems) {
  struct Case {
    uint64_t duplexSwitch, type, customSwitch;
    int32_t orientation, before, after;
  };
  // With the duplex switch off, or type 0, dmDuplex becomes 1. Type 17 gives 2 in landscape and 3
  // in portrait. Type 19 gives the reverse. With wdmCustomFunc0 and type 19 in portrait, dmDuplex
  // 1 stays 1 while 3 becomes 2.
  const Case cases[] = {
      {0, 17, 0, 1, 3, 1}, {1, 0, 0, 1, 3, 1},  {1, 17, 0, 2, 1, 2}, {1, 17, 0, 1, 1, 3},
      {1, 19, 0, 2, 1, 3}, {1, 19, 0, 1, 1, 2}, {1, 19, 1, 1, 1, 1}, {1, 19, 1, 1, 3, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.duplexSwitch << " type " << c.type << " custom " << c.customSwitch
                                    << " orientation " << c.orientation << " from " << c.before);
    CfgSetItemValue(context_, item::kdmFuncSelectDuplex, c.duplexSwitch);
    CfgSetItemValue(context_, item::kdmDuplexType, c.type);
    CfgSetItemValue(context_, item::wdmCustomFunc0, c.customSwitch);
    CfgSetItemValue(context_, item::dmOrientation, static_cast<uint64_t>(c.orientation));
    CfgSetItemValue(context_, item::dmDuplex, static_cast<uint64_t>(c.before));
    // Derives dmDuplex from the items alone, with no incoming device mode.
    CfgDeriveDmDuplex(target(), context_);
    EXPECT_EQ(member(AT(dmDuplex)), c.after);
  }
  CfgSetItemValue(context_, item::kdmMediaType, 257);
  CfgDeriveDmMediaType(target(), context_);
  // dmMediaType is a 32-bit member, so the item's 257 is read back whole with Word.
  EXPECT_EQ(Word(current(), AT(dmMediaType)), 257u);
}

// A key of a settings file's language section, as a number (-1: absent).
int64_t PresetValue(const std::string &file, const std::string &section, const std::string &key) {
  // When the file cannot be opened, no line is read and the function returns -1, as for a missing
  // key.
  std::ifstream in(std::string(MELV_DEFAULT_FILES) + "/" + file);
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();  // the files end their lines as the platform's do
    // A header line only sets inside, for the lines that follow; the else keeps header lines from
    // ever matching as keys.
    if (!line.empty() && line[0] == '[') inside = line == "[" + section + "]";
    else if (inside && line.rfind(key + "=", 0) == 0) return std::stoll(line.substr(key.size() + 1));
  }
  return -1;
}

// The driver's two-sided presets print on the edge their names give, in
// both languages, on a portrait page.
TEST_F(DevmodeFields, TheDriversTwoSidedPresetsBindTheEdgeTheirNamesSay) {
  const struct {
    const char *file;
    int32_t duplex;
  } cases[] = {{"longedge.nsd", DMDUP_VERTICAL}, {"shortedg.nsd", DMDUP_HORIZONTAL}};
  for (const auto &c : cases) {
    for (const char *language : {"us", "gm"}) {
      SCOPED_TRACE(std::string(c.file) + " " + language);
      const int64_t on = PresetValue(c.file, language, "kdmFuncSelectDuplex");
      const int64_t type = PresetValue(c.file, language, "kdmDuplexType");
      // A missing key reads as -1 and stops the pass here, before the type is used.
      ASSERT_EQ(on, 1);
      CfgSetItemValue(context_, item::kdmFuncSelectDuplex, static_cast<uint64_t>(on));
      CfgSetItemValue(context_, item::kdmDuplexType, static_cast<uint64_t>(type));
      CfgSetItemValue(context_, item::dmOrientation, DMORIENT_PORTRAIT);
      CfgDeriveDmDuplex(target(), context_);
      EXPECT_EQ(member(AT(dmDuplex)), c.duplex) << "type " << type;
    }
  }
}

TEST_F(DevmodeFields, TheImportLeavesTheResolutionItemsWhereTheyAre) {
  for (uint32_t flags : {kMergeEnable, kMergeFromImport}) {
    SCOPED_TRACE(flags);
    // Written straight into the work's merge state, where the full merge also stores its flags, as
    // FlagsDecideWhichStepsRun checks.
    context_->work->merge.flags = flags;
    CfgSetItemValue(context_, item::dmPrintQuality, 1200);
    for (uint16_t id : {item::dmYResolution, item::kdmDstResolutionW, item::kdmDstResolutionH})
      CfgSetItemValue(context_, id, 600);
    set_fields(DM_PRINTQUALITY);
    const Bytes in = current();
    CfgApplyDevmodeToItems(target(), in.data(), context_);
    // Under kMergeFromImport the three items stay at 600; otherwise they follow the print quality
    // to 1200.
    const uint64_t expected = flags == kMergeFromImport ? 600 : 1200;
    for (uint16_t id : {item::dmYResolution, item::kdmDstResolutionW, item::kdmDstResolutionH})
      EXPECT_EQ(value(id), expected) << id;
  }
}

// --- The print quality ---

class PrintQualityMerge : public DevmodeFields {
 protected:
  // Clears the recorded events, then runs only CfgMergePrintQuality on an incoming device mode
  // whose dmFields name only the print quality.
  void merge_quality(int32_t quality) {
    const Bytes in = incoming({{item::dmFields, DM_PRINTQUALITY}, {item::dmPrintQuality, quality}});
    EventRecorder::events().clear();
    CfgMergePrintQuality(target(), in.data(), context_);
  }
  int32_t quality() { return member(AT(dmPrintQuality)); }
  // What event 32 offered: the descriptor's item and the value.
  std::vector<std::pair<uint16_t, uint32_t>> offered;
  void answer_32_with(uint32_t value) {
    // For kEventNodeValue, record[1] carries the descriptor pointer and record[2] the value. The
    // hook logs both, puts its own value in record[2] and returns 1. Every other event returns 0.
    EventRecorder::answer() = [this, value](uint32_t event, uint64_t *record) -> uint32_t {
      if (event != kEventNodeValue) return 0;
      offered.emplace_back(reinterpret_cast<ItemDescriptor *>(record[1])->id, static_cast<uint32_t>(record[2]));
      record[2] = value;
      return 1;
    };
  }
};

// DMRES_MEDIUM is one of the platform's negative standard codes. It becomes 1200 when a node's
// current choice is the second option, and 600 without a node.
TEST_F(PrintQualityMerge, AStandardCodeTakesTheNodesResolutionOrTheModels) {
  for (bool withNode : {true, false}) {
    SCOPED_TRACE(withNode ? "with a node" : "without a node");
    HandDescription hand(context_);
    if (withNode) {
      DescriptionNode &n = hand.node(item::dmPrintQuality, kKindPickOne,
                                     {option(item::dmPrintQuality, 600), option(item::dmPrintQuality, 1200)});
      // Index 1 picks the second option, 1200.
      n.current = 1;
    }
    set_fields(0);
    merge_quality(DMRES_MEDIUM);
    EXPECT_EQ(quality(), withNode ? 1200 : 600);
    EXPECT_TRUE(fields() & DM_PRINTQUALITY);
  }
}

TEST_F(PrintQualityMerge, ARefusedQualityTakesWhatTheModulesLeave) {
  answer_32_with(1200);
  // 700 is refused, so it is offered once as kdmDstResolutionW, and the 1200 the answer leaves is
  // taken.
  merge_quality(700);
  EXPECT_EQ(quality(), 1200);
  EXPECT_EQ(offered, (std::vector<std::pair<uint16_t, uint32_t>>{{item::kdmDstResolutionW, 700}}));
  // An allowed one is not offered.
  offered.clear();
  // 600 is accepted as it stands, so no event is offered.
  merge_quality(600);
  EXPECT_EQ(quality(), 600);
  EXPECT_TRUE(offered.empty());
}

// With a numeric resolution the check is on the resolution codes of item
// 152: the first code of the quality's resolution that it allows.
TEST_F(PrintQualityMerge, ANumericResolutionChecksTheResolutionCodes) {
  struct Case {
    const char *what;
    std::vector<uint32_t> codes;  // the choices of item 152
    uint64_t userMacro, codeBefore;
    std::vector<std::pair<uint16_t, uint32_t>> offered;
    int32_t quality;
  };
  // Each case answers with code 4. Code 17 allows 600 with nothing offered. With only code 4, 600
  // is offered and becomes 1200. Under a user quality, the previous code is offered when it is one
  // of the choices (18 here) and left alone otherwise.
  const Case cases[] = {
      {"code 3 refused, 17 allowed", {17}, 0, 0, {}, 600},
      {"no 600-dpi code allowed", {4}, 0, 0, {{item::kdmDstResolutionBoth, 600}}, 1200},
      {"the user quality's own code", {4}, 1, 18, {{item::kdmDstResolutionBoth, 18}}, 1200},
      {"the user quality's code of another resolution", {17}, 1, 4, {}, 600},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    HandDescription hand(context_);
    hand.node(item::dmPrintQuality, kKindPickOne, {option(item::dmPrintQuality, 600), option(item::dmPrintQuality, 1200)});
    // Makes kdmDstResolutionW numeric, which sends the check to the codes of kdmDstResolutionBoth.
    hand.numeric(item::kdmDstResolutionW, 150, 2400, 600);
    std::vector<uint32_t> choices;  // the codes' option ids
    // Each code becomes the option id its node expects.
    for (uint32_t code : c.codes) choices.push_back(option(item::kdmDstResolutionBoth, code));
    hand.node(item::kdmDstResolutionBoth, kKindPickOne, choices);
    CfgSetItemValue(context_, item::kdmUseUserMacro, c.userMacro);
    // The earlier code matters only in the cases where kdmUseUserMacro is set.
    CfgSetItemValue(context_, item::kdmDstResolutionBoth, c.codeBefore);
    offered.clear();
    answer_32_with(4);  // 1200 dpi
    merge_quality(600);
    EXPECT_EQ(offered, c.offered);
    EXPECT_EQ(quality(), c.quality);
  }
}

TEST_F(PrintQualityMerge, AUserQualityEntryGivesItsResolutionTheHistoryRestored) {
  ListTransfers::on_import() = [](SettingsContext *context, const ListTransfer &t) {
    // Only transfers with flags 0x10 set the entry's resolution 1200 and toner save; every other
    // transfer is ignored.
    if (t.flags != 0x10) return;
    CfgSetItemValue(context, item::kdmDstResolutionW, 1200);
    CfgSetItemValue(context, item::kdmFuncSelectTonerSave, 1);
  };
  struct Case {
    uint32_t flags;
    uint64_t macro;
    int32_t quality;
  };
  // Only the settings interface's merge, with macro 33, reaches 1200. Plain kMergeEnable, or macro
  // 40, keeps 600.
  const Case cases[] = {
      {kMergeEnableSettings | kMergePromptWork, 33, 1200},
      {kMergeEnable | kMergePromptWork, 33, 600},  // not the settings interface's merge
      {kMergeEnableSettings | kMergePromptWork, 40, 600},  // no user quality entry
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.flags << std::dec << " macro " << c.macro);
    context_->work->merge.flags = c.flags;
    CfgSetItemValue(context_, item::kdmUseUserMacro, 1);
    CfgSetItemValue(context_, item::kdmUserPrintMacro, c.macro);
    // Both items are reset in each pass, so the values read after the merge come from this merge
    // alone.
    CfgSetItemValue(context_, item::kdmDstResolutionW, 600);
    CfgSetItemValue(context_, item::kdmFuncSelectTonerSave, 0);
    ListTransfers::calls().clear();
    merge_quality(600);
    EXPECT_EQ(quality(), c.quality);
    // The entry's own settings are gone again; the resolution follows the
    // print quality.
    EXPECT_EQ(value(item::kdmDstResolutionW), static_cast<uint32_t>(c.quality));
    EXPECT_EQ(value(item::kdmFuncSelectTonerSave), 0u);
    EXPECT_EQ(ListTransfers::calls().size(), c.quality == 1200 ? 1u : 0u);
  }
}

}  // namespace devmode_fields_test
}  // namespace
}  // namespace melv::test
