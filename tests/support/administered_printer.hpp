// Acting as the stand-in spooler's administrator, for tests that set up
// what only an administrator may write: printers, drivers, printer data.
#pragma once

#include <string>

#include "plat/spooler.h"

namespace melv::test {

// The stand-in spooler's administrator switch, on while the object lives.
class ActingAsAdministrator {
 public:
  ActingAsAdministrator();
  ~ActingAsAdministrator();
  ActingAsAdministrator(const ActingAsAdministrator &) = delete;
  ActingAsAdministrator &operator=(const ActingAsAdministrator &) = delete;
};

// A printer opened with every right by its administrator, closed (and the
// switch turned off) with the object.
class AdministeredPrinter {
 public:
  explicit AdministeredPrinter(const char16_t *name);
  ~AdministeredPrinter();
  AdministeredPrinter(const AdministeredPrinter &) = delete;
  AdministeredPrinter &operator=(const AdministeredPrinter &) = delete;

  // Null when the printer could not be opened.
  HANDLE handle() const { return handle_; }

 private:
  ActingAsAdministrator acting_;
  HANDLE handle_ = nullptr;
};

// Writes text printer data (REG_SZ, key "PrinterDriverData") as the
// printer's administrator; true when written.
bool set_printer_text(const char16_t *printer, const char16_t *name, const std::u16string &text);

}  // namespace melv::test
