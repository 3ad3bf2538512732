// The UI's string completion against the built English and German resource
// libraries: the size limits of the custom-size page without a trailing
// ".0", and a custom-size slot's name with its size in the display unit,
// with the decimal comma in German.
#include <gtest/gtest.h>

#include <string>

#include "core/driver_folder.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/string_resources.hpp"
#include "core/units.hpp"
#include "ui64/resources/resource_strings.hpp"
#include "ui_settings_fixture.hpp"

namespace {

constexpr uint32_t kEnglish = 1;
constexpr uint32_t kGerman = 4;
constexpr uint32_t kLengthRange = 13273;  // "Length (%s to %s)"
constexpr uint32_t kWidthRange = 13275;   // "Width (%s to %s)"
constexpr uint32_t kSlot4 = 112;          // custom-size slot 3

class UiResourceStrings : public melv::test::UiSettingsFixture {
 protected:
  void use_language(uint32_t language) {
    CfgFreeResourceLibraries(ctx_);
    CfgSetItemValue(ctx_, melv::item::kdmLanguageID, language);
    melv::test::install_module(CfgGetResourceDllPath(ctx_),
                               language == kGerman ? MELV_UI_RESOURCES_GM : MELV_UI_RESOURCES_US);
  }
  // The string as loaded, then completed by the UI.
  std::u16string completed(uint32_t id, int capacity = 260) {
    std::u16string text(static_cast<size_t>(capacity), u'#');
    CfgLoadString(ctx_, id, text.data(), capacity, 0);
    UiPostProcessResourceString(ctx_, id, text.data(), capacity);
    return std::u16string(text.c_str());
  }
};

TEST_F(UiResourceStrings, RangesOnTheCustomSizePageDropAWholeNumbersDecimal) {
  use_language(kEnglish);
  CfgSetItemValue(ctx_, melv::item::kdmDspUnit, 0);  // millimetres
  EXPECT_EQ(completed(kLengthRange), u"Length (0 to 0)");  // elsewhere: no limits
  // Tray 1, portrait: widths 4250-14030 dots come to 90.0 and 297.0 mm,
  // lengths 6992-20408 dots to 148.0 and 432.0 mm.
  CfgSetItemValue(ctx_, melv::item::wdmFreeSizeTray, 1);
  CfgSetItemValue(ctx_, melv::item::wdmFreeSizeOrient, 1);
  ctx_->pageId = 1017;
  EXPECT_EQ(completed(kWidthRange), u"Width (90 to 297)");
  EXPECT_EQ(completed(kLengthRange), u"Length (148 to 432)");
  CfgSetItemValue(ctx_, melv::item::kdmDspUnit, 1);  // inches keep their two decimals
  EXPECT_EQ(completed(kWidthRange), u"Width (3.55 to 11.69)");
  ctx_->pageId = 0;
}

TEST_F(UiResourceStrings, ACustomSizeSlotShowsItsNameAndSizeInTheDisplayUnit) {
  FreeSizeSlot &slot = ctx_->work->lists.freeSizes[3];
  std::snprintf(slot.name, sizeof slot.name, "Poster");
  slot.width = CfgTenthMmToDots(2100, 1200);
  slot.length = CfgTenthMmToDots(2970, 1200);
  slot.tray = 4;  // the multi-purpose tray takes A4 either way
  slot.orientation = 1;
  CfgSetItemValue(ctx_, melv::item::kdmDspUnit, 0);
  use_language(kEnglish);
  EXPECT_EQ(completed(kSlot4), u"Poster(210.0 x 297.0mm)");
  use_language(kGerman);
  EXPECT_EQ(completed(kSlot4), u"Poster(210,0 x 297,0mm)");
  EXPECT_EQ(completed(kSlot4, 12), u"Poster(210,");  // cut to the capacity
  // An id without a row stays as loaded.
  std::u16string plain(64, u'\0');
  CfgLoadString(ctx_, 6, plain.data(), 64, 0);
  const std::u16string loaded(plain.c_str());
  UiPostProcessResourceString(ctx_, 6, plain.data(), 64);
  EXPECT_EQ(std::u16string(plain.c_str()), loaded);
}

}  // namespace
