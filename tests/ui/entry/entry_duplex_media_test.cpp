// Printing preferences as a person meets the duplex-media rule: on BASIC
// the media type Transparency, then the duplex check box. The rule's
// message asks; Cancel takes duplex back, OK puts plain paper in and moves
// the focus to the media choice. The sheet's OK writes the caller's device
// mode. A picture of BASIC is kept after each step.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/dialog_ids.hpp"
#include "fixture/ui_driver_fixture.hpp"
#include "plat/commctrl.h"
#include "plat/controls.h"
#include "plat/user_script.h"

namespace {

using melv::test::Bytes;
using melv::test::kUiDevmodeBytes;

constexpr int kBasicTab = 1;  // the sheet's second page
constexpr int16_t kPlainPaper = 1;

// What the scripted user saw of BASIC after a step.
struct Seen {
  std::string step;
  bool duplexChecked = false;
  std::u16string media;
  std::vector<std::u16string> offered;
  bool mediaFocused = false;
};

struct Script {
  std::vector<Seen> seen;
  std::string pictures;
};

HWND CurrentPage() {
  return reinterpret_cast<HWND>(SendMessageW(GetActiveWindow(), PSM_GETCURRENTPAGEHWND, 0, 0));
}

void ShowBasic(void *) { SendMessageW(GetActiveWindow(), PSM_SETCURSEL, kBasicTab, 0); }

std::u16string ComboText(HWND combo, LRESULT index) {
  char16_t text[256] = {};
  if (index >= 0) SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
  return text;
}

// Looks at BASIC and keeps its picture under the step's name.
void LookAtBasic(Script &script, const char *step) {
  HWND page = CurrentPage();
  HWND combo = GetDlgItem(page, ControlId::MVX_IDC_PRESET_CHOICE_MEDIATYPE);
  Seen seen;
  seen.step = step;
  seen.duplexChecked = SendMessageW(GetDlgItem(page, ControlId::MVX_IDC_EDIT_CHOICE_DUPLEX), BM_GETCHECK, 0, 0) == BST_CHECKED;
  seen.media = ComboText(combo, SendMessageW(combo, CB_GETCURSEL, 0, 0));
  const auto count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) seen.offered.push_back(ComboText(combo, i));
  seen.mediaFocused = GetFocus() == combo;
  script.seen.push_back(seen);
  const std::string png = script.pictures + "/duplex_media_" + std::to_string(script.seen.size()) + "_" + step + ".png";
  std::filesystem::remove(png);
  PlatWindowWritePicture(page, png.c_str());
}

template <const char *Step>
void Look(void *data) {
  LookAtBasic(*static_cast<Script *>(data), Step);
}
constexpr char kShown[] = "shown";
constexpr char kTransparency[] = "transparency";
constexpr char kCancelled[] = "duplex_cancelled";
constexpr char kAccepted[] = "duplex_accepted";

void PressOk(void *) { SendMessageW(GetActiveWindow(), PSM_PRESSBUTTON, PSBTN_OK, 0); }

int16_t Field(const Bytes &devmode, size_t at) { return static_cast<int16_t>(devmode[at] | devmode[at + 1] << 8); }

using EntryDuplexMedia = melv::test::UiDriverFixture;

TEST_F(EntryDuplexMedia, DuplexOnTransparencyAsksAndOkTurnsThePaperPlain) {
  Script script;
  script.pictures = MELV_UI_PICTURE_OUTPUT;
  std::filesystem::create_directories(script.pictures);
  PlatUserCall(ShowBasic, nullptr);
  PlatUserCall(Look<kShown>, &script);
  PlatUserChooseText(ControlId::MVX_IDC_PRESET_CHOICE_MEDIATYPE, u"Transparency");
  PlatUserCall(Look<kTransparency>, &script);
  PlatUserClick(ControlId::MVX_IDC_EDIT_CHOICE_DUPLEX, 0);
  PlatUserAnswer(IDCANCEL);
  PlatUserCall(Look<kCancelled>, &script);
  PlatUserClick(ControlId::MVX_IDC_EDIT_CHOICE_DUPLEX, 0);
  PlatUserAnswer(IDOK);
  PlatUserCall(Look<kAccepted>, &script);
  PlatUserCall(PressOk, nullptr);
  const Bytes input = printer_devmode();
  Bytes output(kUiDevmodeBytes, 0);
  EXPECT_EQ(document_properties(&output, &input, DM_IN_BUFFER | DM_PROMPT | DM_OUT_BUFFER), IDOK);
  EXPECT_EQ(PlatUserFailedSteps(), 0);
  EXPECT_EQ(PlatUserPendingSteps(), 0);

  ASSERT_EQ(script.seen.size(), 4u);
  const Seen &shown = script.seen[0], &transparency = script.seen[1];
  const Seen &cancelled = script.seen[2], &accepted = script.seen[3];
  EXPECT_FALSE(shown.duplexChecked);
  EXPECT_EQ(transparency.media, u"Transparency");
  // Cancel: duplex off again, the media kept.
  EXPECT_FALSE(cancelled.duplexChecked);
  EXPECT_EQ(cancelled.media, u"Transparency");
  // OK: duplex on, plain paper, the focus on the media choice, which no
  // longer offers the media that cannot take two sides.
  EXPECT_TRUE(accepted.duplexChecked);
  EXPECT_EQ(accepted.media, u"Plain paper");
  EXPECT_TRUE(accepted.mediaFocused);
  for (const char16_t *refused : {u"Transparency", u"Labels"}) {
    EXPECT_NE(std::find(shown.offered.begin(), shown.offered.end(), refused), shown.offered.end());
    EXPECT_EQ(std::find(accepted.offered.begin(), accepted.offered.end(), refused), accepted.offered.end());
  }

  // The same message both times: the printer's name as caption, the
  // warning icon, OK and Cancel.
  ASSERT_EQ(PlatUserMessageBoxCount(), 2);
  for (LONG n = 0; n < 2; ++n) {
    PlatMessageBoxRecord box{};
    ASSERT_TRUE(PlatUserMessageBox(n, &box));
    EXPECT_EQ(std::u16string(box.caption), u"Kestro A");
    EXPECT_EQ(std::u16string(box.text), u"Two-sided printing is not possible with this media type.");
    EXPECT_EQ(box.type & MB_ICONMASK, static_cast<UINT>(MB_ICONWARNING));
    EXPECT_EQ(box.type & MB_TYPEMASK, static_cast<UINT>(MB_OKCANCEL));
    EXPECT_EQ(box.answer, n == 0 ? IDCANCEL : IDOK);
  }

  EXPECT_NE(Field(output, offsetof(DEVMODEW, dmDuplex)), DMDUP_SIMPLEX);
  EXPECT_EQ(Field(output, offsetof(DEVMODEW, dmMediaType)), kPlainPaper);
}

}  // namespace
