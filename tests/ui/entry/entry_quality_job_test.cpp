// The print quality as a person sets it: the printing preferences of the
// built melvui shown by the host, the scripted user choosing 1200 dpi in
// the user quality dialog of the Print Quality page, then a job printed
// with the device mode the sheet handed out.
#include <gtest/gtest.h>

#include <string>

#include "core/dialog_ids.hpp"
#include "fixture/ui_driver_fixture.hpp"
#include "plat/commctrl.h"
#include "plat/user_script.h"

namespace {
namespace entry_quality_job_test {

using melv::test::Bytes;
using melv::test::kUiDevmodeBytes;

constexpr int kPrintQualityTab = 5;        // PRESET, BASIC, EDIT, FINISH, OTHERS, PRINTQUALITY, ...

void ShowPrintQualityPage(void *) { SendMessageW(GetActiveWindow(), PSM_SETCURSEL, kPrintQualityTab, 0); }
void PressSheetOk(void *) { SendMessageW(GetActiveWindow(), PSM_PRESSBUTTON, PSBTN_OK, 0); }

// The resolution line of the job's header ("" without one).
std::string ResolutionLine(const std::string &job) {
  const std::string start = "@PJL SET RESOLUTION = ";
  const size_t at = job.find(start);
  if (at == std::string::npos) return "";
  return job.substr(at + start.size(), job.find("\r\n", at) - at - start.size());
}

class EntryQualityJob : public melv::test::UiDriverFixture {};

TEST_F(EntryQualityJob, ResolutionChosenInTheUserQualityDialogReachesThePrintedJob) {
  EXPECT_EQ(ResolutionLine(print_job()), "600 ");  // the model's default
  const Bytes input = printer_devmode();
  Bytes output(kUiDevmodeBytes, 0);
  PlatUserCall(ShowPrintQualityPage, nullptr);
  PlatUserClick(ControlId::MVX_IDC_PRINTQUALITY_BUTTON_USER, 0);
  PlatUserChooseText(ControlId::MVX_IDC_USER_QUALITY_CHOICE_RESOLUTION, u"1200 dpi");
  PlatUserClick(IDOK, 0);
  PlatUserCall(PressSheetOk, nullptr);
  EXPECT_EQ(document_properties(&output, &input, DM_IN_BUFFER | DM_PROMPT | DM_OUT_BUFFER), IDOK);
  EXPECT_EQ(PlatUserFailedSteps(), 0);
  EXPECT_EQ(PlatUserMessageBoxCount(), 0);
  EXPECT_EQ(ResolutionLine(print_job(&output)), "1200 ");
}

}  // namespace entry_quality_job_test
}  // namespace
