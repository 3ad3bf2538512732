// Which pages are file dialogs: the page's kind bits name the common open
// or save dialog it runs as.
#pragma once

#include "core/dialog_types.hpp"

// 1 when the page is one of the file dialogs.
int UiIsFileDialogPage(const PageDescriptor *page);
