// The small feature modules: stamps (command 327) and font substitution
// (event 3), with the callbacks of the rows that claim nothing; the
// preset list is user_lists/preset_list.cpp's.
#include "core/dialog_ids.hpp"
#include "core/dialog_types.hpp"
#include "core/feature_module_table.hpp"
#include "core/ini_files.hpp"
#include "core/ini_paths.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/printer_strings.hpp"
#include "core/user_lists.hpp"
#include "core/wide_text.hpp"
#include "plat/format.h"

namespace item = melv::item;

namespace {

// Value of kdmCallSrc that marks a call from an application.
constexpr uint64_t kCallSourceApplication = 0;       // KDMCALLSRC_APPL

}  // namespace

// Fills the command and event slots of rows with no handler: each call returns 0.
uint32_t RulModuleClaimsNothing(SettingsContext *, uint16_t, void *) { return 0; }
uint32_t RulModuleAnswersNothing(SettingsContext *, uint32_t, void *, void *) { return 0; }

// 1 only for the copy-protect character and the authentication user name.
int RulIsMaskedTextItem(uint16_t id) {
  return id == item::kdmCopyProtectChar || id == item::wdmAuthenticationUserName ? 1 : 0;
}

// --- Module 2, stamps ---

uint32_t RulStampsOnCommand(SettingsContext *context, uint16_t command, void *) {
  if (command != kCommandStoreStamp) return 0;
  const uint32_t n = CfgGetItemOption(context, item::kdmWmID);
  const int count = CfgGetStampCount(context);
  // Saves only when the watermark function is on and the index lies within the stamp count. The
  // count is checked positive before the unsigned comparison.
  if (CfgGetItemValue(context, item::kdmFuncSelectWaterMark) && count > 0 && n < static_cast<uint32_t>(count))
    CfgSaveStamp(context, static_cast<int>(n));
  // The command is claimed even when nothing was saved.
  return 1;
}

// --- Module 7, font substitution ---

uint32_t RulFontSubstitutionOnEvent(SettingsContext *context, uint32_t event, void *argument, void *) {
  if (event != kEventControlState || !argument) return 0;
  // argument is three 64-bit slots: the control pointer, the page pointer, and a flag set to 1
  // when the state changes.
  auto *arg = static_cast<uint64_t *>(argument);
  auto *control = reinterpret_cast<ControlDescriptor *>(static_cast<uintptr_t>(arg[0]));
  if (!control || control->id != ControlId::MVX_IDC_TTF_CHOICE_DEVICEFONT) return 0;
  const auto *page = reinterpret_cast<const PageDescriptor *>(static_cast<uintptr_t>(arg[1]));
  if (CfgGetItemValue(context, item::kdmCallSrc) == kCallSourceApplication ||
      (page && page->id == PageId::MVX_IDD_DIALOG_USER_TTF)) {
    // The disable-mask bits are cleared and bit 2 is set.
    control->state = static_cast<uint16_t>((control->state & ~kControlDisableMask) | (1u << 2));
    arg[2] = 1;
  }
  // Any device-font control is claimed, even when its state is left unchanged.
  return 1;
}
