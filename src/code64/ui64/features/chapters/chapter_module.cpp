// Feature module 5 of melvui: the cover dialogs' tray choices and labels,
// the chapter dialog's commands and lists, and the events that keep the
// chapter table in step with the settings history and the dialogs' ends.
#include "ui64/features/chapters/chapter_module.hpp"

#include <algorithm>
#include <cstring>

#include "core/chapters.hpp"
#include "core/dialog_ids.hpp"
#include "core/feature_module_table.hpp"
#include "core/feature_modules.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/model_names.hpp"
#include "plat/controls.h"
#include "plat/dialog.h"
#include "ui64/context/ui_message_box.hpp"
#include "ui64/controls/shared_ops.hpp"
#include "ui64/features/chapters/chapter_dialog.hpp"
#include "ui64/features/chapters/chapter_list_view.hpp"
#include "ui64/features/options/cover_trays.hpp"
#include "ui64/refresh/page_refresh.hpp"
#include "ui64/resources/page_runtime.hpp"
#include "ui64/services/controls/control_text.hpp"

namespace item = melv::item;

namespace {

constexpr uint16_t kChapterTrayIsSource = 10074;
constexpr int16_t kSourceAutomatic = 7;  // dmDefaultSource: the printer picks the tray

bool IsCoverPage(uint16_t id) {
  return id == PageId::MVX_IDD_DIALOG_COVER || id == PageId::MVX_IDD_DIALOG_MARK || id == PageId::MVX_IDD_DIALOG_BACKCOVER || id == PageId::MVX_IDD_DIALOG_REVERSECOVER;
}

int16_t Signed16(SettingsContext *context, uint16_t id) {
  return static_cast<int16_t>(static_cast<uint16_t>(CfgGetItemValue(context, id)));
}

// The chapter box of the overview turned on while chapters exist: a
// chapter printed from the main paper source is worth a warning.
void WarnOfSourceTray(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control) {
  if (SendMessageW(control->window, BM_GETCHECK, 0, 0) != BST_CHECKED) return;
  if (UisGetControlItemOption(context, control) != 0) return;
  const auto rows = static_cast<uint16_t>(CfgGetItemValue(context, item::wdmChapterNum));
  const int16_t source = Signed16(context, item::dmDefaultSource);
  if (rows == 0 || source == kSourceAutomatic) return;
  const ChapterEntry *list = RulGetChapterList(context);
  const uint16_t capacity = list ? context->work->chapters.capacity : 0;
  for (uint16_t i = 0; i < rows && i < capacity; ++i) {
    if (list[i].tray != source) continue;
    UiMessageBoxOk(context, UiGetPageRuntime(page).window, kChapterTrayIsSource);
    return;
  }
}

intptr_t ChapterControl(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control, uint32_t message,
                        uintptr_t first, intptr_t second) {
  if (const intptr_t answer = PgHandleTrayCombo(context, page, control, message)) return answer;
  if (const intptr_t answer = PgHandleValueLabel(context, page, control, message)) return answer;
  switch (control->id) {
    case ControlId::MVX_IDC_CHAPTER_CHOICE_CHAPTER:
    case ControlId::MVX_IDC_CVRMARK_CHOICE_CHAPTERLIST:
      if (message == WM_INITDIALOG) return PgInitChapterList(context, page, control);
      if (message == WM_COMMAND && UiGetCommandNotifyCode(first) == LBN_SELCHANGE) {
        UiRefreshPage(context, page, 1);
        return 1;
      }
      return PgDrawChapterList(context, page, control, message, second);
    case ControlId::MVX_IDC_CHAPTER_EDIT_PAGE:
      if (message == WM_INITDIALOG && page->id == PageId::MVX_IDD_DIALOG_CHAPTER && control->item)
        CfgWriteItemText(context, control->item, u"");
      return 0;
    case ControlId::MVX_IDC_CVRMARK_CHOICE_CHAPTER:
      if (message == WM_COMMAND) WarnOfSourceTray(context, page, control);
      return 0;
    default: return 0;
  }
}

// Event 3 for the delete button: disabled while no used row is selected.
uint32_t DeleteButtonState(SettingsContext *context, uint64_t *arg) {
  auto *control = arg ? reinterpret_cast<ControlDescriptor *>(static_cast<uintptr_t>(arg[0])) : nullptr;
  if (!control || control->id != ControlId::MVX_IDC_CHAPTER_BUTTON_DELL) return 0;
  const int row = PgSelectedChapterRow(context);
  const ChapterEntry *list = RulGetChapterList(context);
  const bool used = row >= 0 && list && row < context->work->chapters.capacity && list[row].page != 0;
  if (!used) {
    control->state = static_cast<uint16_t>((control->state & ~kControlDisableMask) | (1u << 2));
    arg[2] = 1;
  }
  return 1;
}

// The table copy the history keeps: the private block holds its pointer.
// The list grows when wdmChapterMax does, so the copy's first entry holds
// how many entries follow it (in its page field), and a copy too small for
// the list is made anew.
ChapterEntry **SavedTable(void *privateBlock) { return static_cast<ChapterEntry **>(privateBlock); }

void KeepTable(SettingsContext *context, void *privateBlock) {
  ChapterEntry **saved = SavedTable(privateBlock);
  const ChapterEntry *list = RulGetChapterList(context);
  if (!saved || !list) return;
  const uint16_t entries = static_cast<uint16_t>(context->work->chapters.capacity + 1);
  if (*saved && (*saved)[0].page < entries) {
    CfgFree(*saved);
    *saved = nullptr;
  }
  if (!*saved) {
    *saved = static_cast<ChapterEntry *>(CfgAlloc((entries + 1u) * sizeof(ChapterEntry)));
    if (!*saved) return;
    (*saved)[0].page = entries;
  }
  std::memcpy(*saved + 1, list, entries * sizeof(ChapterEntry));
}

// The list as kept; entries the list has grown by since were empty then.
void RestoreTable(SettingsContext *context, void *privateBlock) {
  ChapterEntry **saved = SavedTable(privateBlock);
  ChapterEntry *list = RulGetChapterList(context);
  if (!saved || !*saved || !list) return;
  const size_t entries = context->work->chapters.capacity + 1u;
  const size_t kept = std::min<size_t>((*saved)[0].page, entries);
  std::memcpy(list, *saved + 1, kept * sizeof(ChapterEntry));
  std::memset(list + kept, 0, (entries - kept) * sizeof(ChapterEntry));
}

void FreeTable(void *privateBlock) {
  ChapterEntry **saved = SavedTable(privateBlock);
  if (!saved) return;
  CfgFree(*saved);
  *saved = nullptr;
}

// Event 25: the chapter dialog's OK recomputes the trays in use, its
// Cancel takes the row count back to before the last delete or clear.
void ChapterDialogEnded(SettingsContext *context, const uint64_t *arg) {
  const auto *page = arg ? reinterpret_cast<const PageDescriptor *>(static_cast<uintptr_t>(arg[0])) : nullptr;
  if (!page || page->id != PageId::MVX_IDD_DIALOG_CHAPTER) return;
  if (arg[2] == IDOK) PgAssignChapterTrayBits(context);
  else if (arg[2] == IDCANCEL) PgRestoreChapterRowCount(context);
}

}  // namespace

uint32_t PgChapterOnCommand(SettingsContext *context, uint16_t command, void *privateBlock) {
  switch (command) {
    case kCommandAddChapterPages: return PgAddChapterPages(context);
    case kCommandDeleteChapterRow: PgDeleteChapterEntry(context); return 1;
    case kCommandClearChapterRows: PgClearChapterEntries(context); return 1;
    default: return RulChapterOnCommand(context, command, privateBlock);
  }
}

intptr_t PgChapterOnControl(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                            uint32_t message, uintptr_t first, intptr_t second, void *) {
  if (!context || !context->work || !page || !control) return 0;
  if (message == WM_COMMAND && LOWORD(first) != control->id) return 0;
  if (IsCoverPage(page->id)) {
    if (const intptr_t answer = PgHandleTrayCombo(context, page, control, message)) return answer;
    return PgHandleValueLabel(context, page, control, message);
  }
  if (page->id == PageId::MVX_IDD_CVRMARK || page->id == PageId::MVX_IDD_DIALOG_CHAPTER)
    return ChapterControl(context, page, control, message, first, second);
  return 0;
}

uint32_t PgChapterOnEvent(SettingsContext *context, uint32_t event, void *argument, void *privateBlock) {
  auto *arg = static_cast<uint64_t *>(argument);
  switch (event) {
    case kEventCreate:
      if (ChapterEntry **saved = SavedTable(privateBlock)) *saved = nullptr;
      break;
    case kEventDestroy: FreeTable(privateBlock); break;
    case kEventControlState: return DeleteButtonState(context, arg);
    case kEventRevalidateSettings: RulRecheckChapterTrays(context); return 1;
    case kEventSubDialogEnded: ChapterDialogEnded(context, arg); return 0;
    case kEventHistoryPushed:
      KeepTable(context, privateBlock);
      PgKeepChapterRowCount(context);
      return 0;
    case kEventHistoryRestored: RestoreTable(context, privateBlock); return 0;
    default: break;
  }
  return RulChapterOnEvent(context, event, argument, privateBlock);
}
