// Property-sheet pages: their own copies of the callers' records, their
// callbacks, titles and templates, and the page dialogs made from them.
#include <cstring>

#include "dialog_template.hpp"
#include "propsheet.hpp"
#include "plat/resource.h"
#include "plat/uxtheme.h"

namespace melvwin {

namespace {

void destroy_page(void *object) {
  auto *page = static_cast<SheetPage *>(object);
  PROPSHEETPAGEW *psp = page->record();
  if ((psp->dwFlags & PSP_USECALLBACK) && psp->pfnCallback != nullptr) psp->pfnCallback(nullptr, PSPCB_RELEASE, psp);
  if (IsWindow(page->dialog)) DestroyWindow(page->dialog);
  delete page;
}

// A string field of a page: a text, or a string resource of its module.
std::u16string resource_text(HINSTANCE instance, LPCWSTR text) {
  if (text == nullptr) return {};
  if (!IS_INTRESOURCE(text)) return text_of(text);
  WCHAR buffer[256] = {};
  const int n = LoadStringW(instance, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(text)), buffer, 256);
  return std::u16string(buffer, static_cast<size_t>(std::max(n, 0)));
}

}  // namespace

SheetPage *page_of(HPROPSHEETPAGE page) {
  return static_cast<SheetPage *>(PlatHandleObject(page, PLAT_HANDLE_PROPSHEETPAGE));
}

bool page_template(SheetPage &page, const BYTE **data, size_t *size) {
  const PROPSHEETPAGEW *psp = page.record();
  if (psp->dwFlags & PSP_DLGINDIRECT) {
    if (psp->pResource == nullptr) return false;
    *data = reinterpret_cast<const BYTE *>(psp->pResource);
    *size = 64 * 1024;  // a template in memory carries no size
    return true;
  }
  return dialog_resource(psp->hInstance, psp->pszTemplate, data, size);
}

bool describe_page(SheetPage &page, std::u16string &title, SIZE &size) {
  const BYTE *data = nullptr;
  size_t bytes = 0;
  DialogTemplate t;
  DWORD error = 0;
  if (!page_template(page, &data, &bytes) || !read_dialog_template(data, bytes, t, error)) return false;
  const PROPSHEETPAGEW *psp = page.record();
  title = (psp->dwFlags & PSP_USETITLE) ? resource_text(psp->hInstance, psp->pszTitle)
                                        : (t.title.is_ordinal ? u"" : t.title.text);
  size = template_client_size(t);
  return true;
}

HWND make_page_dialog(SheetPage &page, HWND sheet, const RECT &area) {
  if (IsWindow(page.dialog)) return page.dialog;
  PROPSHEETPAGEW *psp = page.record();
  if ((psp->dwFlags & PSP_USECALLBACK) && psp->pfnCallback != nullptr &&
      psp->pfnCallback(nullptr, PSPCB_CREATE, psp) == 0)
    return nullptr;
  const BYTE *data = nullptr;
  size_t size = 0;
  if (!page_template(page, &data, &size)) return nullptr;
  page.dialog = build_dialog(psp->hInstance, data, size, sheet, psp->pfnDlgProc, reinterpret_cast<LPARAM>(psp), true);
  if (page.dialog == nullptr) return nullptr;
  // Version 6 with styles on: the page shows the tab's pane behind it.
  if (themed(window_quiet(sheet))) EnableThemeDialogTexture(page.dialog, ETDT_ENABLETAB);
  // Over the tab control, which lies under every page.
  SetWindowPos(page.dialog, HWND_TOP, area.left, area.top, area.right - area.left, area.bottom - area.top,
               SWP_NOACTIVATE);
  return page.dialog;
}

}  // namespace melvwin

using namespace melvwin;

extern "C" {

PLATAPI HPROPSHEETPAGE WINAPI CreatePropertySheetPageW(LPCPROPSHEETPAGEW constPropSheetPagePointer) {
  const PROPSHEETPAGEW *in = constPropSheetPagePointer;
  if (in == nullptr || in->dwSize < PROPSHEETPAGEW_V1_SIZE || in->dwSize > 64 * 1024 || in->pfnDlgProc == nullptr ||
      ((in->dwFlags & PSP_DLGINDIRECT) && in->pResource == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!(in->dwFlags & PSP_DLGINDIRECT) && FindResourceW(in->hInstance, in->pszTemplate, RT_DIALOG) == nullptr)
    return nullptr;  // the finder's error: no template to make the page from
  auto *page = new (std::nothrow) SheetPage;
  if (page == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // The whole record the caller gave, also what it keeps after the fields
  // of its version; fields of later versions it lacks read as zero.
  page->bytes.assign(std::max<size_t>(in->dwSize, sizeof(PROPSHEETPAGEW)), 0);
  std::memcpy(page->bytes.data(), in, in->dwSize);
  HANDLE h = PlatHandleCreate(PLAT_HANDLE_PROPSHEETPAGE, page, destroy_page);
  if (h == nullptr) {
    delete page;
    return nullptr;
  }
  PROPSHEETPAGEW *psp = page->record();
  if ((psp->dwFlags & PSP_USECALLBACK) && psp->pfnCallback != nullptr) psp->pfnCallback(nullptr, PSPCB_ADDREF, psp);
  return static_cast<HPROPSHEETPAGE>(h);
}

PLATAPI BOOL WINAPI DestroyPropertySheetPage(HPROPSHEETPAGE hPSPage) {
  if (!PlatHandleClose(hPSPage, PLAT_HANDLE_PROPSHEETPAGE)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

}  // extern "C"
