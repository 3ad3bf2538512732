// The toolbar UI component "TBUI64.dll" (plat/toolbar_ui.h): a page of its
// own for the printer-properties sheet, made for the request the driver
// gives; it checks its arguments, records its calls and refuses as its
// faults say.
#include <mutex>
#include <string>

#include "companion.hpp"
#include "live_set.hpp"
#include "plat/commctrl.h"
#include "plat/errors.h"
#include "plat/toolbar_ui.h"

namespace {

using melv::companion::faulted;
using melv::companion::record;

// Control ids in the "TOOLBAR_PAGE" template: the printer's name, the show-toolbar check box and
// the details line that page_proc fills.
constexpr int kPrinterText = 101, kShowToolbar = 102, kDetails = 103;

// One per handle from Create. After CreatePage, request.pPrinterName points into printer, so the
// copy outlives the caller's buffer. pages counts the pages made successfully.
struct Instance {
  ToolbarUiRequest request{};
  std::u16string printer;  // the request's name, kept with it
  int pages = 0;
};

melv::companion::LiveSet<Instance> &instances() {
  static melv::companion::LiveSet<Instance> live;
  return live;
}

// tables_out counts tables given by TBUIGetInterface and not yet disposed; the lock guards it.
std::mutex tables_lock;
int tables_out = 0;

// Keeps log lines ASCII: units below 0x80 pass as they are, and any other unit becomes '%'
// followed by its hex form.
std::string utf8(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) {
    if (c < 0x80) out.push_back(static_cast<char>(c));
    else out += "%" + melv::companion::hex(c);
  }
  return out;
}

// The answer of an entry that answers an error code (0 done).
LONG answer(const std::string &line, DWORD error) {
  // The code is recorded, set as the thread's last error and returned, so callers may read it
  // either way.
  record(line + " -> " + std::to_string(error));
  SetLastError(error);
  return static_cast<LONG>(error);
}

// A refusal by the fault rules, answered as an error code.
bool refused(const char *operation, const std::string &line, DWORD &error) {
  // The fault rules are asked first, with ERROR_GEN_FAILURE as the code to refuse with. A refusal
  // is recorded like any other answer.
  if (!melv::companion::call_fails(operation, ERROR_GEN_FAILURE, error)) return false;
  answer(line, error);
  return true;
}

INT_PTR CALLBACK page_proc(HWND dlg, UINT msg, WPARAM, LPARAM lp) {
  if (msg == WM_INITDIALOG) {
    const auto *psp = reinterpret_cast<const PROPSHEETPAGEW *>(lp);
    // The page's lParam is looked up in the live set rather than used directly. A handle destroyed
    // before the page opens leaves its controls unfilled, but the page still shows.
    const Instance *instance = instances().find(reinterpret_cast<HANDLE>(psp->lParam));
    if (instance != nullptr) {
      SetDlgItemTextW(dlg, kPrinterText, instance->printer.c_str());
      const std::u16string details = std::u16string(instance->request.dwColor ? u"Colour" : u"Monochrome") +
                                     (instance->request.dwPermitted ? u", settings may change" : u", settings locked");
      SetDlgItemTextW(dlg, kDetails, details.c_str());
      // The check box can be changed only when the request permits settings.
      EnableWindow(GetDlgItem(dlg, kShowToolbar), instance->request.dwPermitted ? TRUE : FALSE);
    }
    record("page shown");
    return TRUE;
  }
  if (msg == WM_NOTIFY && reinterpret_cast<const NMHDR *>(lp)->code == PSN_APPLY) {
    record(std::string("page applied, toolbar ") + (IsDlgButtonChecked(dlg, kShowToolbar) ? "on" : "off"));
    // A dialog procedure gives its notification result through DWLP_MSGRESULT; returning TRUE says
    // it was handled.
    SetWindowLongPtrW(dlg, DWLP_MSGRESULT, PSNRET_NOERROR);
    return TRUE;
  }
  return FALSE;
}

LONG WINAPI Create(HANDLE *phInstance) {
  DWORD error = 0;
  // Fault rules come before the argument checks, so a refusal applies even to bad arguments.
  if (refused("Create", "Create", error)) return static_cast<LONG>(error);
  if (phInstance == nullptr) return answer("Create", ERROR_INVALID_PARAMETER);
  auto *instance = new Instance;
  instances().add(instance);
  *phInstance = instance;
  return answer("Create", ERROR_SUCCESS);
}

LONG WINAPI Destroy(HANDLE hInstance) {
  DWORD error = 0;
  if (refused("Destroy", "Destroy", error)) return static_cast<LONG>(error);
  // take removes the handle, so a second Destroy of the same handle finds nothing and answers
  // ERROR_INVALID_PARAMETER.
  Instance *instance = instances().take(hInstance);
  if (instance == nullptr) return answer("Destroy", ERROR_INVALID_PARAMETER);
  delete instance;
  return answer("Destroy", ERROR_SUCCESS);
}

LONG WINAPI CreatePage(const ToolbarUiRequest *pRequest, HPROPSHEETPAGE *phPage, HANDLE hInstance) {
  std::string line = "CreatePage";
  // The request's fields are logged only when its size and name show it can be read as a whole.
  if (pRequest != nullptr && pRequest->cbSize == sizeof(ToolbarUiRequest) && pRequest->pPrinterName != nullptr) {
    line += " printer " + utf8(pRequest->pPrinterName) + " permitted " + std::to_string(pRequest->dwPermitted) +
            " colour " + std::to_string(pRequest->dwColor) + " authentication " +
            std::to_string(pRequest->dwAuthentication) + " model " + std::to_string(pRequest->wModel[0]) + "," +
            std::to_string(pRequest->wModel[1]) + "," + std::to_string(pRequest->wModel[2]) + " fixed " +
            std::to_string(pRequest->wSeventeen) + "," + std::to_string(pRequest->wOne);
  }
  DWORD error = 0;
  if (refused("CreatePage", line, error)) return static_cast<LONG>(error);
  // The page is cleared before validation, so every failure after the fault check leaves null.
  if (phPage != nullptr) *phPage = nullptr;
  Instance *instance = instances().find(hInstance);
  // Besides the size and the name, the two fixed fields must hold 17 and 1.
  if (instance == nullptr || phPage == nullptr || pRequest == nullptr || pRequest->cbSize != sizeof(ToolbarUiRequest) ||
      pRequest->pPrinterName == nullptr || pRequest->wSeventeen != 17 || pRequest->wOne != 1)
    return answer(line, ERROR_INVALID_PARAMETER);
  instance->request = *pRequest;
  instance->printer = pRequest->pPrinterName;
  instance->request.pPrinterName = instance->printer.c_str();
  PROPSHEETPAGEW page{};
  page.dwSize = sizeof page;
  page.hInstance = melv::companion::module();
  page.pszTemplate = u"TOOLBAR_PAGE";
  page.pfnDlgProc = page_proc;
  page.lParam = reinterpret_cast<LPARAM>(instance);
  *phPage = CreatePropertySheetPageW(&page);
  // The error CreatePropertySheetPageW set is passed on as the answer.
  if (*phPage == nullptr) return answer(line, GetLastError());
  ++instance->pages;
  return answer(line, ERROR_SUCCESS);
}

const ToolbarUiOps kOperations = {TBUI_INTERFACE, sizeof(ToolbarUiOps), Create, Destroy, CreatePage};

}  // namespace

MELV_COMPANION_DLLMAIN();

extern "C" {

PLATAPI LONG WINAPI TBUIGetInterface(DWORD dwInterface, ToolbarUiOps **ppOps) {
  const std::string line = "TBUIGetInterface " + std::to_string(dwInterface);
  DWORD error = 0;
  if (refused("TBUIGetInterface", line, error)) return static_cast<LONG>(error);
  if (const DWORD refusal = melv::companion::init_refusal(); refusal != 0) return answer(line, refusal);
  if (ppOps == nullptr || dwInterface != TBUI_INTERFACE) return answer(line, ERROR_INVALID_PARAMETER);
  {
    std::lock_guard<std::mutex> guard(tables_lock);
    ++tables_out;
  }
  *ppOps = const_cast<ToolbarUiOps *>(&kOperations);
  return answer(line, ERROR_SUCCESS);
}

PLATAPI void WINAPI TBUIDisposeInterface(ToolbarUiOps *pOps) {
  // When the fault rules refuse, the call returns without touching the count.
  if (faulted("TBUIDisposeInterface", "TBUIDisposeInterface")) return;
  std::lock_guard<std::mutex> guard(tables_lock);
  // Disposing a table that is not this one, or more often than tables were given (two gets, then a
  // third dispose), is refused, so the count never goes below zero.
  if (pOps != &kOperations || tables_out == 0) {
    answer("TBUIDisposeInterface", ERROR_INVALID_PARAMETER);
    return;
  }
  --tables_out;
  answer("TBUIDisposeInterface", ERROR_SUCCESS);
}

}  // extern "C"
