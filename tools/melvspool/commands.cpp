// The melvspool commands over the platform layer's spooler calls.
#include "commands.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>

#include "driver_ini.hpp"
#include "plat/files.h"
#include "plat/host.h"
#include "plat/registry.h"
#include "plat/spooler.h"
#include "plat/testing.h"
#include "queue_commands.hpp"
#include "values.hpp"

namespace melv::spool {

namespace {

constexpr const char *kHelp =
    "usage: melvspool add NAME --driver-dir DIR [--devmode FILE] [--server NAME]\n"
    "                     [--attributes N] [--share NAME] [--port DIR]\n"
    "       melvspool list\n"
    "       melvspool remove NAME\n"
    "       melvspool data NAME [KEY [VALUE | --delete]]\n"
    "       melvspool jobs NAME\n"
    "       melvspool forms\n"
    "       melvspool form add NAME WIDTH HEIGHT | form delete NAME\n"
    "Administers the platform layer's stand-in spooler in $MELVPLAT_ROOT.\n"
    "  add     installs the driver that DIR/driver.ini describes ([Driver] with Name,\n"
    "          DriverPath, DataFile, ConfigFile, HelpFile, DependentFiles) into the\n"
    "          driver folder and adds the printer; --devmode FILE gives its default\n"
    "          device mode (dmSize + dmDriverExtra bytes), --server makes it a\n"
    "          connection \\\\SERVER\\NAME, --attributes N its attributes (0x800: bidi);\n"
    "          --port DIR is the folder that receives its jobs (a platform path such\n"
    "          as C:\\ports\\kestro, or a host folder below the state root's drives/);\n"
    "          another port name (default nul:) keeps them in the spooler's own\n"
    "          folder. A file driver.ini names that DIR lacks is taken from the\n"
    "          project's build when it is one of its own: melvout.DLL, melvfilt.dll\n"
    "  data    shows every printer-data value, one value, or sets or deletes one;\n"
    "          KEY is a value of PrinterDriverData or KEY\\NAME of another key;\n"
    "          VALUE is dword:N, binary:HEX, sz:TEXT or plain text\n"
    "  jobs    lists a printer's jobs and the port folder that holds their files\n"
    "  forms   lists the print server's forms; form add takes millimetres\n"
    "Exit codes: 0 done, 1 refused or not found, 2 bad arguments or input.\n";

}  // namespace

// What the spooler's errors mean to a user.
const std::map<DWORD, const char *> kErrorTexts = {
    {ERROR_FILE_NOT_FOUND, "not found"},
    {ERROR_ACCESS_DENIED, "access denied"},
    {ERROR_INVALID_PARAMETER, "invalid argument"},
    {ERROR_INVALID_PRINTER_NAME, "no such printer"},
    {ERROR_PRINTER_ALREADY_EXISTS, "a printer of that name exists"},
    {ERROR_UNKNOWN_PRINTER_DRIVER, "the driver is not installed"},
    {ERROR_PRINTER_DELETED, "the printer was deleted"},
    {ERROR_BADDB, "the spooler's store file is damaged"},
    {ERROR_DISK_FULL, "the disk is full"},
    {ERROR_FILE_EXISTS, "a form of that name exists"},
    {ERROR_INVALID_FORM_NAME, "no such form, or not a form name (1 to 63 characters)"},
    {ERROR_INVALID_FORM_SIZE, "not a form size"},
};

std::string error_text(DWORD code) {
  const auto it = kErrorTexts.find(code);
  return (it == kErrorTexts.end() ? std::string("error") : std::string(it->second)) + " (" + std::to_string(code) + ")";
}

namespace {

struct Streams {
  std::ostream &out;
  std::ostream &err;

  int usage(const std::string &message) const {
    err << "melvspool: " << message << "\n(try melvspool --help)\n";
    return kExitUsage;
  }
  int bad_input(const std::string &message) const {
    err << "melvspool: " << message << "\n";
    return kExitUsage;
  }
  int refused(const std::string &message) const {
    err << "melvspool: " << message << "\n";
    return kExitRefused;
  }
};

// A printer handle that closes itself.
class Printer {
 public:
  Printer() = default;
  ~Printer() {
    if (handle_ != nullptr) ClosePrinter(handle_);
  }
  Printer(const Printer &) = delete;
  Printer &operator=(const Printer &) = delete;

  bool open(const std::string &name, DWORD access) {
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
    return OpenPrinterW(to_utf16(name).c_str(), &handle_, &defaults) != FALSE;
  }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_ = nullptr;
};

int open_or_explain(const Streams &s, Printer &printer, const std::string &name) {
  if (printer.open(name, PRINTER_ALL_ACCESS)) return 0;
  const DWORD error = GetLastError();
  if (error == ERROR_INVALID_PRINTER_NAME) return s.refused("no printer named '" + name + "'");
  return s.refused("cannot open printer '" + name + "': " + error_text(error));
}

bool parse_number(std::string_view text, uint32_t &out) {
  int base = 10;
  if (text.starts_with("0x") || text.starts_with("0X")) {
    text.remove_prefix(2);
    base = 16;
  }
  const auto result = std::from_chars(text.data(), text.data() + text.size(), out, base);
  return !text.empty() && result.ec == std::errc() && result.ptr == text.data() + text.size();
}

std::optional<std::string> read_host_file(const std::filesystem::path &path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A device-mode file: the public part and the private bytes it announces.
bool check_devmode(const std::string &bytes, std::string &problem) {
  constexpr size_t kMinSize = offsetof(DEVMODEW, dmFields) + sizeof(DWORD);
  if (bytes.size() < kMinSize) {
    problem = "is " + std::to_string(bytes.size()) + " bytes, shorter than a device mode";
    return false;
  }
  WORD size = 0, extra = 0;
  std::memcpy(&size, bytes.data() + offsetof(DEVMODEW, dmSize), sizeof size);
  std::memcpy(&extra, bytes.data() + offsetof(DEVMODEW, dmDriverExtra), sizeof extra);
  if (size < kMinSize || size > sizeof(DEVMODEW)) {
    problem = "has dmSize " + std::to_string(size) + " (from " + std::to_string(kMinSize) + " to " +
              std::to_string(sizeof(DEVMODEW)) + ")";
    return false;
  }
  if (size_t{size} + extra != bytes.size()) {
    problem = "has dmSize " + std::to_string(size) + " + dmDriverExtra " + std::to_string(extra) + " = " +
              std::to_string(size + extra) + " bytes, but the file is " + std::to_string(bytes.size());
    return false;
  }
  return true;
}

// Writes a file through the platform's own calls.
bool put_platform_file(const std::u16string &path, const std::string &bytes) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(h);
  return ok && written == bytes.size();
}

// The version-3 driver folder, made when missing; empty on failure.
std::u16string driver_folder() {
  WCHAR folder[MAX_PATH];
  DWORD needed = 0;
  if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder), sizeof folder, &needed))
    return {};
  const std::u16string path = std::u16string(folder) + u"\\3";
  for (size_t slash = path.find(u'\\', 3); slash != std::u16string::npos; slash = path.find(u'\\', slash + 1))
    CreateDirectoryW(path.substr(0, slash).c_str(), nullptr);
  if (!CreateDirectoryW(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return {};
  return path + u"\\";
}

// The project's own builds of the outside libraries a driver may name, found
// beside melvspool (<prefix>/bin/melvspool, <prefix>/lib/<file>).
constexpr const char *kProjectCompanions[] = {"melvout.DLL", "melvfilt.dll"};

std::optional<std::string> project_companion(const std::string &file) {
  for (const char *known : kProjectCompanions) {
    if (file.size() != std::strlen(known) ||
        !std::equal(file.begin(), file.end(), known, [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); }))
      continue;
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::nullopt;
    return read_host_file(program.parent_path().parent_path() / "lib" / known);
  }
  return std::nullopt;
}

// The port name for --port: a host folder below the state root's drives/
// becomes its platform path (made when missing); anything else stays as given.
bool port_name(const std::string &given, std::u16string &port, std::string &problem) {
  if (!given.starts_with("/")) {
    port = to_utf16(given);
    return true;
  }
  std::error_code ec;
  std::filesystem::create_directories(given, ec);
  WCHAR path[MAX_PATH];
  const DWORD length = PlatPlatformPath(given.c_str(), path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) {
    problem = "the port folder " + given + " does not lie below the state root's drives/ folder (" +
              std::string(PlatTestRoot()) + "/drives/c/... is C:\\...)";
    return false;
  }
  port.assign(path, length);
  return true;
}

struct AddOptions {
  std::string name;
  std::map<std::string, std::string> given;  // option -> value
};

constexpr const char *kAddOptions[] = {"--driver-dir", "--devmode", "--server", "--attributes", "--share", "--port"};

int add(const Streams &s, const std::vector<std::string> &args) {
  if (args.size() < 2 || args[1].starts_with("--")) return s.usage("add: which printer? (melvspool add NAME --driver-dir DIR)");
  AddOptions options{args[1], {}};
  for (size_t i = 2; i < args.size(); i += 2) {
    const std::string &option = args[i];
    if (std::find(std::begin(kAddOptions), std::end(kAddOptions), option) == std::end(kAddOptions))
      return s.usage("add: unknown option '" + option + "'");
    if (i + 1 >= args.size()) return s.usage("add: " + option + " needs a value");
    if (!options.given.emplace(option, args[i + 1]).second) return s.usage("add: " + option + " is given twice");
  }
  if (options.given.count("--driver-dir") == 0) return s.usage("add: --driver-dir DIR is required");
  uint32_t attributes = 0;
  if (options.given.count("--attributes") != 0 && !parse_number(options.given["--attributes"], attributes))
    return s.bad_input("bad value for --attributes: '" + options.given["--attributes"] +
                       "' (a 32-bit number, decimal or 0x hex)");
  const std::u16string plain_name = to_utf16(options.name);
  if (plain_name.empty() || plain_name.size() > MAX_PRINTER_NAME ||
      plain_name.find_first_of(u",\\") != std::u16string::npos ||
      std::any_of(plain_name.begin(), plain_name.end(), [](char16_t c) { return c < 0x20 || c == 0x7F; }))
    return s.bad_input("'" + options.name + "' is not a valid printer name (1 to 220 characters, no ',' or '\\')");
  std::string server = options.given.count("--server") != 0 ? options.given["--server"] : std::string();
  if (server.starts_with("\\\\")) server.erase(0, 2);
  if (options.given.count("--server") != 0 &&
      (server.empty() || server.find_first_of("\\,") != std::string::npos))
    return s.bad_input("bad value for --server: '" + options.given["--server"] + "' (a machine name)");

  const std::filesystem::path dir = options.given["--driver-dir"];
  const std::filesystem::path ini_path = dir / "driver.ini";
  const std::optional<std::string> ini_text = read_host_file(ini_path);
  if (!ini_text) return s.bad_input("cannot read " + ini_path.string());
  DriverIni ini;
  std::vector<std::string> problems;
  if (!parse_driver_ini(*ini_text, ini, problems)) {
    for (const std::string &p : problems) s.err << ini_path.string() << ":" << p << "\n";
    return kExitUsage;
  }
  std::vector<std::pair<std::string, std::string>> files;  // name, bytes
  for (const std::string &file : ini.files()) {
    std::optional<std::string> bytes = read_host_file(dir / file);
    if (!bytes) bytes = project_companion(file);
    if (!bytes) return s.bad_input(ini_path.string() + " names '" + file + "', which is not a readable file in " + dir.string());
    files.emplace_back(file, *bytes);
  }
  std::string devmode;
  if (options.given.count("--devmode") != 0) {
    const std::string &file = options.given["--devmode"];
    const std::optional<std::string> bytes = read_host_file(file);
    if (!bytes) return s.bad_input("cannot read the device mode file " + file);
    std::string problem;
    if (!check_devmode(*bytes, problem)) return s.bad_input("the device mode file " + file + " " + problem);
    devmode = *bytes;
  }

  std::u16string port16;
  std::string port_problem;
  if (!port_name(options.given.count("--port") != 0 ? options.given["--port"] : "nul:", port16, port_problem))
    return s.bad_input(port_problem);
  const std::string full_name = server.empty() ? options.name : "\\\\" + server + "\\" + options.name;
  {
    Printer existing;
    if (existing.open(full_name, PRINTER_READ)) return s.refused("a printer named '" + full_name + "' exists already");
  }
  const std::u16string folder = driver_folder();
  if (folder.empty()) return s.refused("cannot make the driver folder: " + error_text(GetLastError()));
  std::vector<std::u16string> paths;
  for (const auto &[file, bytes] : files) {
    paths.push_back(folder + to_utf16(file));
    if (!put_platform_file(paths.back(), bytes))
      return s.refused("cannot copy " + file + " into the driver folder: " + error_text(GetLastError()));
  }
  const std::u16string driver_name = to_utf16(ini.name);
  std::u16string dependents;
  for (size_t i = ini.help_file.empty() ? 3 : 4; i < paths.size(); ++i) (dependents += paths[i]) += u'\0';
  dependents += u'\0';
  DRIVER_INFO_3W driver{};
  driver.cVersion = 3;
  driver.pName = const_cast<LPWSTR>(driver_name.c_str());
  driver.pDriverPath = paths[0].data();
  driver.pDataFile = paths[1].data();
  driver.pConfigFile = paths[2].data();
  driver.pHelpFile = ini.help_file.empty() ? nullptr : paths[3].data();
  driver.pDependentFiles = dependents.size() > 1 ? dependents.data() : nullptr;
  if (!AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&driver)))
    return s.refused("cannot install driver '" + ini.name + "': " + error_text(GetLastError()));

  const std::u16string name16 = to_utf16(full_name), server16 = server.empty() ? u"" : u"\\\\" + to_utf16(server);
  const std::u16string share16 = to_utf16(options.given["--share"]);
  PRINTER_INFO_2W info{};
  info.pPrinterName = const_cast<LPWSTR>(name16.c_str());
  info.pServerName = server.empty() ? nullptr : const_cast<LPWSTR>(server16.c_str());
  info.pShareName = share16.empty() ? nullptr : const_cast<LPWSTR>(share16.c_str());
  info.pPortName = const_cast<LPWSTR>(port16.c_str());
  info.pDriverName = driver.pName;
  info.Attributes = attributes;
  info.pDevMode = devmode.empty() ? nullptr : reinterpret_cast<LPDEVMODEW>(devmode.data());
  HANDLE added = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
  if (added == nullptr) return s.refused("cannot add printer '" + full_name + "': " + error_text(GetLastError()));
  ClosePrinter(added);
  s.out << "added printer '" << full_name << "' with driver '" << ini.name << "'\n";
  return 0;
}

std::string text(LPCWSTR p) { return p == nullptr ? std::string() : to_utf8(p); }

int list(const Streams &s, const std::vector<std::string> &args) {
  if (args.size() != 1) return s.usage("list takes no arguments");
  DWORD needed = 0, count = 0;
  std::vector<BYTE> block;
  const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
  while (!EnumPrintersW(flags, nullptr, 2, block.data(), static_cast<DWORD>(block.size()), &needed, &count)) {
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return s.refused("cannot list printers: " + error_text(GetLastError()));
    block.resize(needed);
  }
  if (count == 0) s.out << "no printers\n";
  for (DWORD i = 0; i < count; ++i) {
    PRINTER_INFO_2W info;
    std::memcpy(&info, block.data() + i * sizeof info, sizeof info);
    char attributes[16];
    std::snprintf(attributes, sizeof attributes, "0x%08x", static_cast<unsigned>(info.Attributes));
    s.out << text(info.pPrinterName) << ": driver \"" << text(info.pDriverName) << "\", port " << text(info.pPortName)
          << ", attributes " << attributes;
    if (info.pServerName != nullptr) s.out << ", server " << text(info.pServerName);
    if (info.pShareName != nullptr) s.out << ", share " << text(info.pShareName);
    if (info.pDevMode != nullptr)
      s.out << ", device mode " << info.pDevMode->dmSize + info.pDevMode->dmDriverExtra << " bytes";
    else
      s.out << ", no device mode";
    if ((info.Attributes & PRINTER_ATTRIBUTE_PUBLISHED) != 0) s.out << ", published";
    s.out << "\n";
  }
  return 0;
}

int remove(const Streams &s, const std::vector<std::string> &args) {
  if (args.size() != 2) return s.usage("remove: melvspool remove NAME");
  Printer printer;
  if (const int failed = open_or_explain(s, printer, args[1]); failed != 0) return failed;
  if (!DeletePrinter(printer.get())) return s.refused("cannot remove '" + args[1] + "': " + error_text(GetLastError()));
  s.out << "removed printer '" << args[1] << "'\n";
  return 0;
}

// "KEY\NAME" -> key and value name; a bare name is in PrinterDriverData.
bool split_key(const std::string &argument, std::u16string &key, std::u16string &name) {
  const size_t slash = argument.rfind('\\');
  key = slash == std::string::npos ? u"PrinterDriverData" : to_utf16(argument.substr(0, slash));
  name = to_utf16(slash == std::string::npos ? argument : argument.substr(slash + 1));
  return !name.empty() && !key.empty() && key.front() != u'\\' && key.back() != u'\\';
}

// Every value under `key` and its subkeys, as "KEY\NAME = VALUE" lines.
void show_tree(const Streams &s, HANDLE printer, const std::u16string &key, size_t &shown) {
  DWORD needed = 0, count = 0;
  if (!key.empty() && EnumPrinterDataExW(printer, key.c_str(), nullptr, 0, &needed, &count) == ERROR_MORE_DATA) {
    std::vector<BYTE> values(needed);
    if (EnumPrinterDataExW(printer, key.c_str(), values.data(), needed, &needed, &count) == ERROR_SUCCESS) {
      for (DWORD i = 0; i < count; ++i) {
        PRINTER_ENUM_VALUESW v;
        std::memcpy(&v, values.data() + i * sizeof v, sizeof v);
        const std::string_view data(reinterpret_cast<const char *>(v.pData), v.pData == nullptr ? 0 : v.cbData);
        s.out << to_utf8(key) << "\\" << text(v.pValueName) << " = " << format_value(v.dwType, data) << "\n";
        ++shown;
      }
    }
  }
  if (EnumPrinterKeyW(printer, key.c_str(), nullptr, 0, &needed) != ERROR_MORE_DATA) return;
  std::u16string list(needed / 2, u'\0');
  if (EnumPrinterKeyW(printer, key.c_str(), list.data(), needed, &needed) != ERROR_SUCCESS) return;
  for (size_t at = 0; at < list.size() && list[at] != 0;) {
    const std::u16string sub(list.c_str() + at);
    at += sub.size() + 1;
    show_tree(s, printer, key.empty() ? sub : key + u"\\" + sub, shown);
  }
}

int data(const Streams &s, const std::vector<std::string> &args) {
  if (args.size() < 2 || args.size() > 4) return s.usage("data: melvspool data NAME [KEY [VALUE | --delete]]");
  std::u16string key, name;
  if (args.size() > 2 && !split_key(args[2], key, name)) return s.bad_input("bad key '" + args[2] + "'");
  DataValue value;
  std::string problem;
  const bool deleting = args.size() == 4 && args[3] == "--delete";
  if (args.size() == 4 && !deleting && !parse_value(args[3], value, problem)) return s.bad_input(problem);
  Printer printer;
  if (const int failed = open_or_explain(s, printer, args[1]); failed != 0) return failed;
  if (args.size() == 2) {
    size_t shown = 0;
    show_tree(s, printer.get(), u"", shown);
    if (shown == 0) s.out << "no printer data\n";
    return 0;
  }
  const std::string where = "'" + args[2] + "' of printer '" + args[1] + "'";
  DWORD result = 0;
  if (deleting) {
    result = DeletePrinterDataExW(printer.get(), key.c_str(), name.c_str());
  } else if (args.size() == 4) {
    result = SetPrinterDataExW(printer.get(), key.c_str(), name.c_str(), value.type,
                               reinterpret_cast<const BYTE *>(value.bytes.data()), static_cast<DWORD>(value.bytes.size()));
  } else {
    DWORD type = 0, needed = 0;
    std::vector<BYTE> bytes;
    do {
      bytes.resize(needed);
      result = GetPrinterDataExW(printer.get(), key.c_str(), name.c_str(), &type, bytes.data(),
                                 static_cast<DWORD>(bytes.size()), &needed);
    } while (result == ERROR_MORE_DATA);
    if (result == ERROR_SUCCESS)
      s.out << format_value(type, std::string_view(reinterpret_cast<const char *>(bytes.data()), needed)) << "\n";
  }
  if (result == ERROR_FILE_NOT_FOUND) return s.refused("no value " + where);
  if (result != ERROR_SUCCESS) return s.refused("cannot change " + where + ": " + error_text(result));
  if (deleting) s.out << "deleted " << where << "\n";
  if (args.size() == 4 && !deleting) s.out << "set " << where << " to " << format_value(value.type, value.bytes) << "\n";
  return 0;
}

// The commands by name.
struct CommandRow {
  const char *name;
  int (*run)(const Streams &, const std::vector<std::string> &);
};
int forms(const Streams &s, const std::vector<std::string> &args) { return list_forms(s.out, s.err, args); }
int form(const Streams &s, const std::vector<std::string> &args) { return change_form(s.out, s.err, args); }
int jobs(const Streams &s, const std::vector<std::string> &args) { return list_jobs(s.out, s.err, args); }

constexpr CommandRow kCommands[] = {{"add", add},   {"list", list}, {"remove", remove}, {"data", data},
                                    {"jobs", jobs}, {"forms", forms}, {"form", form}};

// The host's owner administers the stand-in, whatever identity the
// settings give the driver.
struct AsAdministrator {
  AsAdministrator() { PlatSpoolerActAsAdministrator(TRUE); }
  ~AsAdministrator() { PlatSpoolerActAsAdministrator(FALSE); }
};

}  // namespace

int run(const std::vector<std::string> &args, std::ostream &out, std::ostream &err) {
  const Streams s{out, err};
  if (args.empty()) return s.usage("which command? (add, list, remove, data, jobs, forms, form)");
  if (args[0] == "--help" || args[0] == "-h") {
    out << kHelp;
    return 0;
  }
  for (const CommandRow &row : kCommands) {
    if (args[0] != row.name) continue;
    // A fresh machine: the layer makes its folders inside the root, not the root.
    std::error_code ignored;
    std::filesystem::create_directories(PlatTestRoot(), ignored);
    AsAdministrator admin;
    return row.run(s, args);
  }
  return s.usage("unknown command '" + args[0] + "'");
}

}  // namespace melv::spool
