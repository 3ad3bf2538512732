// What the conversion, upgrade and printer-event bodies share: a printer
// opened here with its two records (freed and closed on every path), the
// process-wide set-up bracket, and the set-up services these steps name
// that the set-up files do not already give.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"
#include "plat/spooler.h"

// A printer opened by one of the bodies, closed with its records when the
// object goes.
class UiOpenedPrinter {
 public:
  UiOpenedPrinter(const char16_t *printerName, const DWORD *rights);
  ~UiOpenedPrinter();
  UiOpenedPrinter(const UiOpenedPrinter &) = delete;
  UiOpenedPrinter &operator=(const UiOpenedPrinter &) = delete;

  // The handle replaced by one opened with other rights → false (the old
  // one kept) when those are refused.
  bool reopen(const char16_t *printerName, const DWORD *rights);
  // PRINTER_INFO_2 and DRIVER_INFO_3 fetched (again) → false without the
  // first.
  bool fetch_records();

  HANDLE handle() const { return printer_; }
  const PRINTER_INFO_2W *printer_info() const { return printerInfo_; }
  const DRIVER_INFO_3W *driver_info() const { return driverInfo_; }

 private:
  void free_records();
  HANDLE printer_ = nullptr;
  PRINTER_INFO_2W *printerInfo_ = nullptr;
  DRIVER_INFO_3W *driverInfo_ = nullptr;
};

// setupInProgress set for a scope and cleared at its end (and wherever a
// step clears it sooner).
class UiSetupInProgress {
 public:
  UiSetupInProgress();
  ~UiSetupInProgress();
  UiSetupInProgress(const UiSetupInProgress &) = delete;
  UiSetupInProgress &operator=(const UiSetupInProgress &) = delete;
};

// A context released (kind 0) when the object goes, unless taken sooner.
class UiHeldContext {
 public:
  explicit UiHeldContext(SettingsContext *context = nullptr) : context_(context) {}
  ~UiHeldContext() { release(); }
  UiHeldContext(const UiHeldContext &) = delete;
  UiHeldContext &operator=(const UiHeldContext &) = delete;
  void release();
  void reset(SettingsContext *context) {
    release();
    context_ = context;
  }
  SettingsContext *get() const { return context_; }

 private:
  SettingsContext *context_ = nullptr;
};

// The add-connection steps after the printer is opened, in their order,
// each → nonzero on success. A table rather than direct calls so that a
// test can fail one step and see which later ones ran; the bodies only
// read it.
struct UiAddConnectionSteps {
  int (*setUp)(HANDLE printer, const PRINTER_INFO_2W *info, const DRIVER_INFO_3W *driver);
  int (*stamp)(HANDLE printer, const PRINTER_INFO_2W *info, const DRIVER_INFO_3W *driver);
  int (*deploy)(HANDLE printer, const PRINTER_INFO_2W *info, const DRIVER_INFO_3W *driver);
  int (*install)(HANDLE printer, const PRINTER_INFO_2W *info, const DRIVER_INFO_3W *driver);
  int (*copy)(HANDLE printer, const PRINTER_INFO_2W *info, const DRIVER_INFO_3W *driver);
};
// The steps the add-connection event runs (the real ones unless replaced).
UiAddConnectionSteps &UiAddConnectionStepTable();
// The real steps.
const UiAddConnectionSteps &UiRealAddConnectionSteps();

// 1 when the printer's name holds "\Client".
int UiNameHasClientPart(const char16_t *printerName);
// The stamp target of a driver default after its set-up: the first
// install time is left out for a name holding "\Client" and for a
// server of type 17.
int UiDriverDefaultStampMode(const char16_t *printerName, uint8_t serverType);

// 1 when the driver data ini's section for the printer presets a value (as
// the batch-install ini's sections do).
int UisDriverIniHasBatchPresets(const char16_t *printerName, SettingsContext *context);
// 1 when the batch-install ini of the system folder presets a value for
// the printer.
int UisSystemIniHasBatchPresets(HANDLE printer, const PRINTER_INFO_2W *info);
// The driver data ini's values (settings version, printer information,
// custom sizes) into the context's per-printer ini, under the named mutex
// → 1, 0 when the transfer could not run.
int UisApplyDriverIniDefaults(HANDLE printer, SettingsContext *context, const PRINTER_INFO_2W *info,
                              const DRIVER_INFO_3W *driver);
