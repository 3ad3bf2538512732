// The printer-option page as the first page of the built melvui's printer
// properties: an administrator declares units and changes a tray with the
// scripted user, confirms the sheet, and the printer's data holds the device
// items afterwards; Cancel leaves them alone.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fixture/ui_driver_fixture.hpp"
#include "plat/commctrl.h"
#include "plat/controls.h"
#include "plat/user_script.h"
#include "printer_data_values.hpp"

namespace melv::test {
namespace {

constexpr int kOptionList = 2164, kTrayList = 2166, kTrayPaperCombo = 2168, kTrayLockCheck = 2551;
constexpr uint32_t kTray2 = 13624;

// A control of the sheet's current page.
HWND PageControl(int id) {
  HWND sheet = GetActiveWindow();
  HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
  return GetDlgItem(page, id);
}

// Where a person points to reach the entry or row carrying an option id,
// scrolled into view.
std::optional<POINT> EntryPoint(int id, uint32_t option) {
  HWND control = PageControl(id);
  RECT rect{};
  if (id == kTrayList) {
    LVFINDINFOW find{};
    find.flags = LVFI_PARAM;
    find.lParam = static_cast<LPARAM>(option);
    const auto row = static_cast<int>(SendMessageW(control, LVM_FINDITEMW, static_cast<WPARAM>(-1),
                                                   reinterpret_cast<LPARAM>(&find)));
    if (row < 0) return std::nullopt;
    SendMessageW(control, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
    rect.left = LVIR_BOUNDS;
    SendMessageW(control, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&rect));
  } else {
    LRESULT i = 0;
    const LRESULT count = SendMessageW(control, LB_GETCOUNT, 0, 0);
    while (i < count && static_cast<uint32_t>(SendMessageW(control, LB_GETITEMDATA, static_cast<WPARAM>(i), 0)) != option)
      ++i;
    if (i == count) return std::nullopt;
    SendMessageW(control, LB_SETTOPINDEX, static_cast<WPARAM>(i), 0);
    SendMessageW(control, LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&rect));
  }
  return POINT{rect.left + 8, (rect.top + rect.bottom) / 2};
}

// The steps, each queued once the one before has run (an entry's place is
// known only once the sheet shows it).
struct Script {
  std::vector<std::function<void()>> steps;
  size_t next = 0;
};

void RunNextStep(void *data) {
  auto *script = static_cast<Script *>(data);
  if (script->next >= script->steps.size()) return;
  script->steps[script->next++]();
  PlatUserCall(RunNextStep, script);
}

void Click(int id, uint32_t option) {
  const std::optional<POINT> point = EntryPoint(id, option);
  ASSERT_TRUE(point.has_value()) << "no entry " << option;
  PlatUserClickAt(id, point->x, point->y, 0);
}

void PressSheet(int button) {
  SendMessageW(GetActiveWindow(), PSM_PRESSBUTTON, static_cast<WPARAM>(button), 0);
}

// A device item's value: stored in the item's own width (1, 2 or 4 bytes).
std::optional<uint32_t> DataNumber(HANDLE printer, const char16_t *name) {
  const std::optional<std::string> bytes = data_value(printer, name);
  if (!bytes || bytes->empty() || bytes->size() > 4) return std::nullopt;
  uint32_t number = 0;
  std::memcpy(&number, bytes->data(), bytes->size());
  return number;
}

class PrinterOptionSheet : public UiDriverFixture {
 protected:
  // The first use's preset message answered, the steps run on the first
  // page, the sheet ended with the button.
  bool run(Script &script, int button) {
    button_ = button;
    script.steps.push_back([] { PressSheet(button_); });
    PlatUserAnswer(IDOK);
    PlatUserCall(RunNextStep, &script);
    const bool answer = ui_.printerProperties(nullptr, printer_) != 0;
    EXPECT_EQ(PlatUserFailedSteps(), 0);
    EXPECT_EQ(script.next, script.steps.size());
    return answer;
  }
  static int button_;
};
int PrinterOptionSheet::button_ = 0;

TEST_F(PrinterOptionSheet, OkWritesTheDeclaredUnitsAndTheTrayToPrinterData) {
  Script script;
  script.steps = {
      [] { Click(kOptionList, 609); },   // memory 640 MB installed
      [] { Click(kOptionList, 144); },   // two paper feeders: tray 2 offered
      [] { Click(kTrayList, kTray2); },  // tray 2 chosen
      [] {
        PlatUserChooseIndex(kTrayPaperCombo, 1);
        PlatUserClick(kTrayLockCheck, 0);
      },
  };
  EXPECT_TRUE(run(script, PSBTN_OK));
  EXPECT_EQ(DataNumber(printer_, u"RAMType"), 254u);
  EXPECT_EQ(DataNumber(printer_, u"RAM"), 609u);
  EXPECT_EQ(DataNumber(printer_, u"1StepNum"), 2u);
  EXPECT_EQ(DataNumber(printer_, u"1Step"), 1u);
  EXPECT_EQ(DataNumber(printer_, u"Tray2Lock"), 1u);
  EXPECT_NE(DataNumber(printer_, u"Tray2Paper").value_or(0), 0u);
}

TEST_F(PrinterOptionSheet, CancelLeavesThePrinterDataAlone) {
  const char16_t *keys[] = {u"RAM", u"RAMType", u"Duplex"};
  std::vector<std::optional<uint32_t>> before;
  for (const char16_t *key : keys) before.push_back(DataNumber(printer_, key));
  Script script;
  script.steps = {[] { Click(kOptionList, 609); }, [] { Click(kOptionList, 146); }};
  EXPECT_FALSE(run(script, PSBTN_CANCEL));
  for (size_t i = 0; i < std::size(keys); ++i) EXPECT_EQ(DataNumber(printer_, keys[i]), before[i]) << i;
}

}  // namespace
}  // namespace melv::test
