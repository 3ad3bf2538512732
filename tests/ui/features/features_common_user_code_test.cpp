// The user-code entry confirmed in its own dialog: the input dialog closes
// only when the confirmation is not answered No.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/dialog_ids.hpp"
#include "core/feature_module_table.hpp"
#include "feature_dialog_fixture.hpp"
#include "feature_module_helpers.hpp"
#include "ui64/features/common/common_module.hpp"

namespace melv::test {
namespace {

// The caption of the dialog in front when the step runs.
void ReadCaption(void *data) {
  char16_t caption[64] = {};
  GetWindowTextW(GetActiveWindow(), caption, 64);
  static_cast<std::vector<std::u16string> *>(data)->emplace_back(caption);
}

class CommonUserCodeTest : public FeatureDialogFixture {
 protected:
  void SetUp() override {
    FeatureDialogFixture::SetUp();
    ASSERT_TRUE(UseUiModule(ctx_, RulCommonPagesOnEvent, PgCommonOnCommand, PgCommonOnControl, PgCommonOnEvent));
  }
};

TEST_F(CommonUserCodeTest, TheInputDialogStaysOpenWhenTheCodeIsNotConfirmed) {
  struct Case {
    const char *name;
    std::vector<int> answers;  // the confirmation's buttons, in order; Cancel ends the input after the last
    int ending;
    size_t confirmations;
  };
  const std::vector<Case> cases = {
      {"confirmed", {IDYES}, IDOK, 1},
      {"not confirmed, then confirmed", {IDNO, IDYES}, IDOK, 2},
      {"not confirmed, then the input cancelled", {IDNO}, IDCANCEL, 1},
  };
  for (const Case &c : cases) {
    std::vector<std::u16string> captions;
    PlatUserReset();
    for (const int answer : c.answers) {
      PlatUserClick(IDOK, 0);
      PlatUserCall(ReadCaption, &captions);
      if (answer == IDNO) PlatUserCall(KeepDialogPicture, const_cast<char *>("common_user_code_confirmation.png"));
      PlatUserClick(answer, 0);
    }
    if (c.ending == IDCANCEL) PlatUserClick(IDCANCEL, 0);
    EXPECT_EQ(run(PageId::MVX_IDD_DIALOG_USERCODE_INPUT), c.ending) << c.name;
    EXPECT_EQ(PlatUserFailedSteps(), 0) << c.name;
    EXPECT_EQ(PlatUserPendingSteps(), 0) << c.name;
    EXPECT_EQ(captions, std::vector<std::u16string>(c.confirmations, string(31028))) << c.name;
  }
}

}  // namespace
}  // namespace melv::test
