// CreateDCW and the printer's device contexts: the graphics driver opened
// through the driver host, its escapes and document calls, and the
// document events the printer's user-interface driver hears around them.
#include <vector>

#include "gdi.hpp"
#include "plat/spooler.h"

namespace melvwin {

namespace {

// Document events of the user-interface driver (its DrvDocumentEvent).
enum DocumentEvent {
  // These are the event codes handed to the UI driver's DrvDocumentEvent as its third argument.
  kCreateDcPre = 1,
  kCreateDcPost = 2,
  kStartDoc = 5,
  kStartPage = 6,
  kEndPage = 7,
  kEndDoc = 8,
  kAbortDoc = 9,
  kDeleteDc = 10,
  kStartDocPost = 13,
};

using PFN_DrvDocumentEvent = int(WINAPI *)(HANDLE, HDC, int, ULONG, PVOID, ULONG, PVOID);

// What a printer context keeps of its printer's user-interface driver.
struct UiDriver {
  // Opened by OpenPrinterW in load_ui_driver, and closed either by forget_ui_driver or by
  // CreateDCW when making the context fails.
  HANDLE printer = nullptr;
  // This is the module loaded from the driver's pConfigFile, and it is freed together with the
  // printer handle.
  HMODULE module = nullptr;
  PFN_DrvDocumentEvent event = nullptr;
};

// The lock is allocated once and never deleted, so no destructor runs for it at exit and it stays
// usable during static destruction.
std::mutex &drivers_lock() {
  static std::mutex *lock = new std::mutex;
  return *lock;
}

// Pairs each printer HDC with the UI driver loaded for it, guarded by drivers_lock; CreateDCW adds
// an entry only when the driver has a DrvDocumentEvent.
std::vector<std::pair<HDC, UiDriver>> &drivers() {
  static auto *list = new std::vector<std::pair<HDC, UiDriver>>;
  return *list;
}

// Loads the printer's configuration module when it has a DrvDocumentEvent;
// a printer without one simply hears no events.
UiDriver load_ui_driver(LPCWSTR printer_name) {
  UiDriver ui;
  if (!OpenPrinterW(printer_name, &ui.printer, nullptr)) return UiDriver{};
  DWORD needed = 0;
  // The first call passes no buffer and is there only to learn the needed size, so its failure is
  // expected.
  GetPrinterDriverW(ui.printer, nullptr, 2, nullptr, 0, &needed);
  std::vector<BYTE> info(needed);
  // A needed size of zero means even the size query failed, so no driver information is read.
  if (needed != 0 && GetPrinterDriverW(ui.printer, nullptr, 2, info.data(), needed, &needed)) {
    const auto *driver = reinterpret_cast<const DRIVER_INFO_2W *>(info.data());
    if (driver->pConfigFile != nullptr) ui.module = LoadLibraryW(driver->pConfigFile);
    if (ui.module != nullptr)
      ui.event = reinterpret_cast<PFN_DrvDocumentEvent>(GetProcAddress(ui.module, "DrvDocumentEvent"));
  }
  // Without an event entry point nothing is kept: the module is freed and the printer closed, so
  // the caller gets an all-null UiDriver.
  if (ui.event == nullptr) {
    if (ui.module != nullptr) FreeLibrary(ui.module);
    ClosePrinter(ui.printer);
    return UiDriver{};
  }
  return ui;
}

// The entry is copied under the lock and the driver is called outside it, so a callback that
// re-enters these functions does not block on the non-recursive mutex.
void notify(HDC hdc, int event, ULONG size, PVOID data) {
  UiDriver ui;
  {
    std::lock_guard<std::mutex> guard(drivers_lock());
    // There is no break, so if several entries match, the last one is used.
    for (const auto &entry : drivers())
      if (entry.first == hdc) ui = entry.second;
  }
  // The last error is saved and restored, so the driver's callback cannot replace the error code
  // the API caller reads after the call.
  const DWORD saved = GetLastError();
  if (ui.event != nullptr) ui.event(ui.printer, hdc, event, size, data, 0, nullptr);
  SetLastError(saved);
}

// Removes the context's entry under the lock, then frees its module and closes its printer outside
// it.
void forget_ui_driver(HDC hdc) {
  UiDriver ui;
  {
    std::lock_guard<std::mutex> guard(drivers_lock());
    auto &list = drivers();
    for (auto it = list.begin(); it != list.end(); ++it)
      if (it->first == hdc) {
        ui = it->second;
        list.erase(it);
        break;
      }
  }
  if (ui.module != nullptr) FreeLibrary(ui.module);
  if (ui.printer != nullptr) ClosePrinter(ui.printer);
}

// A handle that names no context fails with ERROR_INVALID_HANDLE, while a non-printer context, or
// one without a driver host, fails with ERROR_NOT_SUPPORTED.
DeviceContext *printer_dc(HDC hdc) {
  DeviceContext *dc = dc_of(hdc);
  if (dc == nullptr || dc->kind != DcKind::kPrinter || dc->host == nullptr) {
    SetLastError(dc == nullptr ? ERROR_INVALID_HANDLE : ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  return dc;
}

// The comparison ignores case through upper_text, so "display" also selects the screen.
bool is_display(LPCWSTR name) { return name != nullptr && upper_text(text_of(name)) == u"DISPLAY"; }

HDC make_printer_dc(LPCWSTR device, const DEVMODEW *mode) {
  DeviceContext *dc = new_dc(DcKind::kPrinter);
  if (dc == nullptr) return nullptr;
  dc->host = PlatHostOpenDriver(device, mode, 0);
  if (dc->host == nullptr) {
    // The host's error is captured before the delete and set again afterwards, so CreateDCW
    // reports the open failure itself.
    const DWORD error = GetLastError();
    delete dc;
    SetLastError(error);
    return nullptr;
  }
  return publish_dc(dc);
}

}  // namespace

}  // namespace melvwin

using namespace melvwin;

extern "C" {

// Either name being DISPLAY yields a screen context; otherwise the order is: load the UI driver,
// send CreateDcPre, make the context, register it, then send CreateDcPost.
PLATAPI HDC WINAPI CreateDCW(LPCWSTR pwszDriver, LPCWSTR pwszDevice, LPCWSTR, const void *pdm) {
  if (is_display(pwszDriver) || is_display(pwszDevice)) return make_display_dc();
  if (pwszDevice == nullptr || *pwszDevice == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  UiDriver ui = load_ui_driver(pwszDevice);
  // No HDC exists yet, so the driver is called directly instead of through notify.
  if (ui.event != nullptr) ui.event(ui.printer, nullptr, kCreateDcPre, 0, nullptr, 0, nullptr);
  HDC hdc = make_printer_dc(pwszDevice, static_cast<const DEVMODEW *>(pdm));
  // On failure the UI driver loaded above is released, and the error from make_printer_dc is kept.
  if (hdc == nullptr) {
    const DWORD error = GetLastError();
    if (ui.module != nullptr) FreeLibrary(ui.module);
    if (ui.printer != nullptr) ClosePrinter(ui.printer);
    SetLastError(error);
    return nullptr;
  }
  // The context is registered before CreateDcPost, so notify can find its driver.
  if (ui.event != nullptr) {
    std::lock_guard<std::mutex> guard(drivers_lock());
    drivers().emplace_back(hdc, ui);
  }
  notify(hdc, kCreateDcPost, 0, nullptr);
  return hdc;
}

// Returns 0 when the handle is not a usable printer context and -1 for bad sizes or buffers;
// negative sizes are rejected before the ULONG cast, which would turn -1 into 4294967295.
PLATAPI int WINAPI ExtEscape(HDC hdc, int iEscape, int cjInput, LPCSTR lpInData, int cjOutput, LPSTR lpOutData) {
  DeviceContext *dc = printer_dc(hdc);
  if (dc == nullptr) return 0;
  if (cjInput < 0 || cjOutput < 0 || (cjInput > 0 && lpInData == nullptr) || (cjOutput > 0 && lpOutData == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  return static_cast<int>(PlatHostEscape(dc->host, static_cast<ULONG>(iEscape), static_cast<ULONG>(cjInput),
                                         const_cast<char *>(lpInData), static_cast<ULONG>(cjOutput), lpOutData));
}

// A second StartDoc while a document is open fails; the job id from the host is returned on
// success.
PLATAPI int WINAPI StartDocW(HDC hdc, const DOCINFOW *lpdi) {
  DeviceContext *dc = printer_dc(hdc);
  if (dc == nullptr) return SP_ERROR;
  if (dc->document) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  // The event's data is the address of this local pointer, and its size is the size of a pointer,
  // not of a DOCINFOW.
  const DOCINFOW *info = lpdi;
  notify(hdc, kStartDoc, sizeof info, &info);
  // If the host refuses, no StartDocPost event is sent and the document flag stays false.
  if (!PlatHostStartDoc(dc->host, lpdi != nullptr ? lpdi->lpszDocName : nullptr)) return SP_ERROR;
  dc->document = true;
  notify(hdc, kStartDocPost, sizeof info, &info);
  return static_cast<int>(PlatHostJobId(dc->host));
}

// The document flag is not checked here, and the page flag is set only once the host accepts the
// page.
PLATAPI int WINAPI StartPage(HDC hdc) {
  DeviceContext *dc = printer_dc(hdc);
  if (dc == nullptr) return SP_ERROR;
  notify(hdc, kStartPage, 0, nullptr);
  if (!PlatHostStartPage(dc->host)) return SP_ERROR;
  dc->page = true;
  return 1;
}

PLATAPI int WINAPI EndPage(HDC hdc) {
  DeviceContext *dc = printer_dc(hdc);
  if (dc == nullptr) return SP_ERROR;
  notify(hdc, kEndPage, 0, nullptr);
  if (!PlatHostEndPage(dc->host)) return SP_ERROR;
  dc->page = false;
  return 1;
}

// Both flags are cleared only when the host ends the document; on failure they keep their values.
PLATAPI int WINAPI EndDoc(HDC hdc) {
  DeviceContext *dc = printer_dc(hdc);
  if (dc == nullptr) return SP_ERROR;
  notify(hdc, kEndDoc, 0, nullptr);
  if (!PlatHostEndDoc(dc->host)) return SP_ERROR;
  dc->document = dc->page = false;
  return 1;
}

// This follows the same order as EndDoc: the event first, then the host call, and the flags are
// cleared only on success.
PLATAPI int WINAPI AbortDoc(HDC hdc) {
  DeviceContext *dc = printer_dc(hdc);
  if (dc == nullptr) return SP_ERROR;
  notify(hdc, kAbortDoc, 0, nullptr);
  if (!PlatHostAbortDoc(dc->host)) return SP_ERROR;
  dc->document = dc->page = false;
  return 1;
}

}  // extern "C"

namespace melvwin {

// Called by DeleteDC for a printer's context before it goes.
void printer_dc_deleted(HDC hdc) {
  // DeleteDc is sent while the entry is still registered, because forget_ui_driver removes it and
  // notify could no longer reach the driver afterwards.
  notify(hdc, kDeleteDc, 0, nullptr);
  forget_ui_driver(hdc);
}

}  // namespace melvwin
