// Acting as the stand-in spooler's administrator.
#include "administered_printer.hpp"

#include "plat/registry.h"
#include "plat/testing.h"

namespace melv::test {

ActingAsAdministrator::ActingAsAdministrator() { PlatSpoolerActAsAdministrator(TRUE); }
ActingAsAdministrator::~ActingAsAdministrator() { PlatSpoolerActAsAdministrator(FALSE); }

// acting_ is built before this body runs and destroyed after the destructor's body, so both the
// open and the close happen while acting as administrator.
AdministeredPrinter::AdministeredPrinter(const char16_t *name) {
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(name, &handle_, &all)) handle_ = nullptr;
}

AdministeredPrinter::~AdministeredPrinter() {
  if (handle_) ClosePrinter(handle_);
}

bool set_printer_text(const char16_t *printer, const char16_t *name, const std::u16string &text) {
  AdministeredPrinter admin(printer);
  // The size counts the terminating null: "ab" gives (2 + 1) * 2 = 6 bytes. A result of 0 means
  // success, and without a handle nothing is written.
  return admin.handle() && SetPrinterDataW(admin.handle(), name, REG_SZ, reinterpret_cast<const BYTE *>(text.c_str()),
                                           static_cast<DWORD>((text.size() + 1) * sizeof(char16_t))) == 0;
}

}  // namespace melv::test
