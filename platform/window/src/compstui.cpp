// CommonPropertySheetUIW: the property-sheet host of printer drivers, which
// drives the caller's function through its reasons and shows the pages it
// adds (plat/compstui.h).
#include "propsheet.hpp"
#include "plat/compstui.h"

namespace melvwin {

namespace {

// CPSFUNC_ADD_HPROPSHEETPAGE refuses pages beyond this count.
constexpr size_t kMaxPages = 100;
constexpr WORD kVersion = 0x0100;

// Lives on the stack of CommonPropertySheetUIW and is reached through its handle only while that
// handle is open.
struct Host {
  PROPSHEETUI_INFO *info = nullptr;
  PFNPROPSHEETUI function = nullptr;
  std::vector<HPROPSHEETPAGE> pages;
};

Host *host_of(HANDLE h) { return static_cast<Host *>(PlatHandleObject(h, PLAT_HANDLE_SHEET_HOST)); }

// The reason is stored in info before each call, so the caller's function reads it from there as
// well.
LONG call(Host &host, WORD reason, LPARAM lparam) {
  host.info->Reason = reason;
  return host.function(host.info, lparam);
}

// The functions the host offers the caller (pfnComPropSheet).
LONG_PTR CALLBACK host_function(HANDLE handle, UINT function, LPARAM lParam1, LPARAM lParam2) {
  Host *host = host_of(handle);
  if (host == nullptr) return 0;
  switch (function) {
    case CPSFUNC_ADD_HPROPSHEETPAGE: {
      const auto page = reinterpret_cast<HPROPSHEETPAGE>(lParam1);
      // Only handles that page_of recognises are kept. The page itself is returned as the success
      // value, and 0 on refusal.
      if (page_of(page) == nullptr || host->pages.size() >= kMaxPages) return 0;
      host->pages.push_back(page);
      return reinterpret_cast<LONG_PTR>(page);
    }
    case CPSFUNC_SET_RESULT: {
      SETRESULT_INFO result{sizeof(SETRESULT_INFO), 0, reinterpret_cast<HANDLE>(lParam1), static_cast<LRESULT>(lParam2)};
      // The reason is saved and restored, so the caller sees its outer reason again after the
      // nested SET_RESULT call.
      const WORD reason = host->info->Reason;
      call(*host, PROPSHEETUI_REASON_SET_RESULT, reinterpret_cast<LPARAM>(&result));
      host->info->Reason = reason;
      return 1;
    }
    default: return 0;
  }
}

// Shows the pages under the caller's header; the pages go to the sheet.
LONG show(Host &host, HWND owner, const PROPSHEETUI_INFO_HEADER &header, HICON icon) {
  PROPSHEETHEADERW sheet{};
  sheet.dwSize = sizeof sheet;
  sheet.dwFlags = ((header.Flags & PSUIHDRF_NOAPPLYNOW) ? PSH_NOAPPLYNOW : 0) |
                  ((header.Flags & PSUIHDRF_PROPTITLE) ? PSH_PROPTITLE : 0);
  if (icon != nullptr) {
    sheet.dwFlags |= PSH_USEHICON;
    sheet.hIcon = icon;
  } else if (header.IconID != 0) {
    sheet.dwFlags |= PSH_USEICONID;
    sheet.pszIcon = MAKEINTRESOURCEW(header.IconID);
  }
  sheet.hwndParent = owner;
  sheet.hInstance = header.hInst;
  sheet.pszCaption = header.pTitle;
  sheet.nPages = static_cast<UINT>(host.pages.size());
  sheet.phpage = host.pages.data();
  // Swapping empties host.pages, so drop_pages later does not destroy pages handed to
  // PropertySheetW. sheet.phpage still points at the same buffer, now held by handed until return.
  std::vector<HPROPSHEETPAGE> handed;
  handed.swap(host.pages);
  const INT_PTR result = PropertySheetW(&sheet);
  // A negative result maps to no page, a positive one to OK and zero to cancel.
  if (result < 0) return ERR_CPSUI_NO_PROPSHEETPAGE;
  return result > 0 ? CPSUI_OK : CPSUI_CANCEL;
}

}  // namespace

}  // namespace melvwin

using namespace melvwin;

extern "C" {

PLATAPI LONG WINAPI CommonPropertySheetUIW(HWND hWndOwner, PFNPROPSHEETUI pfnPropSheetUI, LPARAM lParam,
                                           LPDWORD pResult) {
  if (pfnPropSheetUI == nullptr) return ERR_CPSUI_INVALID_PDATA;
  Host host;
  // The handle lets host_function find the stack Host; every return after this point closes it.
  HANDLE handle = PlatHandleCreate(PLAT_HANDLE_SHEET_HOST, &host, nullptr);
  if (handle == nullptr) return ERR_CPSUI_ALLOCMEM_FAILED;
  PROPSHEETUI_INFO info{sizeof(PROPSHEETUI_INFO), kVersion, 0, PROPSHEETUI_REASON_INIT, handle, host_function,
                        lParam, 0, 0};
  host.info = &info;
  host.function = pfnPropSheetUI;
  const auto drop_pages = [&] {
    for (HPROPSHEETPAGE page : host.pages) DestroyPropertySheetPage(page);
    host.pages.clear();
  };
  // If INIT fails, pages added during it are destroyed and DESTROY is not called.
  if (call(host, PROPSHEETUI_REASON_INIT, lParam) <= 0) {
    drop_pages();
    PlatHandleClose(handle, PLAT_HANDLE_SHEET_HOST);
    return ERR_CPSUI_GETLASTERROR;
  }
  PROPSHEETUI_INFO_HEADER header{};
  header.cbSize = sizeof header;
  header.hWndParent = hWndOwner;
  LONG answer = ERR_CPSUI_GETLASTERROR;
  if (call(host, PROPSHEETUI_REASON_GET_INFO_HEADER, reinterpret_cast<LPARAM>(&header)) > 0) {
    // The icon comes from hIcon when the header flag says so, else from the header's icon id, else
    // from a 32 by 32 icon requested from the caller.
    HICON icon = (header.Flags & PSUIHDRF_USEHICON) ? header.hIcon : nullptr;
    if (icon == nullptr && header.IconID == 0) {
      PROPSHEETUI_GETICON_INFO get{sizeof(PROPSHEETUI_GETICON_INFO), 0, 32, 32, nullptr};
      if (call(host, PROPSHEETUI_REASON_GET_ICON, reinterpret_cast<LPARAM>(&get)) > 0) icon = get.hIcon;
    }
    // Without pages no sheet is shown and an error is returned.
    answer = host.pages.empty() ? ERR_CPSUI_NO_PROPSHEETPAGE : show(host, hWndOwner, header, icon);
  }
  drop_pages();
  // DESTROY once, whether the sheet was shown or not; lParam says whether
  // it ended with OK.
  call(host, PROPSHEETUI_REASON_DESTROY, answer == CPSUI_OK ? TRUE : FALSE);
  // The result is whatever the caller's function stored in info during its calls.
  if (pResult != nullptr) *pResult = static_cast<DWORD>(info.Result);
  PlatHandleClose(handle, PLAT_HANDLE_SHEET_HOST);
  return answer;
}

}  // extern "C"
