// melvjc: shows and changes the job-control values of a printer for the
// user of the platform settings, through the job-control library in the
// printer's driver folder, as the driver reaches it.
//
//   melvjc PRINTER                  every value (secrets only as "set")
//   melvjc PRINTER get CODE         one value
//   melvjc PRINTER set CODE VALUE   VALUE "-" reads one line from standard input
//   melvjc PRINTER clear            removes every value of the user
//
// Exit codes (tool_convention.hpp): 0 done; 1 no such value, the library
// refused, or no value read; 2 usage; 3 no such printer (a printer that
// cannot be opened), the library cannot be loaded, the standard input
// cannot be read or the values cannot be stored (a full disk).
#include "melvjc.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "codes.hpp"
#include "plat/errors.h"
#include "plat/jobcontrol.h"
#include "plat/module.h"
#include "plat/registry.h"
#include "plat/spooler.h"
#include "plat/host.h"
#include "plat/text.h"
#include "tool_machine.hpp"

namespace {

using melv::jc::CodeName;

namespace tool = melv::tool;

// Per the exit codes above: a refusal by the library, a missing value or no value read exits 1; a
// printer, library or input that cannot be reached exits 3.
constexpr int kRefused = tool::kExitFaults, kCannotLoad = tool::kExitFileError;

// The longest line a value is read from: the library's longest text in
// UTF-8 (at most 3 bytes for each of its UTF-16 units).
constexpr std::size_t kLongestValueLine = std::size_t{JC_MAX_TEXT} * 3;

constexpr tool::Tool kTool{
    "melvjc",
    "usage: melvjc PRINTER [get CODE | set CODE VALUE | clear]\n"
    "Shows and changes the job-control values of PRINTER for the user of the\n"
    "platform settings in $MELVPLAT_ROOT, through NRVJC64.DLL in the printer's\n"
    "driver folder. Without a command it lists every value.\n"
    "  get CODE         one value; passwords and authentication data are never\n"
    "                   shown, only whether they are set\n"
    "  set CODE VALUE   sets it; VALUE - reads one line from standard input (use\n"
    "                   it for secrets, which a command line would show; at\n"
    "                   most 3072 bytes, and no line changes nothing); an\n"
    "                   empty VALUE, or an empty line, removes the value\n"
    "  clear            removes every value of the user for the printer\n"
    "CODE is a number or a name: user-code (1), owner (2), job-password (3),\n"
    "user-id (4), document (5), tel-number (6), tel-line (7), stored-password (8),\n"
    "auth-user (9), auth-password (10), network-key (11), auth-flags (the flags\n"
    "word of 9; 0x100: do not send the authentication), and, set only and for an\n"
    "administrator, pdl (256), driver-version (257), language (258, a LANGID).\n"
    "  -h, --help     print this text\n"
    "      --version  print the driver's version\n"
    "Exit: 0 done, 1 refused, no such value or no value read, 2 usage error, 3 no\n"
    "such printer, or the library, the state root or standard input cannot be read,\n"
    "or the values (a full disk) or the standard output cannot be written.\n"};

// The first call, with no buffer, returns the number of UTF-16 units needed; the second fills
// them. A count of zero or less (an empty input) gives an empty string. For example, "é" (2 bytes)
// becomes 1 unit.
std::u16string wide(const std::string &utf8) {
  const int units = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::u16string out(static_cast<size_t>(units > 0 ? units : 0), u'\0');
  if (units > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), units);
  return out;
}

// Uses the same two calls as wide, counted in bytes: u"é" becomes 2 bytes.
std::string narrow(const std::u16string &utf16) {
  const int bytes =
      WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(bytes > 0 ? bytes : 0), '\0');
  if (bytes > 0)
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), out.data(), bytes, nullptr, nullptr);
  return out;
}

// What the library's own answers mean; null for another error.
const char *library_words(DWORD error) {
  // The map is built once, on the first call, and then shared by every later call.
  static const std::map<DWORD, const char *> texts = {
      {ERROR_ACCESS_DENIED, "access denied"},
      {ERROR_INVALID_DATA, "no value"},
      {ERROR_INVALID_PARAMETER, "not a value the library takes"},
      {ERROR_BADDB, "the stored value or the machine key is damaged"},
      {ERROR_NOT_SUPPORTED, "set only"},
      {ERROR_INVALID_PRINTER_NAME, "no such printer"},
      {ERROR_MOD_NOT_FOUND, "no such file"},
  };
  const auto found = texts.find(error);
  return found == texts.end() ? nullptr : found->second;
}

// A known code gives its words and its number, e.g. ERROR_ACCESS_DENIED gives "access denied (5)".
// Any other code gives "error (N)".
std::string reason(DWORD error) {
  const char *words = library_words(error);
  return std::string(words == nullptr ? "error" : words) + " (" + std::to_string(error) + ")";
}

// Says why the library did not do `what` (a library's refusal, exit 1), or
// in the system's words why its store cannot be written (a full disk, a
// read-only file system; exit 3, as for any output that cannot be written).
int failed(std::ostream &err, const std::string &what, DWORD error) {
  // The library's own codes take precedence. Only a code missing from library_words is looked up
  // by file_error_words. Empty words there mean a refusal (exit 1, with reason's text); otherwise
  // the system's words are shown and the exit code is 3.
  const std::string words = library_words(error) != nullptr ? std::string() : tool::file_error_words(error);
  err << kTool.name << ": " << what << ": " << (words.empty() ? reason(error) : words) << "\n";
  return words.empty() ? kRefused : tool::kExitFileError;
}

// The job-control library of one printer, loaded from its driver folder.
class Library {
 public:
  // Teardown runs in the reverse order of load: close the connection, dispose of the interface,
  // then free the module. The first two call into the module, so it goes last. Each step is
  // guarded, so a load that stopped partway is torn down only as far as it got.
  ~Library() {
    if (ops_ != nullptr && connection_ != nullptr) ops_->Close(connection_);
    if (ops_ != nullptr) dispose_(const_cast<JOBCONTROLOPS *>(ops_));
    if (module_ != nullptr) FreeLibrary(module_);
  }

  // 0, or the exit code after a message.
  int load(const std::u16string &printer, std::ostream &err) {
    HANDLE handle = nullptr;
    // A printer the spooler cannot open exits 3, before any library is loaded.
    if (!OpenPrinterW(printer.c_str(), &handle, nullptr)) {
      err << kTool.name << ": " << tool::escaped(narrow(printer)) << ": " << reason(GetLastError()) << "\n";
      return kCannotLoad;
    }
    DWORD needed = 0;
    std::vector<BYTE> info;
    // This sizing call is expected to fail; it only sets `needed` to the byte count that the
    // second call fills.
    GetPrinterDriverW(handle, nullptr, 2, nullptr, 0, &needed);
    info.resize(needed);
    // The `needed > 0` guard keeps a failed sizing call from passing an empty buffer to the second
    // call.
    const BOOL ok = needed > 0 && GetPrinterDriverW(handle, nullptr, 2, info.data(), needed, &needed);
    // The handle is closed before the result is checked, so the error path does not leak it.
    ClosePrinter(handle);
    if (!ok) {
      err << kTool.name << ": " << tool::escaped(narrow(printer)) << ": its driver cannot be read: " << reason(GetLastError()) << "\n";
      return kCannotLoad;
    }
    DRIVER_INFO_2W driver;
    // Only the fixed head of DRIVER_INFO_2W is copied. Its string pointers still point into
    // `info`, so the driver path is copied out on the next line while `info` is alive.
    std::memcpy(&driver, info.data(), sizeof driver);
    std::u16string path = driver.pDriverPath == nullptr ? u"" : driver.pDriverPath;
    // The driver's file name is replaced by NRVJC64.DLL in the same folder, e.g. "C:\d\x.dll"
    // becomes "C:\d\NRVJC64.DLL". With no backslash, npos + 1 wraps to 0 and the bare name is
    // loaded.
    path = path.substr(0, path.rfind(u'\\') + 1) + u"NRVJC64.DLL";
    module_ = LoadLibraryW(path.c_str());
    if (module_ == nullptr) {
      err << kTool.name << ": cannot load " << tool::escaped(narrow(path)) << ": " << reason(GetLastError()) << "\n";
      return kCannotLoad;
    }
    // Both exports must be present. dispose_ is stored before the check, but ops_ is still null,
    // so the destructor does not call it.
    auto get = reinterpret_cast<PFN_JCGetInterface>(GetProcAddress(module_, "JCGetInterface"));
    dispose_ = reinterpret_cast<PFN_JCDisposeInterface>(GetProcAddress(module_, "JCDisposeInterface"));
    PVOID table = nullptr;
    if (get == nullptr || dispose_ == nullptr) {
      err << kTool.name << ": " << tool::escaped(narrow(path)) << " is no job-control library\n";
      return kCannotLoad;
    }
    // A nonzero answer from the interface call is an error code and exits 3.
    if (const DWORD r = get(JC_INTERFACE_JOB_CONTROL, &table); r != 0) {
      err << kTool.name << ": " << tool::escaped(narrow(path)) << " refuses interface 517: " << reason(r) << "\n";
      return kCannotLoad;
    }
    ops_ = static_cast<const JOBCONTROLOPS *>(table);
    // From here on ops_ is set, so the destructor disposes of it even when Open fails. A failed
    // Open exits 1, not 3, and connection_ stays null, so Close is not called.
    if (const DWORD r = ops_->Open(printer.c_str(), &connection_); r != 0) {
      err << kTool.name << ": the library cannot open " << tool::escaped(narrow(printer)) << ": " << reason(r) << "\n";
      return kRefused;
    }
    return 0;
  }

  // ops() and connection() are valid only after load has returned 0.
  const JOBCONTROLOPS &ops() const { return *ops_; }
  HANDLE connection() const { return connection_; }

 private:
  HMODULE module_ = nullptr;
  PFN_JCDisposeInterface dispose_ = nullptr;
  const JOBCONTROLOPS *ops_ = nullptr;
  HANDLE connection_ = nullptr;
};

// Gives, e.g., "owner (2)". The flags word has no number of its own, so it is labelled by name
// only.
std::string label(const CodeName &c) {
  return std::string(c.name) + (c.code == melv::jc::kAuthFlags ? "" : " (" + std::to_string(c.code) + ")");
}

// One value as a line; false with the library's error when it has none.
bool show(const Library &lib, const CodeName &c, std::ostream &out, DWORD &error) {
  // The flags word is read as a DWORD through code 9 and printed in hex, e.g. 256 becomes "0x100".
  // The 16-byte buffer holds "0x" plus 8 digits.
  if (c.code == melv::jc::kAuthFlags) {
    DWORD flags = 0, needed = 0;
    error = lib.ops().GetTypedValue(lib.connection(), JC_CODE_AUTH_USER_NAME, JC_KIND_TEXT, JC_TYPE_DWORD, &flags,
                                    sizeof flags, &needed);
    if (error != 0) return false;
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(flags));
    out << label(c) << ": " << text << "\n";
    return true;
  }
  // Presence is checked first. An absent value is reported as ERROR_INVALID_DATA, which callers
  // print as "not set".
  DWORD attributes = 0;
  error = lib.ops().GetAttributes(lib.connection(), c.code, &attributes);
  if (error != 0) return false;
  if ((attributes & JC_ATTRIBUTE_PRESENT) == 0) {
    error = ERROR_INVALID_DATA;
    return false;
  }
  // For a secret, only its presence is shown; its value is never fetched.
  if (c.secret) {
    out << label(c) << ": set, not shown\n";
    return true;
  }
  DWORD needed = 0;
  // The first call only asks for the size in bytes; JC_SIZE_RETURNED means `needed` was filled.
  // The buffer holds needed / 2 units plus one, so it stays terminated; e.g. 10 bytes gives 6
  // units.
  error = lib.ops().GetValue(lib.connection(), c.code, JC_KIND_TEXT, nullptr, 0, &needed);
  std::u16string value(needed / 2 + 1, u'\0');
  if (error == JC_SIZE_RETURNED)
    error = lib.ops().GetValue(lib.connection(), c.code, JC_KIND_TEXT, value.data(), needed, &needed);
  if (error != 0) return false;
  // c_str() stops at the first NUL, so the zero padding is not converted.
  out << label(c) << ": " << narrow(value.c_str()) << "\n";
  return true;
}

// A number of 32 bits, decimal or 0x hex.
bool number(const std::string &text, DWORD &out) {
  // Base 0 accepts decimal, a 0x hex prefix and also octal: "010" is 8. The checks reject empty
  // text, trailing characters, a leading '-' (which strtoull would negate) and anything above 32
  // bits: "4294967296" fails.
  char *end = nullptr;
  const unsigned long long value = std::strtoull(text.c_str(), &end, 0);
  out = static_cast<DWORD>(value);
  return !text.empty() && *end == '\0' && text[0] != '-' && value <= 0xFFFFFFFFull;
}

DWORD set(const Library &lib, const CodeName &c, const std::string &value) {
  // The flags word and the language take numbers. The flags word is written through code 9 as a
  // number. Text that is not a number gives ERROR_INVALID_PARAMETER, which failed() reports as a
  // refusal.
  if (c.code == melv::jc::kAuthFlags || c.code == JC_CODE_LANGUAGE) {
    DWORD n = 0;
    if (!number(value, n)) return ERROR_INVALID_PARAMETER;
    const DWORD code = c.code == melv::jc::kAuthFlags ? JC_CODE_AUTH_USER_NAME : c.code;
    return lib.ops().SetValue(lib.connection(), code, JC_KIND_NUMBER, &n, sizeof n);
  }
  // The size sent counts the terminating unit, in bytes: "ab" is sent as 6 bytes.
  std::u16string text = wide(value);
  const DWORD r = lib.ops().SetValue(lib.connection(), c.code, JC_KIND_TEXT, text.c_str(),
                                     static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
  // After the call, the converted copy of the value is overwritten with zeros, so a secret does
  // not stay in that buffer.
  std::fill(text.begin(), text.end(), u'\0');
  return r;
}

int usage(std::ostream &err, const std::string &message) { return tool::usage_error(kTool, err, message); }

// The value of `set CODE -`: one line of standard input; an exit code
// after the message of why there is none.
int value_from_input(int input, std::string &value, std::ostream &err) {
  // read_line reads at most kLongestValueLine bytes. Ended input and too long a line exit 1; a
  // read error exits 3 with the system's words for `error`.
  int error = 0;
  const std::string named = kTool.name + std::string(": (standard input): ");
  switch (tool::read_line(input, value, kLongestValueLine, error)) {
    case tool::LineRead::line:
      return 0;
    case tool::LineRead::none:
      err << named << "no value: the input ended before a line; nothing was changed\n";
      return kRefused;
    case tool::LineRead::too_long:
      err << named << "the value is longer than " << kLongestValueLine << " bytes; nothing was changed\n";
      return kRefused;
    case tool::LineRead::failed:
      break;
  }
  err << named << "cannot read: " << std::strerror(error) << "; nothing was changed\n";
  return tool::kExitFileError;
}

// melvjc's work once its arguments are parsed.
int run(const std::vector<std::string> &args, int input, std::ostream &out, std::ostream &err) {
  if (args.empty()) return usage(err, "which printer?");
  const std::u16string printer = wide(args[0]);
  const std::string command = args.size() > 1 ? args[1] : "";
  // `wanted` is the argument count each command takes, with the printer first: 1 to list, 2 for
  // clear, 3 for get, 4 for set, and 0 for an unknown command. For example, "P get owner" has 3
  // arguments.
  const size_t wanted = command.empty() || command == "clear" ? (command.empty() ? 1 : 2)
                        : command == "get"                    ? 3
                        : command == "set"                    ? 4
                                                              : 0;
  if (wanted == 0) return usage(err, "unknown command '" + tool::escaped(command) + "' (get, set, clear)");
  if (args.size() != wanted) return usage(err, command + ": wrong number of arguments");
  // A code is looked up only for get and set. An unknown code is a usage error (exit 2), found
  // before the state root or the printer is checked.
  const CodeName *code = wanted >= 3 ? melv::jc::find_code(args[2]) : nullptr;
  if (wanted >= 3 && code == nullptr) return usage(err, "unknown code '" + tool::escaped(args[2]) + "'");
  // The state root and the printer are checked before any library is loaded. A printer that is not
  // found as `ours` is reported by printer_fault.
  if (!tool::check_state_root(kTool, err)) return tool::kExitFileError;
  std::string detail;
  if (const tool::PrinterFound found = tool::find_printer(args[0], detail); found != tool::PrinterFound::ours)
    return tool::printer_fault(kTool, err, args[0], found, detail);
  // Codes that are set only cannot be read, so asking for one with get is a usage error.
  if (command == "get" && !code->readable) return usage(err, std::string(code->name) + " is set only");

  Library lib;
  if (const int failed = lib.load(printer, err); failed != 0) return failed;
  DWORD error = 0;
  if (command.empty()) {
    // In the listing, a missing or refused value is written as a line on standard output, not as
    // an error. The listing exits 0 whatever each value gave.
    for (const CodeName *c = melv::jc::codes_begin(); c != melv::jc::codes_end(); ++c) {
      if (!c->readable) continue;
      if (!show(lib, *c, out, error)) out << label(*c) << ": " << (error == ERROR_INVALID_DATA ? "not set" : reason(error)) << "\n";
    }
    return 0;
  }
  if (command == "get") {
    if (show(lib, *code, out, error)) return 0;
    // For get, a missing value is an error on err and exits 1.
    err << kTool.name << ": " << label(*code) << ": " << (error == ERROR_INVALID_DATA ? "not set" : reason(error)) << "\n";
    return kRefused;
  }
  if (command == "clear") {
    // Each readable code is removed by setting empty text; the flags word takes "0", because it
    // must be a number. Codes 256-258 are not readable and are left as they are. The first failure
    // stops the loop, so earlier codes may already be removed.
    for (const CodeName *c = melv::jc::codes_begin(); c != melv::jc::codes_end(); ++c) {
      if (!c->readable) continue;
      if (const DWORD r = set(lib, *c, c->code == melv::jc::kAuthFlags ? "0" : ""); r != 0)
        return failed(err, "cannot remove " + label(*c), r);
    }
    out << "removed the job-control values of " << tool::escaped(args[0]) << "\n";
    return 0;
  }
  // The value is worked on as a local copy, which is zeroed after the set. A "-" is replaced by
  // one line of standard input, or the command stops with value_from_input's exit code.
  std::string value = args[3];
  if (value == "-")
    if (const int none = value_from_input(input, value, err); none != 0) return none;
  const DWORD r = set(lib, *code, value);
  std::fill(value.begin(), value.end(), '\0');
  if (r != 0) return failed(err, "cannot set " + label(*code), r);
  out << "set " << label(*code) << "\n";
  return 0;
}

}  // namespace

namespace melv::jc {

int Main(const std::vector<std::string> &args, int input, std::ostream &out, std::ostream &err) {
  tool::Arguments arguments;
  // parse_arguments gives an exit code when it has finished on its own (help, version or a usage
  // error). Otherwise only the operands go on to run.
  if (const auto done = tool::parse_arguments(kTool, {}, args, arguments, out, err)) return *done;
  return run(arguments.operands, input, out, err);
}

}  // namespace melv::jc
