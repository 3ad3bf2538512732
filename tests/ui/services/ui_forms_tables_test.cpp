// The UI's own tables, the job check's forms lookup against the spooler's
// forms database, and the control services' lookups, as tables of cases.
#include <gtest/gtest.h>

#include <cstring>
#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/item_ids.hpp"
#include "core/feature_modules.hpp"
#include "core/font_items.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "fixture/printer_fixture.hpp"
#include "ui64/context/ui_context.hpp"
#include "ui_settings_fixture.hpp"
#include "ui64/hooks/ui_hooks.hpp"
#include "core/description/node_queries.hpp"
#include "ui64/services/controls/control_services.hpp"
#include "ui64/services/controls/control_states.hpp"
#include "ui64/services/controls/control_text.hpp"
#include "core/string_resources.hpp"
#include "ui64/services/devices/form_matching.hpp"
#include "ui64/services/controls/ui_tables.hpp"

namespace {

namespace item = melv::item;

// Code 33 passes for selectors 32 and 64, but 35 does not. Code 5 passes for 32 but not for 0.
// Code 65535 passes for neither selector.
TEST(UiTables, CompactOptionCodesByColumn) {
  struct Case {
    uint32_t code;
    int selector;
    int expected;
  } cases[] = {{33, 32, 1}, {33, 64, 1}, {35, 32, 0}, {5, 32, 1}, {5, 0, 0}, {65535, 0, 0}, {65535, 32, 0}};
  for (const Case &c : cases)
    EXPECT_EQ(UisIsCompactOptionCode(c.code, c.selector), c.expected) << c.code << " / " << c.selector;
}

// Row kFinisherTrayRows is the end row, with item -1. Every row before it lies within 10049 to
// 10103 and is strictly greater than the row above. The table is therefore sorted and holds no
// duplicate.
TEST(UiTables, FinisherTrayTableCoversItsItemsInOrderAndEnds) {
  EXPECT_EQ(FinisherTrayTable[kFinisherTrayRows].item, -1);
  for (int i = 0; i < kFinisherTrayRows; ++i) {
    EXPECT_GE(FinisherTrayTable[i].item, 10049);
    EXPECT_LE(FinisherTrayTable[i].item, 10103);
    if (i > 0) {
      EXPECT_LT(FinisherTrayTable[i - 1].item, FinisherTrayTable[i].item);
    }
  }
}

// The table reports five rows through count. Keeping only kinds 0 and 3 leaves pages per sheet 1
// and 9, in table order.
TEST(UiTables, NupTableFilteredByKindThree) {
  int count = 0;
  const UisNupRow *rows = UisGetNupTable(&count);
  ASSERT_EQ(count, 5);
  std::vector<int> pages;
  for (int i = 0; i < count; ++i)
    if (rows[i].kind == 0 || rows[i].kind == 3) pages.push_back(rows[i].pagesPerSheet);
  EXPECT_EQ(pages, (std::vector<int>{1, 9}));
}

TEST(UiTables, SheetChangedPagesAndSwitches) {
  struct Case {
    uint32_t page;
    int expected;
  } cases[] = {{1020, 0}, {1025, 0}, {1011, 1}, {0, 1}};
  for (const Case &c : cases) {
    EXPECT_EQ(UisPageMarksSheetChanged(c.page), c.expected) << c.page;
    EXPECT_EQ(UisIsChangingDialog(c.page), c.expected) << c.page;
  }
  // Of refresh kinds 0 through 9, only kind 1 is enabled. The out-of-range -1 also gives 0.
  const int refresh[] = {0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(UisIsRefreshKindEnabled(i), refresh[i]) << i;
  EXPECT_EQ(UisIsRefreshKindEnabled(-1), 0);
  EXPECT_EQ(UisIsGlobalSwitchSet(), 0);
}

TEST(UiTables, FixedPrivatePartOnlyForTheOwnLayout) {
  // The buffer holds a 220-byte public part followed by a 1016-byte private part. The private part
  // is found only when dmSize is 220 and dmDriverExtra is exactly 1016. One byte less, another
  // size or no extra all give null.
  std::vector<uint8_t> bytes(220 + 1016);
  auto *devmode = reinterpret_cast<DEVMODEW *>(bytes.data());
  struct Case {
    WORD size, extra;
    bool found;
  } cases[] = {{220, 1016, true}, {220, 1015, false}, {156, 1016, false}, {220, 0, false}};
  for (const Case &c : cases) {
    devmode->dmSize = c.size;
    devmode->dmDriverExtra = c.extra;
    EXPECT_EQ(UisGetPrivateDevmodeFixed(devmode), c.found ? bytes.data() + 220 : nullptr) << c.size << "/" << c.extra;
  }
  EXPECT_EQ(UisGetPrivateDevmodeFixed(nullptr), nullptr);
  // A device mode without a private part reads no machine-type byte.
  devmode->dmSize = 220;
  devmode->dmDriverExtra = 0;
  // The private bytes are filled with 0xFF while dmDriverExtra is 0. Both readers still return 0,
  // which shows they go through the size check rather than reading byte 220 directly.
  std::memset(bytes.data() + 220, 0xFF, 1016);
  EXPECT_EQ(UisBufGetMachineTypeBits(devmode), 0u);
  EXPECT_EQ(UisBufGetNupPostKind(devmode), 0u);
}

TEST(ControlServices, DisplayRemapChainsAndTables) {
  struct Case {
    uint32_t option, expected;
  } cases[] = {{2284, 261}, {2672, 92}, {2132, 60405}, {2599, 2599}, {3228, 13652}};
  for (const Case &c : cases) EXPECT_EQ(UisRemapDisplayOption(c.option), c.expected) << c.option;

  ControlDescriptor control{};
  control.id = 2937;
  // Control 2937 with string 13137 gives picture 7447, or 7451 once state bit 2 marks it. Another
  // string or control 2938 gives 0.
  EXPECT_EQ(UisGetComboPictureId(&control, 13137), 7447);
  control.state = 1u << 2;  // marked
  EXPECT_EQ(UisGetComboPictureId(&control, 13137), 7451);
  EXPECT_EQ(UisGetComboPictureId(&control, 13141), 0);
  EXPECT_EQ(UisGetComboHintStringId(&control, 13140), 0);
  control.id = 2938;
  EXPECT_EQ(UisGetComboPictureId(&control, 13137), 0);

  struct Caption {
    uint16_t control, caption;
  } captions[] = {{2003, 13187}, {2002, kEmptyCaption}, {3115, kEmptyCaption}, {2803, 13196}, {1, 0}};
  for (const Caption &c : captions) EXPECT_EQ(UisFindButtonCaption(c.control), c.caption) << c.control;
}

// Calls made to ModuleAnswer, reset before each case so the count belongs to one dispatch.
int g_moduleCalls = 0;
// Answers message 0x111 with its first argument and anything else with 0. An answer of 7 therefore
// shows that the dispatch reached a module with that message.
intptr_t ModuleAnswer(SettingsContext *, PageDescriptor *, ControlDescriptor *, uint32_t message, uintptr_t first,
                      intptr_t, void *) {
  ++g_moduleCalls;
  return message == 0x111 ? static_cast<intptr_t>(first) : 0;
}

TEST(ControlServices, HookChainCommonHookThenModules) {
  auto work = std::make_unique<ContextWorkArea>();
  SettingsContext context{};
  context.work = work.get();
  // Record 0 has no control handler, and records 1 and 2 share ModuleAnswer. In the first case one
  // call answers 7, so record 0 is skipped and the search stops at record 1. In the second case
  // both handlers answer 0, giving two calls.
  FeatureModule records[3] = {};
  records[1].control = reinterpret_cast<void *>(&ModuleAnswer);
  records[2].control = reinterpret_cast<void *>(&ModuleAnswer);
  FeatureModuleVector modules{3, records};
  work->context.featureModules = &modules;
  ControlDescriptor control{};

  struct Case {
    bool commonClaims;
    uint32_t message;
    uintptr_t first;
    intptr_t answer;
    int moduleCalls;
  } cases[] = {
      {false, 0x111, 7, 7, 1},  // the first module with a handler answers
      {false, 0x110, 7, 0, 2},  // nobody claims: every handler asked
      {true, 0x111, 7, 1, 0},   // the common hook keeps the modules from seeing it
  };
  // Each case installs fresh hooks. A common hook returning 1 answers on its own, and no module is
  // called.
  for (const Case &c : cases) {
    UiHooks hooks{};
    if (c.commonClaims)
      hooks.commonControlHook = [](SettingsContext *, PageDescriptor *, ControlDescriptor *, uint32_t) {
        return intptr_t{1};
      };
    UiSetHooks(&hooks);
    g_moduleCalls = 0;
    EXPECT_EQ(UisDispatchControlEvent(&context, nullptr, &control, c.message, c.first, 0), c.answer);
    EXPECT_EQ(g_moduleCalls, c.moduleCalls);
  }
  UiSetHooks(nullptr);
  // With the hooks cleared, a null context answers 0, and UiExecuteCommand with a null context
  // gives 0.
  EXPECT_EQ(UisDispatchControlEvent(nullptr, nullptr, &control, 0x111, 0, 0), 0);
  EXPECT_EQ(UiExecuteCommand(nullptr, 5, 0), 0);
}

class UiForms : public melv::test::PrinterFixture {
 protected:
  // An administrator identity and a server handle opened with SERVER_ALL_ACCESS let add_form call
  // AddFormW. TearDown closes the handle only if it was opened.
  void SetUp() override {
    PrinterFixture::SetUp();
    use_platform_ini("[identity]\nadministrator = 1\n");
    PRINTER_DEFAULTSW all{nullptr, nullptr, SERVER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(nullptr, &server_, &all));
  }
  void TearDown() override {
    if (server_) ClosePrinter(server_);
    PrinterFixture::TearDown();
  }
  void add_form(const char16_t *name, LONG cx, LONG cy) {
    // A user form whose imageable area is the whole sheet. Sizes are in thousandths of a
    // millimetre, as FORM_INFO_1W takes them.
    FORM_INFO_1W info{FORM_USER, const_cast<LPWSTR>(name), {cx, cy}, {0, 0, cx, cy}};
    ASSERT_TRUE(AddFormW(server_, 1, reinterpret_cast<LPBYTE>(&info)));
  }
  // Starts from a zeroed DEVMODEW, so copying only the name's characters still leaves it
  // terminated.
  static DEVMODEW devmode(DWORD fields, short size, short width, short length, const char16_t *name) {
    DEVMODEW dm{};
    dm.dmSize = sizeof dm;
    dm.dmFields = fields;
    dm.dmPaperSize = size;
    dm.dmPaperWidth = width;
    dm.dmPaperLength = length;
    if (name) std::memcpy(dm.dmFormName, name, std::char_traits<char16_t>::length(name) * 2);
    return dm;
  }
  HANDLE server_ = nullptr;
};

TEST_F(UiForms, LookupBySizeIndexAndName) {
  add_form(u"Kestro Wide", 300000, 400000);
  uint32_t count = 0;
  FORM_INFO_1W *forms = UisEnumForms(printer_, &count);
  ASSERT_NE(forms, nullptr);
  // The user form is added last, so the count is its 1-based index, used as its paper-size number
  // below.
  const short wide = static_cast<short>(count);  // the user form comes last
  free(forms);

  // A width of 2100 tenths of a millimetre finds A4, and so does 2110. At 2111 it becomes a custom
  // size, so the match ends between those two. A form name alone does not match; the name must be
  // exact, in the same case, and sent with DM_FORMNAME. An index past the last form finds nothing.
  constexpr DWORD kSizes = DM_PAPERWIDTH | DM_PAPERLENGTH;
  struct Case {
    DEVMODEW dm;
    int answer;
    std::u16string name;
    short index;
  } cases[] = {
      {devmode(kSizes, 0, 2100, 2970, nullptr), kFormFound, u"A4", 9},
      {devmode(kSizes, 0, 2110, 2970, nullptr), kFormFound, u"A4", 9},
      {devmode(kSizes, 0, 2111, 2970, nullptr), kFormCustomSize, u"", 0},
      {devmode(DM_PAPERSIZE | DM_FORMNAME, 0, 0, 0, u"A4"), kFormNone, u"", 0},
      {devmode(DM_PAPERSIZE, static_cast<short>(wide + 1), 0, 0, nullptr), kFormNone, u"", 0},
      {devmode(DM_PAPERSIZE, 9, 0, 0, nullptr), kFormFound, u"A4", 9},
      {devmode(DM_FORMNAME, 0, 0, 0, u"Kestro Wide"), kFormFound, u"Kestro Wide", wide},
      {devmode(DM_FORMNAME, 0, 0, 0, u"kestro wide"), kFormNone, u"", 0},
  };
  for (Case &c : cases) {
    UisFormRecord out{};
    // A copy taken before the call proves that a miss leaves every byte of the device mode as it
    // was.
    const DEVMODEW before = c.dm;
    EXPECT_EQ(UisMatchDevmodeForm(printer_, &c.dm, &out), c.answer) << c.dm.dmPaperWidth;
    // In every case, found or not, the record's pName points at its own name buffer.
    EXPECT_EQ(out.info.pName, reinterpret_cast<LPWSTR>(out.name));
    if (c.answer == kFormFound) {
      EXPECT_EQ(std::u16string(out.name), c.name);
      EXPECT_EQ(std::u16string(c.dm.dmFormName), c.name);
      EXPECT_EQ(c.dm.dmPaperSize, c.index);
      // The form's width in thousandths of a millimetre divided by 100 gives the device mode's
      // tenths. For A4, 210000 becomes 2100.
      EXPECT_EQ(c.dm.dmPaperWidth, out.info.Size.cx / 100);
      EXPECT_TRUE(c.dm.dmFields & DM_FORMNAME);
    } else {
      EXPECT_EQ(std::memcmp(&before, &c.dm, sizeof before), 0) << "device mode left alone";
    }
    if (c.answer == kFormCustomSize) {
      // A custom record carries the asked size scaled up, so 2111 becomes 211100 and 2970 becomes
      // 297000, with the whole sheet imageable.
      EXPECT_EQ(out.info.Size.cx, 211100);
      EXPECT_EQ(out.info.ImageableArea.bottom, 297000);
    }
  }
}

TEST_F(UiForms, LongNameIsCutOnACharacterBoundary) {
  // 30 letters, then a pair of surrogates straddling the 31-character field.
  std::u16string name(30, u'x');
  name += u"\U0001F5A8tail";
  add_form(name.c_str(), 123000, 456000);
  DEVMODEW dm = devmode(DM_PAPERWIDTH | DM_PAPERLENGTH, 0, 1230, 4560, nullptr);
  // Filling the name field with 0xFF makes a missing terminator show up in the comparison below.
  std::memset(reinterpret_cast<uint8_t *>(&dm) + offsetof(DEVMODEW, dmFormName), 0xFF, sizeof dm.dmFormName);
  UisFormRecord out{};
  ASSERT_EQ(UisMatchDevmodeForm(printer_, &dm, &out), kFormFound);
  // Thirty letters plus a high surrogate would fill the field, but a lone half is never stored.
  // Only the 30 letters remain, while the record's own name keeps all of it.
  EXPECT_EQ(std::u16string(dm.dmFormName), std::u16string(30, u'x'));
  EXPECT_EQ(std::u16string(out.name), name);
}

TEST_F(UiForms, FormAgainstPaperChoices) {
  SettingsContext *context = UiOpenContext(printer_, 0, kModeUi, nullptr, nullptr);
  ASSERT_NE(context, nullptr);
  struct Case {
    DWORD flags;
    int printerForms;
    int expected;
  } cases[] = {{FORM_USER, 1, 1}, {FORM_PRINTER, 1, 1}, {FORM_BUILTIN | FORM_PRINTER, 1, 0}};
  // A user or printer form passes when printer forms are counted. A built-in form also marked as a
  // printer form does not.
  for (const Case &c : cases) {
    FORM_INFO_1W form{c.flags, nullptr, {1000000, 1000000}, {}};
    EXPECT_EQ(UisCheckFormAgainstNode(&form, nullptr, c.printerForms, context), c.expected) << c.flags;
  }
  // Built-in forms against the model's papers (largest: 2970 x 4200 and
  // 2794 x 4318 tenths of a millimetre).
  struct Builtin {
    LONG cx, cy;
    int expected;
  } builtins[] = {
      {210000, 297000, 1},   // an offered size
      {210001, 296999, 1},   // within one thousandth
      {100000, 100000, 1},   // smaller than some paper
      {297000, 420000, 1},   // exactly the largest one way
      {300000, 100000, 0},   // wider than every paper
      {290000, 430000, 0},   // each large paper too small one way
      {10000000, 10000000, 0},
  };
  // Built-in forms are measured against the model's papers. The worked sizes in the table mark
  // where a form starts to fail.
  for (const Builtin &b : builtins) {
    FORM_INFO_1W form{FORM_BUILTIN, nullptr, {b.cx, b.cy}, {}};
    EXPECT_EQ(UisCheckFormAgainstNode(&form, nullptr, 0, context), b.expected) << b.cx << " x " << b.cy;
  }
  // A4 is not found as a model form. The context is destroyed afterwards because the fixture does
  // not own it.
  EXPECT_EQ(UisFindModelForm(u"A4", context), nullptr);
  UiReleaseContextAs(context, kReleaseDestroy);
}

}  // namespace

namespace {

// The procedure put over both children. Only its address matters, to tell it apart from the class
// procedures.
LRESULT CALLBACK Subclassed(HWND window, UINT message, WPARAM w, LPARAM l) {
  return DefWindowProcW(window, message, w, l);
}
// The class procedure of the test child class. After a reset the child must carry this address
// again.
LRESULT CALLBACK ChildClassProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  return DefWindowProcW(window, message, w, l);
}

// Registers a minimal class and returns 0 on failure, which callers check with ASSERT.
ATOM Register(const char16_t *name, WNDPROC proc) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = proc;
  wc.lpszClassName = name;
  return RegisterClassExW(&wc);
}

TEST(ControlServices, SubclassingApplicationGivesChildrenTheirClassProcedures) {
  ASSERT_NE(Register(u"KestroCompatPage", DefWindowProcW), 0);
  ASSERT_NE(Register(u"KestroCompatChild", ChildClassProc), 0);
  // For each application class name, a top-level window of that class exists during the call. The
  // reset then returns 2, restores the button's procedure read before subclassing and gives the
  // child ChildClassProc again. With no such window the reset returns 0 and both subclasses stay.
  for (const char16_t *application : {u"CorelDRAW 8.0", u"CorelDRAW 9.0", static_cast<const char16_t *>(nullptr)}) {
    ASSERT_TRUE(!application || Register(application, DefWindowProcW) != 0);
    HWND top = application ? CreateWindowExW(0, application, u"", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr,
                                             nullptr, nullptr)
                           : nullptr;
    HWND page = CreateWindowExW(0, u"KestroCompatPage", u"", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                                nullptr, nullptr);
    ASSERT_NE(page, nullptr);
    HWND button = CreateWindowExW(0, u"BUTTON", u"b", WS_CHILD, 0, 0, 10, 10, page, nullptr, nullptr, nullptr);
    HWND child = CreateWindowExW(0, u"KestroCompatChild", u"", WS_CHILD, 0, 0, 10, 10, page, nullptr, nullptr, nullptr);
    ASSERT_TRUE(button && child);
    // Read before subclassing, because after SetWindowLongPtrW the button reports Subclassed.
    const LONG_PTR buttonProc = GetWindowLongPtrW(button, GWLP_WNDPROC);
    for (HWND w : {button, child}) SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Subclassed));

    const int reset = UisResetChildProcsForCorel(nullptr, page);
    if (application) {
      EXPECT_EQ(reset, 2);
      EXPECT_EQ(GetWindowLongPtrW(button, GWLP_WNDPROC), buttonProc);
      EXPECT_EQ(GetWindowLongPtrW(child, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(ChildClassProc));
    } else {
      EXPECT_EQ(reset, 0);
      for (HWND w : {button, child})
        EXPECT_EQ(GetWindowLongPtrW(w, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(Subclassed));
    }
    // Destroying the page takes its children with it. The application window and class are removed
    // too, so the next pass sees only its own window.
    DestroyWindow(page);
    if (top) {
      DestroyWindow(top);
      UnregisterClassW(application, nullptr);
    }
  }
  UnregisterClassW(u"KestroCompatChild", nullptr);
  UnregisterClassW(u"KestroCompatPage", nullptr);
}

}  // namespace

namespace {

class UiFonts : public melv::test::PrinterFixture {
 protected:
  void SetUp() override {
    PrinterFixture::SetUp();
    // Each test gets a UI-mode context with its font items freed, so it starts with no device,
    // option or table lists.
    context_ = UiOpenContext(printer_, 0, kModeUi, nullptr, nullptr);
    ASSERT_NE(context_, nullptr);
    PerFreeFontItems(context_);
  }
  void TearDown() override {
    if (context_) UiReleaseContextAs(context_, kReleaseDestroy);
    PrinterFixture::TearDown();
  }
  // Records of `chars` characters with each name at character `at`.
  void set_list(uint16_t pointer, uint16_t count, size_t chars, std::vector<std::pair<size_t, std::u16string>> names) {
    const size_t records = names.empty() ? 0 : 1 + names.back().first / chars;
    auto *block = static_cast<char16_t *>(CfgAlloc(std::max<size_t>(records, 1) * chars * 2));
    for (auto &[at, name] : names) std::memcpy(block + at, name.c_str(), (name.size() + 1) * 2);
    CfgSetBufferPointerItem(context_->buffer, pointer, block);
    CfgSetItemValue(context_, count, records);
  }
  SettingsContext *context_ = nullptr;
};

TEST_F(UiFonts, DeviceThenOptionFontsAndSubstitution) {
  // Two device records plus one option record make 3 fonts. Names are numbered on from the device
  // list into the option list, and each sits at character 2 of its 34-character record.
  set_list(item::kdmDeviceFont, item::kdmDeviceFontNum, 34, {{2, u"Courier"}, {34 + 2, u"Gothic"}});
  set_list(item::kdmOptionFont, item::kdmOptionFontNum, 34, {{2, u"Mincho"}});
  // Table records are 64 characters long, with the TrueType name at character 0 and the device
  // font at 32. The four names here make 1 + 96/64 = 2 records.
  set_list(item::kdmFontTable, item::kdmFontTableNum, 64,
           {{0, u"Arial"}, {32, u"Gothic"}, {64, u"Times New Roman"}, {96, u"Mincho"}});
  ASSERT_EQ(UisGetDeviceFontCount(context_), 3);
  struct Name {
    int n;
    std::u16string expected;
  } names[] = {{0, u"Courier"}, {1, u"Gothic"}, {2, u"Mincho"}, {3, u""}, {-1, u""}};
  for (const Name &c : names) EXPECT_EQ(std::u16string(UisGetDeviceFontName(context_, c.n)), c.expected) << c.n;
  struct Substitute {
    const char16_t *trueType;
    std::u16string expected;
  } substitutes[] = {{u"Arial", u"Gothic"}, {u"arial", u"Courier"}, {u"Times New Roman", u"Mincho"},
                     {u"Times", u"Courier"}, {nullptr, u"Courier"}};
  for (const Substitute &c : substitutes)
    EXPECT_EQ(std::u16string(UisGetSubstituteFont(context_, c.trueType)), c.expected);
}

TEST_F(UiFonts, NoListsGiveEmptyNames) {
  // With no lists the count is 0 and the name reads empty. The search, unlike UisGetSubstituteFont
  // above, also gives an empty name.
  EXPECT_EQ(UisGetDeviceFontCount(context_), 0);
  EXPECT_EQ(std::u16string(UisGetDeviceFontName(context_, 0)), u"");
  EXPECT_EQ(std::u16string(UisFindSubstituteFont(context_, u"Arial")), u"");
}

}  // namespace

namespace {

class UiControlStates : public UiFonts {
 protected:
  // The sort node and its choice whose exclusion asks for stapling.
  void find_sort_choice() {
    // Keeps the last sort choice whose option ID has a rule in the node's exclusion record. The
    // test stops if the node has no exclusion or no choice has such a rule.
    node_ = RulFindItemNode(item::kdmSortType, context_);
    ASSERT_NE(node_, nullptr);
    ASSERT_NE(node_->exclusive, nullptr);
    for (auto *c = static_cast<DescriptionChoice *>(RulGetNodeChoices(item::kdmSortType, context_, nullptr)); c;
         c = c->next)
      if (RulFindChoiceRule(node_->exclusive, static_cast<uint32_t>(c->optionId))) option_ = static_cast<uint16_t>(c->optionId);
    ASSERT_NE(option_, 0);
  }
  DescriptionNode *node_ = nullptr;
  uint16_t option_ = 0;
};

TEST_F(UiControlStates, EnabledTestFollowsTheRulesAndChangedItems) {
  find_sort_choice();
  ControlDescriptor control{};
  control.id = option_;
  control.node = node_;
  ItemDescriptor *staple = CfgFindDescriptor(context_, item::kdmFuncSelectStaple);
  ASSERT_NE(staple, nullptr);
  // Disabled follows the staple value. mayChange is 1 when the staple item was marked changed, or
  // when the shown state differs from disabled. For example, stapled 1 shown 0 gives 1, and
  // stapled 1 shown 1 without a mark gives 0.
  struct Case {
    uint64_t stapled;
    bool markChanged;
    uint16_t lastShown;
    int disabled, mayChange;
  } cases[] = {
      {0, false, 0, 0, 0},  // nothing moved
      {0, true, 0, 0, 1},   // the condition's item was written
      {1, false, 0, 1, 1},  // now excluded, shown enabled
      {1, false, 1, 1, 0},  // shown as it is
      {1, true, 1, 1, 1},
  };
  for (const Case &c : cases) {
    CfgSetItemValue(context_, item::kdmFuncSelectStaple, c.stapled);
    CfgClearChangeMarks(context_);
    if (c.markChanged) CfgMarkItemChanged(context_, staple);
    control.state = c.lastShown;
    EXPECT_EQ(UisIsChoiceDisabled(context_, node_, option_), c.disabled) << c.stapled;
    EXPECT_EQ(UisEnabledStateMayChange(context_, &control), c.mayChange) << c.stapled << c.markChanged << c.lastShown;
    EXPECT_EQ(UisShowConditionChanged(context_, &control), c.mayChange);
  }
  // Choice 2478 is disabled on this node, but with no node nothing is disabled.
  EXPECT_EQ(UisIsChoiceDisabled(context_, node_, 2478), 1);
  EXPECT_EQ(UisIsChoiceDisabled(context_, nullptr, 2478), 0);
}

TEST_F(UiControlStates, MarkedTestComparesWithTheStateShown) {
  find_sort_choice();
  CfgClearChangeMarks(context_);
  ControlDescriptor control{};
  control.id = option_;
  control.node = node_;
  // The computed state 0 equals the shown state 0, so nothing may change. With state bit 2 shown,
  // the two differ and a change is reported.
  EXPECT_EQ(UisGetMarkedState(context_, nullptr, &control), 0);
  EXPECT_EQ(UisMarkedStateMayChange(context_, nullptr, &control), 0);
  control.state = 1u << 2;
  EXPECT_EQ(UisMarkedStateMayChange(context_, nullptr, &control), 1);
  EXPECT_EQ(UisDisableConditionChanged(context_, nullptr, &control), 1);
  // Without a node, the marked test returns the shown bit as 1 and so never differs from it.
  control.node = nullptr;  // without a node the state shown stands
  EXPECT_EQ(UisGetMarkedState(context_, nullptr, &control), 1);
  EXPECT_EQ(UisMarkedStateMayChange(context_, nullptr, &control), 0);
}

}  // namespace

namespace {

class UiControlText : public melv::test::UiSettingsFixture {
 protected:
  void SetUp() override {
    UiSettingsFixture::SetUp();
    context_ = ctx_;
  }
  SettingsContext *context_ = nullptr;
};

TEST_F(UiControlText, StampKindsAndNumbers) {
  char16_t unknown[128];
  // String 96 is the text expected for kinds 7 and 0, which have no text of their own.
  CfgLoadString(context_, 96, unknown, 128, 1);
  struct Case {
    uint64_t kind;
    std::u16string expected;
  } cases[] = {{1, u"文字ｽﾀﾝﾌﾟ"}, {3, u"合成"}, {7, unknown}, {0, unknown}};
  for (const Case &c : cases) {
    CfgSetItemValue(context_, item::kdmWmKind, c.kind);
    char16_t text[64];
    UisFormatItemValueText(context_, item::kdmWmKind, text, 64);
    EXPECT_EQ(std::u16string(text), c.expected) << c.kind;
  }
  // A cut buffer stays ended.
  CfgSetItemValue(context_, item::kdmWmKind, 3);
  // With room for two characters, one character is written, the result is 1, and the last slot
  // holds the terminator.
  char16_t small[2] = {u'x', u'x'};
  EXPECT_EQ(UisFormatItemValueText(context_, item::kdmWmKind, small, 2), 1);
  EXPECT_EQ(small[1], 0);
}

// A number shows the unit its description gives it, and an on/off item
// its state's name: a summary line never reads as a bare number.
TEST_F(UiControlText, NumbersShowTheirUnitAndSwitchesTheirState) {
  // Each number item carries its unit with a space, except degrees, which follow the number
  // directly. The on/off item shows Off or On instead of 0 or 1.
  struct Case {
    uint16_t item;
    uint64_t value;
    std::u16string expected;
  } const cases[] = {
      {item::kdmScaleH, 100, u"100 %"},       {item::kdmScaleV, 250, u"250 %"},
      {item::wdmWmDensity, 50, u"50 %"},      {item::wdmWmFontPoint, 48, u"48 pt"},
      {item::wdmWmAngle, 45, u"45°"},         {item::wdmWmFontScale, 120, u"120 %"},
      {item::kdmPreviewPrint, 0, u"Off"},     {item::kdmPreviewPrint, 1, u"On"},
  };
  for (const Case &c : cases) {
    CfgSetItemValue(context_, c.item, c.value);
    char16_t text[64];
    UisFormatItemValueText(context_, c.item, text, 64);
    EXPECT_EQ(std::u16string(text), c.expected) << c.item << " = " << c.value;
  }
}

TEST_F(UiControlText, ListItemShowsItsValueString) {
  // The paper size shows its value's string, never the "not string-ID" text.
  char16_t text[128];
  // A positive length shows that text was written. The check then rejects the fallback text used
  // when a value has no string ID.
  EXPECT_GT(UisFormatItemValueText(context_, item::dmPaperSize, text, 128), 0);
  EXPECT_EQ(std::u16string(text).find(u"is not string-ID"), std::u16string::npos);
}

TEST_F(UiControlText, LockFollowsTheLockItem) {
  ControlDescriptor control{};
  // A control is locked only when its lock message is non-zero, its lock item is non-zero and that
  // item's value is non-zero. Clearing any one of the three unlocks it.
  struct Case {
    int16_t message, lockItem;
    uint64_t value;
    int locked;
  } cases[] = {
      {0, static_cast<int16_t>(item::kdmFuncSelectStaple), 1, 0},  // never locked without a message
      {100, static_cast<int16_t>(item::kdmFuncSelectStaple), 1, 1},
      {100, static_cast<int16_t>(item::kdmFuncSelectStaple), 0, 0},
      {100, 0, 1, 0},
  };
  for (const Case &c : cases) {
    control.lockMessage = c.message;
    control.lockItem = c.lockItem;
    CfgSetItemValue(context_, item::kdmFuncSelectStaple, c.value);
    EXPECT_EQ(UisIsControlLocked(context_, &control), c.locked) << c.message << "/" << c.lockItem << "/" << c.value;
  }
}

}  // namespace
