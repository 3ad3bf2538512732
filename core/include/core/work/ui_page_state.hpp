// Work-area state of melvui's page engine: which page does a sheet's apply
// work, the apply and initialisation spans, the last command a page saw,
// the usage-limitation page's change mark and the image of the default
// lock, the guard of the rule-named sub-dialog, the hint popup with the
// cursors and brushes the pages share, and the page refresh's flags. Whether the sheet or dialog in front
// was confirmed stays SheetState::applied, and the scratch text
// SheetState::scratchText.
#pragma once

#include <cstdint>

#include "plat/types.h"

struct DescriptionNode;

struct UiPageState {
  uint16_t firstPageId;       // first page initialised in the context; only it applies a sheet
  int32_t applyInProgress;    // 1 during PSN_APPLY
  int32_t dialogInitialising; // 1 from a page's WM_INITDIALOG until its layout step
  uint16_t lastCommandId;     // LOWORD(wParam) of the last WM_COMMAND any page saw
  int32_t limitationChanged;  // lock or limitation settings changed; the apply clears it
  uint8_t *lockDefaultImage;  // settings-buffer-sized; receives the settings under the default lock
  int32_t ruleDialogOpen;     // the rule-named sub-dialog is open
  const DescriptionNode *ruleDialogNode;
  // The hint popup: the window, its pending show timer (0 none), the
  // control window it belongs to and that control's id, and where within
  // the control it was anchored.
  HWND hintWindow;
  uintptr_t hintTimer;
  HWND hintTarget;
  uint16_t hintControlId;
  int32_t hintKey;
  // Loaded by the page initialisation: the hand cursors, the cursor the
  // hand replaced (null none), the button-face colour and the two brushes.
  HANDLE handCursor;
  HANDLE pressedCursor;
  HANDLE savedCursor;
  uint32_t faceColour;
  HANDLE faceBrush;
  HANDLE whiteBrush;
  // The page refresh: its re-entry guard; set by every option write of the
  // UI (the preset icon lists repaint after one); set while the first-use
  // preset refresh shows the printer-option dialog, whose Cancel is then
  // hidden.
  int32_t refreshInProgress;
  int32_t itemWrittenFlag;
  uint8_t optionCancelHidden;
  // The page initialisation's writable copies of the colour-balance and
  // preview item lists (name indexes turned into item ids); owned, freed
  // with the brushes.
  void *itemListCopies;
  // The driver version the version dialogs replace by the driver data
  // ini's stand-in while they are open; empty when nothing is replaced.
  char16_t savedDriverVersion[9];
};
