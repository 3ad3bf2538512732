// The file-dialog test of a page.
#include "ui64/refresh/file_dialog_kind.hpp"

int UiIsFileDialogPage(const PageDescriptor *page) { return page && (page->kind & kPageFileDialogs) != 0 ? 1 : 0; }
