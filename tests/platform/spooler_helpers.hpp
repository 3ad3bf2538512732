// Printers for the spooler and registry tests: a driver installed in the
// driver folder and printers added through the spooler's own calls, acting
// as the administrator whatever the settings say.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "plat/devmode.h"
#include "plat/spooler.h"

namespace melv::test {

inline constexpr const char16_t *kTestDriver = u"Kestro Test Driver";

// What a test printer is made of.
struct TestPrinter {
  std::u16string name = u"Kestro A";
  std::u16string server;      // "\\srv" for a connection
  std::u16string share;
  DWORD attributes = 0;
  std::string devmode;        // bytes; empty for none
  std::u16string port = u"nul:";
  std::u16string driver{};    // empty: kTestDriver
};

// Installs kTestDriver (files melvgr.dll, melv.mdd, melvui.dll, melvui.hlp,
// melvexc.dll in the driver folder); false on failure.
bool install_test_driver();
// The same files installed under another driver name.
bool install_test_driver(const std::u16string &driverName);
// install_test_driver() when needed, then AddPrinterW; false on failure.
bool add_test_printer(const TestPrinter &printer);
// add_test_printer(TestPrinter{}), the driver's data file replaced by the
// description file of the host, and the printer opened → its handle, or
// null on failure (for the benchmarks and fuzz targets that open a real
// context).
HANDLE add_printer_with_description(const char *hostFile);
// A device mode of dmSize 220 with `extra` private bytes, named and marked
// so a read-back shows it is this one.
std::string test_devmode(WORD extra, BYTE mark);

// Replaces the stored default device mode of a printer added with one by
// any bytes, in its store file, as a damaged or foreign store may hold them
// (the spooler's own calls store consistent ones only); false when the
// printer or its device mode is not found.
bool put_raw_stored_devmode(const std::u16string &printer, std::string_view bytes);

// GetPrinterW / GetPrinterDriverW through the two-call protocol; empty on
// failure (the last error tells why).
std::vector<BYTE> printer_info(HANDLE printer, DWORD level);
std::vector<BYTE> driver_info(HANDLE printer, DWORD level);
// GetJobW / EnumJobsW (every job) the same way.
std::vector<BYTE> job_info(HANDLE printer, DWORD id, DWORD level);
std::vector<BYTE> jobs_info(HANDLE printer, DWORD level, DWORD &count);

// Sets one value of the job-control library at `library` for the printer
// connection `connection`, as another program would (interface 517, open,
// set, close; a text of kind 1 with its terminator, or the 4-byte flags
// word of code 9 with kind 4) → the library's result, or the load's error.
unsigned long set_job_control_value(std::u16string_view library, std::u16string_view connection, unsigned long code,
                                    unsigned long kind, const void *value, unsigned long size);

}  // namespace melv::test
