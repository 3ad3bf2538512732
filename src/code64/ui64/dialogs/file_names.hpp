// What the file dialogs and the pages that name files agree on: the pattern
// of a page, whether a name's extension fits it, and whether a file is
// there to be read.
#pragma once

#include "core/settings_context.hpp"

// The pattern of a page's file dialog ("*.nst", "*.bmp", "*.npo", "*.*"),
// tested by kind, the colour-profile bit before the others; the two modal
// pages that hold a file name (stamp picture and overlay) take the pattern
// of the dialog they browse with. Null for a page without one.
const char16_t *UiGetFileDialogFilter(const PageDescriptor *page);
// 1 when the last four characters of a name are the page pattern's
// extension ('.' and three letters, each as written or in upper case); a
// pattern "*.*" takes every name, a page without a pattern none.
int UiMatchFileExtension(const PageDescriptor *page, const char16_t *lastFour);
// 1 when the path names a file that opens for reading; folders are no
// files. The wide path is used as it is, so names outside the ANSI code
// page are found too.
int UiFileExists(const char16_t *path);
