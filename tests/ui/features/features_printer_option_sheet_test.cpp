// The printer-option page as the first page of the built melvui's printer
// properties: an administrator declares units and changes a tray with the
// scripted user, confirms the sheet, and the printer's data holds the device
// items afterwards; Cancel leaves them alone.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/dialog_ids.hpp"
#include "fixture/ui_driver_fixture.hpp"
#include "plat/commctrl.h"
#include "plat/controls.h"
#include "plat/user_script.h"
#include "printer_data_values.hpp"
#include "printer_option_script.hpp"

namespace melv::test {
namespace {
namespace features_printer_option_sheet_test {

constexpr uint32_t kTray2 = 13624;

void PressSheet(int button) {
  SendMessageW(GetActiveWindow(), PSM_PRESSBUTTON, static_cast<WPARAM>(button), 0);
}

class PrinterOptionSheet : public UiDriverFixture {
 protected:
  // The first use's preset message answered, the steps run on the first
  // page, the sheet ended with the button.
  bool run(StepScript &script, int button) {
    button_ = button;
    script.steps.push_back([] { PressSheet(button_); });
    PlatUserAnswer(IDOK);
    PlatUserCall(RunNextScriptStep, &script);
    const bool answer = ui_.printerProperties(nullptr, printer_) != 0;
    EXPECT_EQ(PlatUserFailedSteps(), 0);
    EXPECT_EQ(script.next, script.steps.size());
    return answer;
  }
  static int button_;
};
int PrinterOptionSheet::button_ = 0;

TEST_F(PrinterOptionSheet, OkWritesTheDeclaredUnitsAndTheTrayToPrinterData) {
  StepScript script;
  script.steps = {
      [] { ClickOptionEntry(ControlId::MVX_IDC_OPTION_CHOICE_OPTION, 609); },   // memory 640 MB installed
      [] { ClickOptionEntry(ControlId::MVX_IDC_OPTION_CHOICE_OPTION, 144); },   // two paper feeders: tray 2 offered
      [] { ClickOptionEntry(ControlId::MVX_IDC_OPTION_CHOICE_SOURCE, kTray2); },  // tray 2 chosen
      [] {
        PlatUserChooseIndex(ControlId::MVX_IDC_OPTION_CHOICE_PAPERSIZE, 1);
        PlatUserClick(ControlId::MVX_IDC_OPTION_CHOICE_TRAYLOCK, 0);
        PlatUserCall(KeepPicture, const_cast<char *>("printer_option_sheet.png"));
      },
  };
  EXPECT_TRUE(run(script, PSBTN_OK));
  EXPECT_EQ(data_number(printer_, u"RAMType"), 254u);
  EXPECT_EQ(data_number(printer_, u"RAM"), 640u);  // megabytes, as the printer reports them
  EXPECT_EQ(data_number(printer_, u"1StepNum"), 2u);
  EXPECT_EQ(data_number(printer_, u"1Step"), 1u);
  EXPECT_EQ(data_number(printer_, u"Tray2Lock"), 1u);
  EXPECT_NE(data_number(printer_, u"Tray2Paper").value_or(0), 0u);
}

TEST_F(PrinterOptionSheet, CancelLeavesThePrinterDataAlone) {
  const char16_t *keys[] = {u"RAM", u"RAMType", u"Duplex"};
  std::vector<std::optional<uint32_t>> before;
  for (const char16_t *key : keys) before.push_back(data_number(printer_, key));
  StepScript script;
  script.steps = {[] { ClickOptionEntry(ControlId::MVX_IDC_OPTION_CHOICE_OPTION, 609); }, [] { ClickOptionEntry(ControlId::MVX_IDC_OPTION_CHOICE_OPTION, 146); }};
  EXPECT_FALSE(run(script, PSBTN_CANCEL));
  for (size_t i = 0; i < std::size(keys); ++i) EXPECT_EQ(data_number(printer_, keys[i]), before[i]) << i;
}

}  // namespace features_printer_option_sheet_test
}  // namespace
}  // namespace melv::test
