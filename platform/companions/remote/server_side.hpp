// The print server's side of the remote-configuration library, kept under
// <state root>/printservers/<server>/ (plat/remote_config.h describes it):
// the server's copy of each printer and the server's disk, and the paths
// that lead into both.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "plat/types.h"

namespace melv::remote {

inline constexpr size_t kMaxServerPrinterBytes = 1024 * 1024;

struct DataValue {
  std::string name;   // UTF-8, as in the file
  DWORD type = 0;     // REG_SZ, REG_DWORD or REG_BINARY
  std::string bytes;  // as stored (REG_SZ: UTF-16LE with its terminator)
};

struct ServerPrinter {
  DWORD type = 0;
  DWORD major_version = 10;
  DWORD minor_version = 0;
  std::vector<DataValue> data;  // "PrinterDriverData"
  std::string devmode;          // empty when the server keeps none
};

// The server's folder (not created), and whether the server exists.
std::string server_folder(std::u16string_view server);
bool server_exists(std::u16string_view server);

// Reads the server's copy of a printer: ERROR_SUCCESS with `kept` false
// when the server keeps none; ERROR_INVALID_DATA (with `problems`) for a
// damaged file.
DWORD load_server_printer(std::u16string_view server, std::u16string_view printer, ServerPrinter &out, bool &kept,
                          std::vector<std::string> *problems = nullptr);
// The server's printer a local printer is configured from, as
// <state root>/printservers/local.ini names it ("[Printers]" entries
// "<local printer> = \\SERVER\NAME"): ERROR_SUCCESS with `server` empty
// when none is named; ERROR_INVALID_DATA for a damaged file or a value of
// another form.
DWORD local_printer_source(std::u16string_view printer, std::u16string &server, std::u16string &name);
// Parses the text of such a file (the fuzz and unit tests use it directly).
bool parse_server_printer(std::string_view text, ServerPrinter &out, std::vector<std::string> &problems);

// One value of "PrinterDriverData" by name (ASCII case ignored), or null.
const DataValue *find_value(const ServerPrinter &printer, std::u16string_view name);

// The host file of a server path ("%SystemDrive%\x", "%SystemRoot%\x",
// "%Driver%\x" with a printer, "C:\x"), found without regard to case where
// it exists; false with ERROR_BAD_PATHNAME for a path that would leave the
// server's drives, or ERROR_INVALID_PARAMETER for "%Driver%" without a
// printer.
bool server_file(std::u16string_view server, std::u16string_view path, bool have_printer, std::string &host,
                 DWORD &error);

// A local path with "%SystemDrive%" or "%SystemRoot%" of this machine
// replaced (a platform path).
std::u16string local_path(std::u16string_view path);

}  // namespace melv::remote
