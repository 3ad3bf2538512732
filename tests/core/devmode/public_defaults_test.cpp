// Checks and defaults of the public device-mode members against a
// description built by hand.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

#include "core/item_ids.hpp"
#include "core/devmode.hpp"
#include "core/hooks.hpp"
#include "core/items.hpp"
#include "core/model_types.hpp"
#include "core/pending.hpp"
#include "core/public_defaults.hpp"
#include "fixture/printer_fixture.hpp"
#include "hand_description.hpp"
#include "plat/devmode.h"

namespace melv::test {
namespace {

class PublicDefaults : public HandDescribed {
 protected:
  // Copies the buffer's leading sizeof(DEVMODEW) bytes into a local struct rather than casting the
  // buffer pointer, so reads do not depend on the buffer's alignment.
  DEVMODEW dm() {
    DEVMODEW d;
    std::memcpy(&d, context_->buffer, sizeof d);
    return d;
  }
  // A width of 2 truncates the value to int16_t before storing; any other width stores all 4
  // bytes, so MEMBER sizes other than 2 and 4 are not handled here.
  void put(size_t offset, int width, int32_t value) {
    if (width == 2) {
      const auto v = static_cast<int16_t>(value);
      std::memcpy(context_->buffer + offset, &v, 2);
    } else {
      std::memcpy(context_->buffer + offset, &value, 4);
    }
  }
  // The 16-bit path sign-extends, so a stored -5 reads back as -5 and compares directly with the
  // int32_t expectations in the tables.
  int32_t get(size_t offset, int width) {
    if (width == 2) {
      int16_t v;
      std::memcpy(&v, context_->buffer + offset, 2);
      return v;
    }
    int32_t v;
    std::memcpy(&v, context_->buffer + offset, 4);
    return v;
  }
  // The cast keeps the bit pattern: 0xffffffff is stored as -1 and reads back through the uint32_t
  // getter below as 0xffffffff.
  void fields(uint32_t value) { put(offsetof(DEVMODEW, dmFields), 4, static_cast<int32_t>(value)); }
  uint32_t fields() { return static_cast<uint32_t>(get(offsetof(DEVMODEW, dmFields), 4)); }
  void form_name(const std::u16string &name) {
    // Zeroes all CCHFORMNAME characters first so the copied name is zero-terminated and no tail of
    // an earlier, longer name survives; an empty string leaves the member all zero.
    std::memset(context_->buffer + offsetof(DEVMODEW, dmFormName), 0, 2 * CCHFORMNAME);
    std::memcpy(context_->buffer + offsetof(DEVMODEW, dmFormName), name.data(), 2 * name.size());
  }
};

// Expands to three Case fields in order: the item id, the member's byte offset in DEVMODEW and its
// width in bytes (2 or 4 for the members used here).
#define MEMBER(name) item::name, offsetof(DEVMODEW, name), static_cast<int>(sizeof(DEVMODEW::name))

// The expected state of the member's dmFields bit after the check: cleared, set, or unchanged from
// the value written before the check.
enum Bit { kClear, kSet, kSame };

// Each row writes one member, runs its check function and compares the member and dmFields; e.g.
// "orientation 3 on a list" offers only {1, 2}, so 3 is refused and the model default 1 is
// expected, with the bit set.
TEST_F(PublicDefaults, EachMemberKeepsAnAllowedValueAndTakesTheModelDefaultOtherwise) {
  struct Case {
    const char *what;
    void (*check)(SettingsContext *);
    uint16_t item;
    size_t offset;
    int width;
    uint32_t bit;
    uint16_t kind;  // 0: no node
    int32_t minimum, maximum;
    int32_t value, expected;
    Bit after;  // dmFields bit afterwards (kSame: as before)
  };
  const Case cases[] = {
      {"orientation 3 on a list", CfgCheckDmOrientation, MEMBER(dmOrientation), DM_ORIENTATION, kKindPickOne, 0, 0, 3, 1, kSet},
      {"orientation landscape", CfgCheckDmOrientation, MEMBER(dmOrientation), DM_ORIENTATION, kKindPickOne, 0, 0, 2, 2, kSet},
      {"orientation without node", CfgCheckDmOrientation, MEMBER(dmOrientation), DM_ORIENTATION, 0, 0, 0, 2, 1, kSet},
      {"paper A5", CfgCheckDmPaperSize, MEMBER(dmPaperSize), DM_PAPERSIZE, kKindPickPage, 0, 0, 11, 11, kSet},
      {"paper 119 not a code", CfgCheckDmPaperSize, MEMBER(dmPaperSize), DM_PAPERSIZE, kKindPickPage, 0, 0, 119, 9, kSet},
      {"paper user code", CfgCheckDmPaperSize, MEMBER(dmPaperSize), DM_PAPERSIZE, kKindPickPage, 0, 0, 300, 300, kSet},
      {"paper on a plain list", CfgCheckDmPaperSize, MEMBER(dmPaperSize), DM_PAPERSIZE, kKindPickOne, 0, 0, 11, 9, kSet},
      {"paper negative", CfgCheckDmPaperSize, MEMBER(dmPaperSize), DM_PAPERSIZE, kKindPickPage, 0, 0, -5, 9, kSet},
      {"length negative", CfgCheckDmPaperLength, MEMBER(dmPaperLength), DM_PAPERLENGTH, kKindNumeric, 0, 5000, -1, 0, kClear},
      {"length 0 leaves the bit", CfgCheckDmPaperLength, MEMBER(dmPaperLength), DM_PAPERLENGTH, kKindNumeric, 0, 5000, 0, 0, kSame},
      {"scale 0 on a range", CfgCheckDmScale, MEMBER(dmScale), DM_SCALE, kKindNumeric, 25, 400, 0, 100, kSame},
      {"scale 400 on a range", CfgCheckDmScale, MEMBER(dmScale), DM_SCALE, kKindNumeric, 25, 400, 400, 400, kSame},
      {"scale 401 on a range", CfgCheckDmScale, MEMBER(dmScale), DM_SCALE, kKindNumeric, 25, 400, 401, 100, kSame},
      {"scale on a list", CfgCheckDmScale, MEMBER(dmScale), DM_SCALE, kKindPickOne, 0, 0, 50, 50, kSame},
      {"copies in range", CfgCheckDmCopies, MEMBER(dmCopies), DM_COPIES, kKindNumeric, 1, 999, 999, 999, kSet},
      {"copies above range", CfgCheckDmCopies, MEMBER(dmCopies), DM_COPIES, kKindNumeric, 1, 999, 1000, 1, kSet},
      {"copies 0 inside a range from 0", CfgCheckDmCopies, MEMBER(dmCopies), DM_COPIES, kKindNumeric, 0, 999, 0, 1, kSet},
      {"source manual", CfgCheckDmDefaultSource, MEMBER(dmDefaultSource), DM_DEFAULTSOURCE, kKindPickSlot, 0, 0, 4, 4, kSet},
      {"source 16", CfgCheckDmDefaultSource, MEMBER(dmDefaultSource), DM_DEFAULTSOURCE, kKindPickSlot, 0, 0, 16, 7, kSet},
      {"source user bin", CfgCheckDmDefaultSource, MEMBER(dmDefaultSource), DM_DEFAULTSOURCE, kKindPickSlot, 0, 0, 260, 260, kSet},
      {"quality -3 outside the range", CfgCheckDmPrintQuality, MEMBER(dmPrintQuality), DM_PRINTQUALITY, kKindNumeric, 300, 1200, -3, -3, kSet},
      {"quality -5", CfgCheckDmPrintQuality, MEMBER(dmPrintQuality), DM_PRINTQUALITY, kKindNumeric, 300, 1200, -5, 600, kSet},
      {"quality 1200 in range", CfgCheckDmPrintQuality, MEMBER(dmPrintQuality), DM_PRINTQUALITY, kKindNumeric, 300, 1200, 1200, 1200, kSet},
      {"quality on a list", CfgCheckDmPrintQuality, MEMBER(dmPrintQuality), DM_PRINTQUALITY, kKindPickOne, 0, 0, 300, 300, kSet},
      {"quality -1 without node", CfgCheckDmPrintQuality, MEMBER(dmPrintQuality), DM_PRINTQUALITY, 0, 0, 0, -1, 600, kSet},
      {"colour 0", CfgCheckDmColor, MEMBER(dmColor), DM_COLOR, kKindPickOne, 0, 0, 0, 1, kSame},
      {"colour 2", CfgCheckDmColor, MEMBER(dmColor), DM_COLOR, kKindPickOne, 0, 0, 2, 2, kSet},
      {"duplex on a boolean", CfgCheckDmDuplex, MEMBER(dmDuplex), DM_DUPLEX, kKindBoolean, 0, 0, 2, 2, kSet},
      {"duplex 0", CfgCheckDmDuplex, MEMBER(dmDuplex), DM_DUPLEX, kKindPickOne, 0, 0, 0, 1, kSet},
      {"y resolution in range", CfgCheckDmYResolution, MEMBER(dmYResolution), DM_YRESOLUTION, kKindNumeric, 300, 1200, 300, 300, kSet},
      {"y resolution without any node", CfgCheckDmYResolution, MEMBER(dmYResolution), DM_YRESOLUTION, 0, 0, 0, 72, 600, kSame},
      {"true type 0", CfgCheckDmTTOption, MEMBER(dmTTOption), DM_TTOPTION, kKindPickOne, 0, 0, 0, 3, kSet},
      {"icm method 0", CfgCheckDmICMMethod, MEMBER(dmICMMethod), DM_ICMMETHOD, kKindPickOne, 0, 0, 0, 1, kSame},
      {"icm intent 4", CfgCheckDmICMIntent, MEMBER(dmICMIntent), DM_ICMINTENT, kKindPickOne, 0, 0, 4, 4, kSet},
      {"media type kept", CfgCheckDmMediaType, MEMBER(dmMediaType), DM_MEDIATYPE, kKindPickOne, 0, 0, 257, 257, kSame},
      {"media type 0", CfgCheckDmMediaType, MEMBER(dmMediaType), DM_MEDIATYPE, kKindPickOne, 0, 0, 0, 1, kSame},
      {"dither type 0", CfgCheckDmDitherType, MEMBER(dmDitherType), DM_DITHERTYPE, kKindNumeric, 0, 9, 0, 1, kSame},
  };
  // Every case runs twice, once with dmFields all clear and once all set, so kSame rows prove the
  // bit is untouched and kSet or kClear rows prove the check forces it from either start.
  for (const uint32_t before : {0u, 0xffffffffu}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << ", fields before " << std::hex << before);
      // The description is built afresh inside the loop, so each case sees only the node it adds
      // here.
      HandDescription hand(context_);
      // A numeric node gets the row's range with its minimum as default, e.g. 25..400 for scale;
      // any other nonzero kind gets a node allowing {1, 2}; kind 0 adds no node at all.
      if (c.kind == kKindNumeric) hand.numeric(c.item, c.minimum, c.maximum, c.minimum);
      else if (c.kind != 0) hand.node(c.item, c.kind, {1, 2});
      fields(before);
      put(c.offset, c.width, c.value);
      c.check(context_);
      EXPECT_EQ(get(c.offset, c.width), c.expected);
      const bool bit = (fields() & c.bit) != 0;
      // For a kSame row the bit must equal its starting state: set in the 0xffffffff pass, clear
      // in the 0 pass.
      EXPECT_EQ(bit, c.after == kSame ? before != 0 : c.after == kSet);
      // Masks out the checked bit so any change to another dmFields bit fails the case.
      EXPECT_EQ(fields() & ~c.bit, before & ~c.bit);
    }
  }
}

// Expects that both sizes nonzero set both bits; otherwise the nonzero member's bit is cleared and
// a zero member keeps its bit as it was. E.g. 2970 x 0 with both bits set ends with only
// DM_PAPERWIDTH. The member values themselves are never changed.
TEST_F(PublicDefaults, PaperLengthAndWidthCarryTheirBitsOnlyTogether) {
  hand_->numeric(item::dmPaperLength, 0, 5000, 0);
  hand_->numeric(item::dmPaperWidth, 0, 5000, 0);
  struct Case {
    int16_t length, width;
    uint32_t before, after;
  };
  const Case cases[] = {
      {2970, 0, DM_PAPERLENGTH | DM_PAPERWIDTH, DM_PAPERWIDTH},
      {2970, 0, DM_PAPERLENGTH, 0},
      {0, 2100, DM_PAPERLENGTH | DM_PAPERWIDTH, DM_PAPERLENGTH},
      {2970, 2100, 0, DM_PAPERLENGTH | DM_PAPERWIDTH},
      {0, 0, DM_PAPERWIDTH, DM_PAPERWIDTH},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.length << " x " << c.width);
    fields(c.before);
    put(offsetof(DEVMODEW, dmPaperLength), 2, c.length);
    put(offsetof(DEVMODEW, dmPaperWidth), 2, c.width);
    // Length is checked before width, matching the order these expectations were built for.
    CfgCheckDmPaperLength(context_);
    CfgCheckDmPaperWidth(context_);
    EXPECT_EQ(fields(), c.after);
    EXPECT_EQ(dm().dmPaperLength, c.length);
    EXPECT_EQ(dm().dmPaperWidth, c.width);
  }
}

// A y resolution of 100 lies outside 300..1200 and is refused; it then takes the print quality as
// checked: 1200 stays, negative -2 is kept, and 5000 falls back to the default 600, which both
// members end with.
TEST_F(PublicDefaults, ARefusedYResolutionFollowsTheCheckedPrintQuality) {
  hand_->numeric(item::dmPrintQuality, 300, 1200, 600);
  hand_->numeric(item::dmYResolution, 300, 1200, 600);
  struct Case {
    int16_t quality, expected;
  };
  for (const Case c : {Case{1200, 1200}, Case{-2, -2}, Case{5000, 600}}) {
    SCOPED_TRACE(c.quality);
    // Starting from no bits shows that only DM_PRINTQUALITY is set by the quality check done on
    // the way.
    fields(0);
    put(offsetof(DEVMODEW, dmPrintQuality), 2, c.quality);
    put(offsetof(DEVMODEW, dmYResolution), 2, 100);
    CfgCheckDmYResolution(context_);
    EXPECT_EQ(dm().dmPrintQuality, c.expected);
    EXPECT_EQ(dm().dmYResolution, c.expected);
    EXPECT_EQ(fields(), DM_PRINTQUALITY);  // the y-resolution bit untouched
  }
}

// The printer's sort command offers collation or only "off".
bool g_sorter = false;
// Hook stub for the allowed values of a command: without a buffer or with capacity below 1 it
// reports one value and returns 1 only for kdmSortType; otherwise it returns the single value 1
// when g_sorter is set, else 0.
int SortValues(SettingsContext *, uint16_t id, uint32_t capacity, uint32_t *values, uint32_t *count, int) {
  *count = 1;
  if (!values || capacity < 1) return id == item::kdmSortType ? 1 : 0;
  values[0] = g_sorter ? 1 : 0;
  return 0;
}

// Expects that without a sorter collation is forced to 0 and its bit cleared; with one, a value
// already marked by DM_COLLATE is kept, while an unmarked value takes kdmFuncSelectSort (1 gives
// 1, 0 gives 0) and the bit is set.
TEST_F(PublicDefaults, CollationFollowsTheSortCommandAndTheSortSwitch) {
  // Zero-initialised, so getCommandAllowedValues is the only hook installed.
  CoreHooks hooks{};
  hooks.getCommandAllowedValues = SortValues;
  CfgSetHooks(&hooks);
  struct Case {
    bool sorter;
    uint32_t before;
    int16_t collate;
    uint64_t selectSort;
    int16_t expected;
    uint32_t after;
  };
  const Case cases[] = {
      {false, DM_COLLATE, 1, 1, 0, 0},
      {true, DM_COLLATE, 0, 1, 0, DM_COLLATE},
      {true, 0, 0, 1, 1, DM_COLLATE},
      {true, 0, 1, 0, 0, DM_COLLATE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "sorter " << c.sorter << " before " << c.before);
    // SortValues reads this global, so it must be set before the check runs.
    g_sorter = c.sorter;
    CfgSetItemValue(context_, item::kdmFuncSelectSort, c.selectSort);
    fields(c.before);
    put(offsetof(DEVMODEW, dmCollate), 2, c.collate);
    CfgCheckDmCollate(context_);
    EXPECT_EQ(dm().dmCollate, c.expected);
    EXPECT_EQ(fields(), c.after);
  }
}

// Expects that a described name is kept with DM_FORMNAME; an empty name or a missing string node
// gives the model name "A4" and clears the bit, even when the buffer held "Letter".
TEST_F(PublicDefaults, FormNameEmptyOrUndescribedTakesTheModelNameAndLosesItsBit) {
  struct Case {
    bool node;
    std::u16string name, expected;
    uint32_t after;
  };
  const Case cases[] = {
      {true, u"Letter", u"Letter", DM_FORMNAME},
      {true, u"", u"A4", 0},
      {false, u"Letter", u"A4", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "node " << c.node);
    HandDescription hand(context_);
    if (c.node) hand.node(item::dmFormName, kKindString);
    fields(DM_FORMNAME);
    form_name(c.name);
    CfgCheckDmFormName(context_);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t *>(dm().dmFormName)), c.expected);
    EXPECT_EQ(fields(), c.after);
  }
}

TEST_F(PublicDefaults, AnEmptyDescriptionGivesTheModelDefaultsThroughout) {
  // Filling with 0xff makes every member start out of range; the form name is emptied separately
  // because 0xff characters would not form an empty string.
  std::memset(context_->buffer, 0xff, sizeof(DEVMODEW));
  form_name(u"");
  CfgApplyPublicDefaults(context_->buffer, 1, context_);
  const DEVMODEW d = dm();
  EXPECT_EQ(d.dmSpecVersion, 0x401);
  EXPECT_EQ(d.dmDriverVersion, 0x400);
  EXPECT_EQ(d.dmSize, 220);
  EXPECT_EQ(d.dmDriverExtra, 1016);
  EXPECT_EQ(d.dmOrientation, 1);
  EXPECT_EQ(d.dmPaperSize, 9);
  EXPECT_EQ(d.dmPaperLength, 0);
  EXPECT_EQ(d.dmPaperWidth, 0);
  EXPECT_EQ(d.dmScale, 100);
  EXPECT_EQ(d.dmCopies, 1);
  EXPECT_EQ(d.dmDefaultSource, 7);
  EXPECT_EQ(d.dmPrintQuality, 600);
  EXPECT_EQ(d.dmColor, 1);
  EXPECT_EQ(d.dmDuplex, 1);
  EXPECT_EQ(d.dmYResolution, 600);
  EXPECT_EQ(d.dmTTOption, 3);
  EXPECT_EQ(d.dmCollate, 0);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t *>(d.dmFormName)), u"A4");
  EXPECT_EQ(d.dmICMMethod, 1u);
  EXPECT_EQ(d.dmICMIntent, 1u);
  EXPECT_EQ(d.dmMediaType, 1u);
  EXPECT_EQ(d.dmDitherType, 1u);
  // From 0x7f03: the bits set by failing checks stay, length, width and
  // collation lose theirs.
  EXPECT_EQ(d.dmFields, 0x7f03u & ~(DM_PAPERLENGTH | DM_PAPERWIDTH | DM_COLLATE));
  // The members that are not checked are left alone.
  EXPECT_EQ(d.dmLogPixels, 0xffff);
  // A 32-bit member outside the checked set must still hold all 0xff bytes.
  EXPECT_EQ(d.dmPanningHeight, 0xffffffffu);
}

// The same out-of-range orientation 5 is left as it is with the value 2 and replaced by the
// default 1 with the value 1.
TEST_F(PublicDefaults, OnlyKindOneValidates) {
  put(offsetof(DEVMODEW, dmOrientation), 2, 5);
  CfgApplyPublicDefaults(context_->buffer, 2, context_);
  EXPECT_EQ(dm().dmOrientation, 5);
  CfgApplyPublicDefaults(context_->buffer, 1, context_);
  EXPECT_EQ(dm().dmOrientation, 1);
}

TEST_F(PublicDefaults, TheRecomputationSetsTheViewAndResetsTheUiStart) {
  // Runs with the UI mode change at 1 and at 0 to show kdmPresentUIMode copies it either way,
  // while wdmUIStart is reset to 0 and kdmExtOutputEMFSpool is raised from 0 to 1.
  for (const uint64_t presets : {1u, 0u}) {
    SCOPED_TRACE(presets);
    CfgSetItemValue(context_, item::kdmUIModeChange, presets);
    CfgSetItemValue(context_, item::wdmUIStart, 5);
    CfgSetItemValue(context_, item::kdmExtOutputEMFSpool, 0);
    CfgRecomputePaperAndEnvironment(context_->buffer, context_, 1);
    EXPECT_EQ(CfgGetItemValue(context_, item::kdmPresentUIMode), presets);
    EXPECT_EQ(CfgGetItemValue(context_, item::wdmUIStart), 0u);
    EXPECT_EQ(CfgGetItemValue(context_, item::kdmExtOutputEMFSpool), 1u);
  }
}

TEST_F(PublicDefaults, FinishingTheDefaultsRecomputesAndWritesThePrivateTexts) {
  // The ini file name text sits after the public part of the buffer at kPrivIniFileName; clearing
  // its width first means a nonzero first byte proves the finish wrote it.
  uint8_t *iniName = context_->buffer + kPublicDevmodeSize + kPrivIniFileName;
  std::memset(iniName, 0, kPrivTextWidth);
  CfgSetItemValue(context_, item::wdmUIStart, 5);
  CfgFinishPrivateDefaults(context_->buffer, context_);
  EXPECT_NE(iniName[0], 0);
  EXPECT_EQ(CfgGetItemValue(context_, item::wdmUIStart), 0u);
  // A null context must simply return; the test only requires that it does not crash.
  CfgFinishPrivateDefaults(context_->buffer, nullptr);  // harmless
}

}  // namespace
}  // namespace melv::test
