// The UI resource library of a context: loading strings, their completion
// from the settings, decimal numbers and the decimal comma, bitmap files and
// value display texts, against the project's own resource libraries.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "companions.hpp"
#include "core/context.hpp"
#include "core/description/records.hpp"
#include "core/driver_folder.hpp"
#include "core/feature_modules.hpp"
#include "core/hooks.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_lookups.hpp"
#include "core/model_tables.hpp"
#include "core/string_resources.hpp"
#include "core/units.hpp"
#include "file_helpers.hpp"
#include "plat/handles.h"
#include "fixture/printer_fixture.hpp"

namespace {

using melv::test::put_file;

// Values for kdmLanguageID; library_of picks the German resource build for kGerman and the US
// build for every other value.
constexpr uint32_t kEnglish = 1;
constexpr uint32_t kGerman = 4;  // a decimal-comma language

class StringResources : public melv::test::PrinterFixture {
 protected:
  // The description the context opened with is restored before destroy, since description_ is a
  // member of the fixture and not the context's to release.
  void TearDown() override {
    if (context_) {
      context_->description = shared_;
      CfgDestroyContext(context_, kReleaseDestroy);
    }
    PrinterFixture::TearDown();
  }

  // A context whose description names the model's resource library, in the
  // language given; installs that language's library unless told not to.
  SettingsContext *open(uint32_t language, bool install = true) {
    context_ = CfgOpenContext(printer_, printer_, nullptr, kModeCommandString);
    if (!context_) return nullptr;
    shared_ = context_->description;
    // The name "MELVUIUS.DLL" is what CfgGetResourceDllPath turns into the per-language file name.
    description_.uiResDllName = const_cast<char16_t *>(u"MELVUIUS.DLL");
    context_->description = &description_;
    // Display unit 0 gives millimetres and 1 gives inches in the size texts below.
    CfgSetItemValue(context_, melv::item::kdmDspUnit, 0);
    use_language(language, install);
    return context_;
  }

  void use_language(uint32_t language, bool install = true) {
    // Loaded libraries are freed first, otherwise the cached stringModule of the previous language
    // would keep answering.
    CfgFreeResourceLibraries(context_);
    CfgSetItemValue(context_, melv::item::kdmLanguageID, language);
    // The library is copied to the path computed after the language is set, since that path
    // carries the language's suffix.
    if (install) melv::test::install_module(CfgGetResourceDllPath(context_), library_of(language));
  }

  static const char *library_of(uint32_t language) {
    return language == kGerman ? MELV_UI_RESOURCES_GM : MELV_UI_RESOURCES_US;
  }

  std::u16string load(uint32_t id, int capacity = 260, int postFormat = 1) {
    // The buffer is filled with '#', so a load that wrote no terminator would show as stray '#'
    // characters in the text read back.
    std::u16string buffer(static_cast<size_t>(capacity), u'#');
    const int n = CfgLoadString(context_, id, buffer.data(), capacity, postFormat);
    const std::u16string text(buffer.c_str());
    // The count CfgLoadString returns must equal the length of the text up to the first
    // terminator.
    EXPECT_EQ(static_cast<size_t>(n), text.size());
    return text;
  }

  SettingsContext *context_ = nullptr;
  CompiledDescription *shared_ = nullptr;
  CompiledDescription description_{};
};

TEST_F(StringResources, MissingLibrariesAndStringsLeaveTheBufferEmpty) {
  ASSERT_NE(open(kEnglish, false), nullptr);
  // With no library at the computed path the buffer is left empty and no module is kept.
  EXPECT_EQ(load(2026), u"");
  EXPECT_EQ(context_->stringModule, nullptr);
  // A failed load is tried again at the next call.
  melv::test::install_module(CfgGetResourceDllPath(context_), library_of(kEnglish));
  // The failed load was not remembered, so after installing, the next call finds the library and
  // keeps it in stringModule.
  EXPECT_EQ(load(2026), u"Portrait");
  EXPECT_NE(context_->stringModule, nullptr);
  EXPECT_EQ(load(65000), u"");
  // Cut to the capacity, terminator included.
  EXPECT_EQ(load(2027, 5), u"Land");
  EXPECT_EQ(load(2027, 1), u"");
  // No description names a library: nothing is loaded.
  CfgFreeResourceLibraries(context_);
  // The libraries are freed so that the next load looks for a library again, now under a
  // description that names none.
  CompiledDescription unnamed{};
  context_->description = &unnamed;
  EXPECT_EQ(load(2026), u"");
  context_->description = &description_;
}

// A pass holding the look-up looks for a missing library once; after it the
// next call looks again.
TEST_F(StringResources, APassLooksForAMissingLibraryOnce) {
  ASSERT_NE(open(kEnglish, false), nullptr);
  {
    // While a look-up guard lives, a library that was not found is not looked for again, even
    // after it is installed.
    const CfgResourceLookupOnce outer(context_);
    EXPECT_EQ(load(2026), u"");
    melv::test::install_module(CfgGetResourceDllPath(context_), library_of(kEnglish));
    {
      // A nested guard does not start a new look-up; the outer guard's failure still holds.
      const CfgResourceLookupOnce inner(context_);
      EXPECT_EQ(load(2026), u"");
    }
    EXPECT_EQ(load(2026), u"");
    EXPECT_EQ(context_->stringModule, nullptr);
  }
  // Once the outer guard has ended, the next call looks again and finds the installed library.
  EXPECT_EQ(load(2026), u"Portrait");
  // A library loaded before the pass serves it.
  const CfgResourceLookupOnce again(context_);
  // A library already loaded before a guard is taken keeps serving loads made within it.
  EXPECT_EQ(load(2027), u"Landscape");
}

// Every string id the settings library loads and every option id of the
// value-display table has a text in every language the driver ships.
TEST_F(StringResources, EveryLanguageHasEveryText) {
  std::set<uint32_t> ids;
  // The post-format table ends at the first row whose stringId is 0.
  for (const PostFormatEntry *row = CfgGetPostFormatTable(); row->stringId; ++row) ids.insert(row->stringId);
  for (const ConstraintMessage &message : melv::model::kMessageRows) {
    ids.insert(message.text);
    if (message.caption) ids.insert(message.caption);
  }
  for (const ValueNameEntry &row : melv::model::kValueDisplayRows) {
    if (row.option != 0xFFFF) ids.insert(row.option);
  }
  // melvgr's job texts of the header and footer forms.
  ids.insert({15000, 15001, 15002});
  // More than 300 ids shows that the tables were actually read; a count of zero would make the
  // loop below pass without checking anything.
  ASSERT_GT(ids.size(), 300u);
  ASSERT_NE(open(kEnglish), nullptr);
  for (uint32_t language : {kEnglish, kGerman}) {
    use_language(language);
    // Post-formatting is turned off, so the raw resource text of each id is checked rather than a
    // text completed from the settings.
    for (uint32_t id : ids) EXPECT_NE(load(id, 260, 0), u"") << "string " << id << " in language " << language;
  }
}

TEST_F(StringResources, SizesAreShownInTheDisplayUnitWithTheLanguagesDecimalMark) {
  ASSERT_NE(open(kEnglish), nullptr);
  // Sizes are stored in dots at 1200 dpi, converted from tenths of a millimetre: 2100 is 210.0 mm
  // and 2970 is 297.0 mm.
  CfgSetItemOption(context_, melv::item::kdmPaperFreeSizeWidth, CfgTenthMmToDots(2100, 1200));
  CfgSetItemOption(context_, melv::item::kdmPaperFreeSizeLength, CfgTenthMmToDots(2970, 1200));
  CfgSetItemOption(context_, melv::item::kdmPrintFreeSizeWidth, CfgTenthMmToDots(1000, 1200));
  CfgSetItemOption(context_, melv::item::kdmPrintFreeSizeLength, CfgTenthMmToDots(1485, 1200));
  EXPECT_EQ(load(752), u"User size (210.0 x 297.0mm)");
  EXPECT_EQ(load(13379), u"User size (210.0 x 297.0mm)");
  EXPECT_EQ(load(753), u"Print size (100.0 x 148.5mm)");
  EXPECT_EQ(load(752, 0), u"");
  // Capacity 16 keeps the first 15 characters, "User size (210.", so the appended size is cut just
  // like the base text.
  EXPECT_EQ(load(752, 16), u"User size (210.");  // every append stays within the capacity
  // With post-format 0 only the resource text, "User size ", is returned, without the size
  // appended.
  EXPECT_EQ(load(752, 260, 0), u"User size ");
  CfgSetItemValue(context_, melv::item::kdmDspUnit, 1);
  // In inches the sizes show two decimals, where millimetres show one.
  EXPECT_EQ(load(752), u"User size (8.27 x 11.70in)");
  use_language(kGerman);
  EXPECT_EQ(load(752), u"Benutzerdef. Format (8,27 x 11,70Zoll)");
  CfgSetItemValue(context_, melv::item::kdmDspUnit, 0);
  // Only points after the last "(" become commas, so the point in "Benutzerdef." stays.
  EXPECT_EQ(load(752), u"Benutzerdef. Format (210,0 x 297,0mm)");  // the abbreviation's point before "(" stays
  EXPECT_EQ(load(153), u"mm");
  // Ids 153 and 154 both give "mm" while the display unit is 0.
  EXPECT_EQ(load(154), u"mm");  // the unit name follows the display unit
}

TEST_F(StringResources, TheDecimalCommaStopsAtTheLastParenthesis) {
  const struct {
    const char16_t *text;
    const char16_t *expected;
  } cases[] = {
      {u"Nr. 1.5 (210.0 x 297.0mm)", u"Nr. 1.5 (210,0 x 297,0mm)"},
      {u"a.b (c.d) (1.5", u"a.b (c.d) (1,5"},
      {u"12.34", u"12,34"},
      {u"(", u"("},
      {u"", u""},
  };
  for (const auto &c : cases) {
    std::u16string text(c.text);
    // Every point after the last "(" is turned into a comma; without any "(", as in "12.34", every
    // point is.
    CfgUseDecimalComma(text.data());
    EXPECT_EQ(text, c.expected) << std::string(text.begin(), text.end());
  }
}

TEST_F(StringResources, DecimalsFollowTheDivisorsZeros) {
  ASSERT_NE(open(kEnglish), nullptr);
  const struct {
    uint32_t divisor;
    int32_t value;
    const char16_t *expected;
  } cases[] = {
      {100, 1234, u"12.34"}, {1, 1234, u"1234"},       {10, 2100, u"210.0"},     {1000, 5, u"0.005"},
      {10000, 123456, u"12.3456"}, {100000, 7, u"7"}, {0, 42, u"42"},          {10, -5, u"-0.5"},
      {100, -1234, u"-12.34"},     {1, -3, u"-3"},
  };
  char16_t buffer[32];
  for (const auto &c : cases) {
    // The number of decimals follows the divisor's zeros: 100 with 1234 gives "12.34", 1000 with 5
    // pads to "0.005", and 10 with -5 keeps the sign as "-0.5"; divisors 1, 0 and 100000 print the
    // value unscaled.
    CfgFormatDecimal(buffer, c.divisor, c.value, context_);
    EXPECT_EQ(std::u16string(buffer), c.expected) << c.divisor << " " << c.value;
  }
  use_language(kGerman);
  // German settings give the decimal comma here too: "12,34".
  CfgFormatDecimal(buffer, 100, 1234, context_);
  EXPECT_EQ(std::u16string(buffer), u"12,34");
}

TEST_F(StringResources, TrayNamesTakeTheItemsTextWithinTheCapacity) {
  ASSERT_NE(open(kEnglish), nullptr);
  ItemDescriptor *tray1 = CfgFindDescriptor(context_, melv::item::wdmPrintPostTray1Name);
  ItemDescriptor *tray9 = CfgFindDescriptor(context_, melv::item::wdmPrintPostTray9Name);
  ASSERT_TRUE(tray1 && tray9);
  CfgWriteItemText(context_, tray1, u"Finisher");
  CfgWriteItemText(context_, tray9, u"Mailbox");
  // Ids 29 and 813 both append tray 1's name after a colon; 50025 and 821 do the same for tray 9.
  EXPECT_EQ(load(29), u"Output tray 1:Finisher");
  EXPECT_EQ(load(813), u"Output tray 1:Finisher");
  EXPECT_EQ(load(50025), u"Output tray 9:Mailbox");
  // Capacity 17 leaves room for 16 characters, so "Mailbox" is cut to "Ma".
  EXPECT_EQ(load(821, 17), u"Output tray 9:Ma");
  // At capacity 14 the 13-character label fills the buffer, so neither the colon nor the name is
  // appended.
  EXPECT_EQ(load(821, 14), u"Output tray 9");
}

TEST_F(StringResources, AppendsNeverSplitASurrogatePair) {
  // Code page 65001 is set for the platform before the context is opened.
  use_platform_ini("[system]\nansi_code_page = 65001\n");
  ASSERT_NE(open(kEnglish), nullptr);
  // The name is "A" followed by one character outside the basic plane, which takes two UTF-16
  // units.
  CfgWriteItemText(context_, CfgFindDescriptor(context_, melv::item::wdmPrintPostTray9Name), u"A\U0001F5A8");
  // Capacity 18 fits 15 units of text, the two-unit pair and the terminator.
  EXPECT_EQ(load(821, 18), u"Output tray 9:A\U0001F5A8");
  // At capacity 17 only one unit of the pair would fit, so the whole pair is left out and the text
  // ends at "A".
  EXPECT_EQ(load(821, 17), u"Output tray 9:A");
}

TEST_F(StringResources, ModulesFillTheirStringsWithinTheCapacityTheyAreGiven) {
  // These are statics because the callback lambda captures nothing, which lets it convert to a
  // plain function pointer.
  static std::u16string asked;
  static FeatureModule module{0, nullptr, nullptr, nullptr,
                              [](SettingsContext *, uint32_t event, void *argument, void *) -> uint32_t {
                                if (event != kEventPostFormatText) return 0;
                                auto *request = static_cast<PostFormatTextRequest *>(argument);
                                // The buffer holds the loaded resource text when the module is
                                // called, so the module sees "Module text 1" for id 565.
                                asked = request->buffer;
                                const char16_t text[] = u"Filled by the module";
                                uint64_t n = 0;
                                // The module writes at most capacity - 1 characters and then a
                                // terminator.
                                for (; text[n] && n + 1 < request->capacity; ++n) request->buffer[n] = text[n];
                                request->buffer[n] = 0;
                                // The answer is 1 only for id 565; the check at capacity 7 for id
                                // 580 shows the module's "Filled" text cut to six characters and a
                                // terminator.
                                return request->stringId == 565 ? 1u : 0u;
                              }};
  CoreHooks hooks{};
  hooks.getFeatureModules = [](int *count) -> const FeatureModule * {
    *count = 1;
    return &module;
  };
  // The hooks are set before the context is opened, so the context finds this one feature module.
  CfgSetHooks(&hooks);
  ASSERT_NE(open(kEnglish), nullptr);
  EXPECT_EQ(load(565), u"Filled by the module");
  EXPECT_EQ(asked, u"Module text 1");
  EXPECT_EQ(load(580, 7), u"Filled");
}

TEST_F(StringResources, SizeLimitsFillTheFormatOnTheCustomSizePagesOnly) {
  ASSERT_NE(open(kEnglish), nullptr);
  // Away from the custom-size pages the limits show as 0.
  EXPECT_EQ(load(13273), u"Length (0 to 0)");
  EXPECT_EQ(load(13275), u"Width (0 to 0)");
  CfgSetItemValue(context_, melv::item::kdmDspUnit, 1);
  EXPECT_EQ(load(13276), u"Width: 0.00 - 0.00");
  // On the custom-size page the limits of its tray and orientation show
  // (multi-purpose tray portrait: metric length 6992-59526 dots after the
  // snap to whole tenths, width 3022-14408; inch length 6996-59520); a whole
  // metric value drops its ".0".
  CfgSetItemValue(context_, melv::item::wdmFreeSizeTray, 4);
  CfgSetItemValue(context_, melv::item::wdmFreeSizeOrient, 1);
  CfgSetItemValue(context_, melv::item::kdmPrintFreeSizeTray, 4);
  CfgSetItemValue(context_, melv::item::kdmPrintFreeSizeOrient, 1);
  // Page 1017 is one of the custom-size pages, so its tray and orientation limits fill the format.
  context_->pageId = 1017;
  // 6996 / 1200 = 5.83 inches and 59520 / 1200 = 49.60 inches.
  EXPECT_EQ(load(13273), u"Length (5.83 to 49.60)");
  CfgSetItemValue(context_, melv::item::kdmDspUnit, 0);
  // 6992 dots are 147.99 mm, shown as "148", and 59526 dots are 1259.99 mm, shown as "1260"; whole
  // metric values drop their ".0".
  EXPECT_EQ(load(13274), u"Length: 148 - 1260");
  EXPECT_EQ(load(13275), u"Width (64 to 305)");
  // Page 1041 fills the limits as well, now with German texts.
  context_->pageId = 1041;
  use_language(kGerman);
  EXPECT_EQ(load(13276), u"Breite: 64 - 305");
  // Capacity 12 keeps 11 characters, "Länge (148 ".
  EXPECT_EQ(load(13273, 12), u"Länge (148 ");
}

TEST_F(StringResources, CustomMediaNamesAreCutBetweenWholeCharacters) {
  // In code page 932 each U+3042 takes two bytes, and the capacity counts bytes of that code page.
  use_platform_ini("[system]\nansi_code_page = 932\n");
  ASSERT_NE(open(kEnglish), nullptr);
  ItemDescriptor *media = CfgFindDescriptor(context_, melv::item::wdmCustomMedia1Name);
  ASSERT_NE(media, nullptr);
  const std::u16string name(30, u'\x3042');  // 30 double-byte characters in code page 932
  CfgWriteItemText(context_, media, name.c_str());
  // Without model flag 1 the loaded text stays.
  context_->work->context.modelFlags = 0;
  EXPECT_EQ(load(13708, 21), u"Custom media 1");
  context_->work->context.modelFlags = 1;
  // Capacity 21 leaves 20 bytes, which is 10 characters; capacity 20 leaves 19 bytes, so only 9
  // whole characters (18 bytes) fit.
  EXPECT_EQ(load(13708, 21), name.substr(0, 10));  // 20 bytes
  EXPECT_EQ(load(13708, 20), name.substr(0, 9));   // 18 bytes, never half a character
  // Capacity 61 leaves 60 bytes, enough for all 30 characters.
  EXPECT_EQ(load(13708, 61), name);
  CfgWriteItemText(context_, media, u"Recycled");
  EXPECT_EQ(load(13708, 21), u"Recycled");
  EXPECT_EQ(load(13708, 5), u"Recy");
  CfgWriteItemText(context_, media, u"");
  // An empty name falls back to the resource text.
  EXPECT_EQ(load(13708, 21), u"Custom media 1");
}

TEST_F(StringResources, CustomSizeSlotsShowTheirNameAndClampedSize) {
  ASSERT_NE(open(kEnglish), nullptr);
  // A fresh context's slots are empty: no name, and a size of 0 shown as
  // the smallest the model allows.
  const std::u16string text = load(109);
  // An empty slot has no name, so the text begins with "(" and ends with the size in "mm)".
  EXPECT_EQ(text.rfind(u"(", 0), 0u) << std::string(text.begin(), text.end());
  EXPECT_EQ(text.substr(text.size() - 3), u"mm)");
  // Ids 109 and 118 give the same text for the empty slots of a fresh context.
  EXPECT_EQ(text, load(118));
}

TEST_F(StringResources, ValuesShowTheTextOfTheirDisplayRow) {
  ASSERT_NE(open(kEnglish), nullptr);
  char16_t buffer[64];
  // Value 2 of dmOrientation shows "Landscape", and the call returns its length, 9.
  EXPECT_EQ(CfgLoadValueDisplayText(context_, melv::item::dmOrientation, 2, buffer, 64), 9);
  EXPECT_EQ(std::u16string(buffer), u"Landscape");
  // A value without a display row returns 0 and leaves an empty string.
  EXPECT_EQ(CfgLoadValueDisplayText(context_, melv::item::dmOrientation, 7, buffer, 64), 0);
  EXPECT_EQ(std::u16string(buffer), u"");
  use_language(kGerman);
  EXPECT_GT(CfgLoadValueDisplayText(context_, melv::item::dmOrientation, 1, buffer, 64), 0);
  EXPECT_EQ(std::u16string(buffer), u"Hochformat");
}

TEST_F(StringResources, BitmapFilesNeedTheInfoHeaderSize) {
  const std::u16string path = driver_folder() + u"picture\x00e9.bmp";
  std::string header(54, '\0');
  header[0] = 'B';
  header[1] = 'M';
  // Byte 14 is the first byte of the BMP info header's size field, here 40, which follows the
  // 14-byte file header.
  header[14] = 40;
  const struct {
    std::string bytes;
    int opens;
  } cases[] = {{header, 1}, {header.substr(0, 17), 0}, {std::string(54, '\0'), 0}};
  for (const auto &c : cases) {
    ASSERT_TRUE(put_file(path.c_str(), c.bytes));
    HANDLE file = nullptr;
    // Success returns 1 with an open handle; failure returns 0 and sets INVALID_HANDLE_VALUE.
    EXPECT_EQ(CfgOpenBitmapFile(path.c_str(), &file), c.opens);
    if (c.opens) {
      EXPECT_NE(file, INVALID_HANDLE_VALUE);
      // The opened handle is the caller's to close, so it is closed before the next case rewrites
      // the file.
      CloseHandle(file);
    } else {
      EXPECT_EQ(file, INVALID_HANDLE_VALUE);
    }
  }
  HANDLE file = nullptr;
  // A file that does not exist gives 0.
  EXPECT_EQ(CfgOpenBitmapFile((driver_folder() + u"none.bmp").c_str(), &file), 0);
}

}  // namespace
