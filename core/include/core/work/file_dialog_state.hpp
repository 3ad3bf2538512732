// Work-area state of melvui's file dialogs: the settings-file action the
// dialog's buttons asked for, which the sub-dialog runner carries out once
// the dialog has ended, and the path the last dialog returned, which the
// presets module reads its chosen files from.
#pragma once

#include <cstdint>

// Characters of the returned path, its terminator included: several names
// ("folder name1 name2 ...") fit as the open dialog returns them.
inline constexpr int kFileDialogPathChars = 1025;

struct FileDialogState {
  uint16_t pendingAction;                   // 0, or the button id 5001 NEW, 5002 READ, 5003 DEL
  char16_t workPath[kFileDialogPathChars];  // the dialog's file buffer as it ended
};
