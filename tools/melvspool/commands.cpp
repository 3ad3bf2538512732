// The melvspool commands over the platform layer's spooler calls.
#include "commands.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <span>
#include <string_view>
#include <utility>

#include "device_command.hpp"
#include "driver_files.hpp"
#include "driver_ini.hpp"
#include "install_files.hpp"
#include "own_setup_folder.hpp"
#include "printer_setup_record.hpp"
#include "melv/parse_number.hpp"
#include "plat/driverui.h"
#include "plat/files.h"
#include "plat/host.h"
#include "plat/module.h"
#include "plat/registry.h"
#include "plat/spooler.h"
#include "plat/testing.h"
#include "plat/version.h"
#include "queue_commands.hpp"
#include "tool_machine.hpp"
#include "values.hpp"

namespace melv::spool {

namespace {

namespace tool = melv::tool;

// Its name opens every message this file writes. The exits its text lists are the tool::kExit
// constants the commands return.
constexpr tool::Tool kTool{
    "melvspool",
    "usage: melvspool add NAME --driver-dir DIR [--devmode FILE] [--server NAME]\n"
    "                     [--attributes N] [--share NAME] [--port DIR]\n"
    "       melvspool list\n"
    "       melvspool remove NAME\n"
    "       melvspool data NAME [KEY [VALUE | --delete]]\n"
    "       melvspool jobs NAME\n"
    "       melvspool forms\n"
    "       melvspool form add NAME WIDTH HEIGHT | form delete NAME\n"
    "       melvspool device NAME [--profile FILE | --off | --on | --unreachable]\n"
    "Administers the platform layer's stand-in spooler in $MELVPLAT_ROOT.\n"
    "  add     installs the driver that DIR/driver.ini describes ([Driver] with Name,\n"
    "          DriverPath, DataFile, ConfigFile, HelpFile, DependentFiles) into the\n"
    "          driver folder and adds the printer, which its driver then sets up (the\n"
    "          printer-initialise event); --devmode FILE gives its default\n"
    "          device mode (dmSize + dmDriverExtra bytes; - reads the standard\n"
    "          input), --server makes it a\n"
    "          connection \\\\SERVER\\NAME, --attributes N its attributes (0x800: bidi);\n"
    "          --port DIR is the folder that receives its jobs (a platform path such\n"
    "          as C:\\ports\\kestro, or a host folder below the state root's drives/);\n"
    "          another port name (default nul:) keeps them in the spooler's own\n"
    "          folder. A file driver.ini names that DIR lacks is taken from the\n"
    "          project's build when it is one of its own: melvout.DLL, melvfilt.dll,\n"
    "          NRVJC64.DLL, nrvbma64.dll, NVBIDISS.dll (the last goes into the\n"
    "          system folder); this driver (DriverPath melvgr.dll) also gets the\n"
    "          job-control library NRVJC64.DLL it loads. Files already there are\n"
    "          replaced once every new one is written whole beside them: a job\n"
    "          printing keeps the files it has loaded, a failed add changes none,\n"
    "          and the renames of one killed half-way are finished by the next add\n"
    "          or melvprint job. An add under the name of a printer of the same driver\n"
    "          installs its files again and keeps the printer as it is: the repair of\n"
    "          a damaged file of the driver. An empty file, a library cut short or a\n"
    "          FIFO among DIR's files is refused, named\n"
    "  data    shows every printer-data value, one value, or sets or deletes one;\n"
    "          KEY is a value of PrinterDriverData or KEY\\NAME of another key;\n"
    "          VALUE is dword:N, binary:HEX, sz:TEXT or plain text\n"
    "  jobs    lists a printer's jobs and the port folder that holds their files\n"
    "  forms   lists the print server's forms; form add takes millimetres\n"
    "  device  shows the simulated printer behind NAME, attaches a device profile\n"
    "          (data/devices/ has the model's configurations; - reads the standard\n"
    "          input) or switches the printer on, off or out of reach\n"
    "  -h, --help     print this text\n"
    "      --version  print the driver's version\n"
    "Exit: 0 done, 1 refused, no such key or value or a faulty input file, 2 usage\n"
    "error, 3 no such printer or a damaged printer record, or a file, the state root\n"
    "or the standard output that cannot be read or written.\n"};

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
    {ERROR_CANTREAD, "the spooler's record of this printer is damaged and cannot be set aside"},
    {ERROR_DISK_FULL, "No space left on device"},
    {ERROR_FILE_EXISTS, "a form of that name exists"},
    {ERROR_INVALID_FORM_NAME, "no such form, or not a form name (1 to 63 characters)"},
    {ERROR_INVALID_FORM_SIZE, "not a form size"},
};

// Always appends the number. ERROR_INVALID_PRINTER_NAME gives "no such printer (N)"; a code
// missing from kErrorTexts gives "error (N)".
std::string error_text(DWORD code) {
  const auto it = kErrorTexts.find(code);
  return (it == kErrorTexts.end() ? std::string("error") : std::string(it->second)) + " (" + std::to_string(code) + ")";
}

// Chooses one of three wordings from the open's error. Every one returns kExitFileError, the exit
// the usage text gives for no such printer or a damaged printer record.
int printer_not_opened(std::ostream &err, const std::string &given, DWORD error) {
  err << kTool.name << ": "
      << (error == ERROR_INVALID_PRINTER_NAME ? tool::no_such_printer(given)
          : error == ERROR_BADDB || error == ERROR_CANTREAD ? tool::damaged_record_of_printer(given, error == ERROR_BADDB)
                                              : "cannot open printer '" + tool::escaped(given) + "': " + error_text(error))
      << "\n";
  // A damaged record is a printer that cannot be read, as every tool says.
  return tool::kExitFileError;
}

// A code for which tool::file_error_words has words is a file error, exit 3. Access denied is kept
// out of that wording. Like any code without such words, it is reported through error_text and
// exits as refused.
int change_not_made(std::ostream &err, const std::string &what, DWORD error) {
  const std::string words = error == ERROR_ACCESS_DENIED ? std::string() : tool::file_error_words(error);
  err << kTool.name << ": " << tool::escaped(what) << ": " << (words.empty() ? error_text(error) : words) << "\n";
  return words.empty() ? tool::kExitFaults : tool::kExitFileError;
}

namespace {

// What every command gets: the streams run was given, and `added`, which decides whether add hands
// a new local printer to its driver for set-up.
struct Streams {
  std::istream &in;
  std::ostream &out;
  std::ostream &err;
  AddedPrinter added = AddedPrinter::kRecordOnly;

  int usage(const std::string &message) const { return tool::usage_error(kTool, err, message); }
  // The message may repeat names from the input: it is shown escaped.
  int refused(const std::string &message) const {
    err << kTool.name << ": " << tool::escaped(message) << "\n";
    return tool::kExitFaults;
  }
};

// A printer handle that closes itself.
class Printer {
 public:
  Printer() = default;
  // Closes only a handle that open set; copying is deleted so that no two objects close the same
  // handle.
  ~Printer() {
    if (handle_ != nullptr) ClosePrinter(handle_);
  }
  Printer(const Printer &) = delete;
  Printer &operator=(const Printer &) = delete;

  // Commands that change or show a printer ask for PRINTER_ALL_ACCESS. driver_of_printer asks only
  // for PRINTER_READ.
  bool open(const std::string &name, DWORD access) {
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
    return OpenPrinterW(to_utf16(name).c_str(), &handle_, &defaults) != FALSE;
  }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_ = nullptr;
};

// Returns 0 when the printer is open. Otherwise returns the exit code after printer_not_opened's
// message, with the error read straight after OpenPrinterW.
int open_or_explain(const Streams &s, Printer &printer, const std::string &name) {
  if (printer.open(name, PRINTER_ALL_ACCESS)) return 0;
  return printer_not_opened(s.err, name, GetLastError());
}

// A file of the host ("-": the standard input); false after reporting why
// it cannot be read.
bool read_host_file(const Streams &s, const std::string &path, std::string &bytes) {
  // tool::read_input reports a failure on s.err itself; `bytes` is only changed on success.
  std::optional<std::string> read = tool::read_input(kTool, s.err, path, s.in);
  if (read) bytes = std::move(*read);
  return read.has_value();
}

// A device-mode file: the public part and the private bytes it announces.
bool check_devmode(const std::string &bytes, std::string &problem) {
  // kMinSize covers the public part up to and including dmFields, so dmSize and dmDriverExtra,
  // which lie before it, can be read once the file reaches it.
  constexpr size_t kMinSize = offsetof(DEVMODEW, dmFields) + sizeof(DWORD);
  if (bytes.size() < kMinSize) {
    problem = "is " + std::to_string(bytes.size()) + " bytes, shorter than a device mode";
    return false;
  }
  WORD size = 0, extra = 0;
  std::memcpy(&size, bytes.data() + offsetof(DEVMODEW, dmSize), sizeof size);
  std::memcpy(&extra, bytes.data() + offsetof(DEVMODEW, dmDriverExtra), sizeof extra);
  // dmSize may describe a shorter, older public part, but never one longer than this build's
  // DEVMODEW.
  if (size < kMinSize || size > sizeof(DEVMODEW)) {
    problem = "has dmSize " + std::to_string(size) + " (from " + std::to_string(kMinSize) + " to " +
              std::to_string(sizeof(DEVMODEW)) + ")";
    return false;
  }
  // The file must be exactly the public part plus the private bytes, summed in size_t. dmSize 200
  // with dmDriverExtra 56 needs 256 bytes, so 255 or 257 are refused.
  if (size_t{size} + extra != bytes.size()) {
    problem = "has dmSize " + std::to_string(size) + " + dmDriverExtra " + std::to_string(extra) + " = " +
              std::to_string(size + extra) + " bytes, but the file is " + std::to_string(bytes.size());
    return false;
  }
  return true;
}

// The project's own builds of the outside libraries a driver may name, found
// beside melvspool (<prefix>/bin/melvspool, <prefix>/lib/<file>).
constexpr const char *kProjectCompanions[] = {"melvout.DLL", "melvfilt.dll", "NRVJC64.DLL", "nrvbma64.dll",
                                             "NVBIDISS.dll"};

// What a printer of this driver loads besides the files its driver.ini
// names: the job-control library, from the project's build when the
// folder lacks it (melvjc and the driver's job fields need it).
constexpr const char *kDriverGraphics = "melvgr.dll";
constexpr const char *kDriverCompanions[] = {"NRVJC64.DLL"};

// Companions that live in the system folder, not the driver folder.
constexpr const char *kSystemCompanions[] = {"NVBIDISS.dll"};

// File names compare without regard to case, as the platform's do.
bool same_file(const std::string &file, const char *known) {
  // Compares lengths first, then each byte folded with tolower, so only ASCII letters ignore case:
  // "nrvjc64.dll" matches "NRVJC64.DLL".
  return file.size() == std::strlen(known) && std::equal(file.begin(), file.end(), known, [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

// add uses this to send a file to the system folder instead of the driver folder.
bool system_companion(const std::string &file) {
  return std::any_of(std::begin(kSystemCompanions), std::end(kSystemCompanions),
                     [&](const char *known) { return same_file(file, known); });
}

// Only names in kProjectCompanions are looked up. The program's path comes from /proc/self/exe;
// two levels up, then lib/, gives the file, spelt as in the list. For example,
// /opt/melv/bin/melvspool reads /opt/melv/lib/NRVJC64.DLL. An unreadable link or file gives
// nothing, and the caller falls back to its own error.
std::optional<std::string> project_companion(const std::string &file) {
  for (const char *known : kProjectCompanions) {
    if (!same_file(file, known)) continue;
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::nullopt;
    std::string bytes;
    int error = 0;
    if (!read_driver_file((program.parent_path().parent_path() / "lib" / known).string(), bytes, error))
      return std::nullopt;
    return bytes;
  }
  return std::nullopt;
}

// The port name for --port: a host folder below the state root's drives/
// becomes its platform path (made when missing, the owner's alone, as the
// layer makes its folders); anything else stays as given. A folder other
// users can write is refused: they could put their own jobs in the
// printer's place.
// The exit code of a refusal, 0 done.
int port_name(const std::string &given, std::u16string &port, std::string &problem) {
  // A name that does not start with "/" is kept as given, such as nul: or C:\ports\kestro, and is
  // not checked here.
  if (!given.starts_with("/")) {
    port = to_utf16(given);
    return 0;
  }
  // The folder is made before it is mapped. A folder that cannot be made leaves length 0 and is
  // reported like one outside drives/, as a usage error.
  const bool made = tool::make_owner_folders(given) == 0;
  WCHAR path[MAX_PATH];
  const DWORD length = made ? PlatPlatformPath(given.c_str(), path, MAX_PATH) : 0;
  // A length of MAX_PATH or more means the path did not fit the buffer, and counts as a failure
  // too.
  if (length == 0 || length >= MAX_PATH) {
    problem = "the port folder " + tool::escaped(given) + " does not lie below the state root's drives/ folder (" +
              std::string(PlatTestRoot()) + "/drives/c/... is C:\\...)";
    return tool::kExitUsage;
  }
  // Checked after the folder is made, so one that already existed with group or other write rights
  // is refused with exit 3.
  if (tool::others_can_write(given)) {
    problem = "the port folder " + tool::escaped(given) + " can be written by other users (chmod go-w)";
    return tool::kExitFileError;
  }
  port.assign(path, length);
  return 0;
}

// The companions a printer of this driver needs that the ini does not name
// and the build has, added to its dependent files.
void add_driver_companions(DriverIni &ini) {
  // Compares DriverPath with kDriverGraphics, ignoring case; any other driver gets no companions.
  if (!same_file(ini.driver_path, kDriverGraphics)) return;
  const std::vector<std::string> named = ini.files();
  for (const char *companion : kDriverCompanions) {
    const bool listed = std::any_of(named.begin(), named.end(), [&](const std::string &f) { return same_file(f, companion); });
    // A companion put among the dependent files is read by read_driver_source from DIR first and
    // otherwise from the build.
    if (!listed && project_companion(companion)) ini.dependent_files.emplace_back(companion);
  }
}

// Every add option takes a value; add refuses any option given twice.
constexpr tool::OptionRow kAddOptions[] = {{"driver-dir", 0, true}, {"devmode", 0, true}, {"server", 0, true},
                                            {"attributes", 0, true}, {"share", 0, true},  {"port", 0, true}};

// An option's value, or `fallback` when it was not given.
std::string given_or(const tool::Arguments &a, std::string_view name, const std::string &fallback = {}) {
  // An option given with an empty value stays empty; only an option not given takes the fallback,
  // as --port takes nul:.
  const std::string *value = a.value(name);
  return value ? *value : fallback;
}

// The driver of the printer `name` (empty when its record names none);
// nothing when there is no such printer.
std::optional<std::string> driver_of_printer(const std::string &name) {
  // Any failure to open gives nullopt, not only an unknown name, and add takes nullopt as no
  // printer of that name. The first GetPrinterW call only asks for the size.
  Printer printer;
  if (!printer.open(name, PRINTER_READ)) return std::nullopt;
  DWORD needed = 0;
  GetPrinterW(printer.get(), 2, nullptr, 0, &needed);
  std::vector<BYTE> block(needed);
  PRINTER_INFO_2W info{};
  // A record that cannot be read gives an empty driver name, which add compares with the ini's
  // name like any other.
  if (needed < sizeof info || !GetPrinterW(printer.get(), 2, block.data(), needed, &needed)) return std::string();
  // The fixed part is copied out for alignment; pDriverName still points into `block`, which lives
  // until to_utf8 has read it.
  std::memcpy(&info, block.data(), sizeof info);
  return info.pDriverName == nullptr ? std::string() : to_utf8(info.pDriverName);
}

// The driver's files as read from a source folder: name, bytes.
using Files = std::vector<std::pair<std::string, std::string>>;

// Reads DIR/driver.ini (its text in `ini_text`) and the files it names,
// each judged (driver_files.hpp): 0, else the exit code with its messages
// said.
int read_driver_source(const Streams &s, const std::filesystem::path &dir, DriverIni &ini, std::string &ini_text,
                       Files &files) {
  // Reads, parses and completes the ini, then reads each file in ini.files() order. add relies on
  // that order: the first three paths are the driver, data and config files, and the fourth is the
  // help file when there is one.
  const std::string ini_path = (dir / "driver.ini").string();
  // Read as the driver's files are: a FIFO in its place is never waited on.
  if (int error = 0; !read_driver_file(ini_path, ini_text, error))
    return tool::input_error(kTool, s.err, ini_path, error, tool::kLargestInput);
  // Every parse problem is printed after the ini's path, and nothing more is read.
  std::vector<std::string> problems;
  if (!parse_driver_ini(ini_text, ini, problems)) {
    for (const std::string &p : problems)
      s.err << kTool.name << ": " << tool::escaped(ini_path) << ":" << tool::escaped(p) << "\n";
    return tool::kExitFaults;
  }
  // Runs before the files are read, so an added companion is looked for in DIR first and then in
  // the build.
  add_driver_companions(ini);
  files.reserve(ini.files().size());
  for (const std::string &file : ini.files()) {
    std::string bytes;
    int error = 0;
    if (!read_driver_file((dir / file).string(), bytes, error)) {
      // A file of the project's own, not in DIR, comes from the build.
      std::optional<std::string> companion = error == ENOENT ? project_companion(file) : std::nullopt;
      if (!companion) return tool::input_error(kTool, s.err, (dir / file).string(), error, tool::kLargestInput);
      bytes = std::move(*companion);
    }
    // Each file, whether from DIR or the build, is judged by driver_file_problem; the first one
    // judged wrong ends the add with exit 1.
    if (const std::string problem = driver_file_problem(file, bytes); !problem.empty())
      return s.refused(tool::display_name((dir / file).string()) + ": " + problem);
    files.emplace_back(file, std::move(bytes));
  }
  return 0;
}

// melvprint's own set-up folder, made from the build alone
// (own_setup_folder.hpp): made anew when it is gone; one a file of which is
// damaged, or not as made, is refused naming that file, with the repair
// that sets the folder aside for the next add to make anew.
int read_own_setup_folder(const Streams &s, const std::string &dir, DriverIni &ini, Files &files) {
  // The build's files are found once; they serve both to make the folder and to compare it
  // afterwards.
  const BuildFiles build = find_build_files();
  {
    // Made while installs wait, so that no other add reads it half made.
    const InstallLock one_at_a_time;
    // The lock is held only while the folder is checked and perhaps made, and is released at the
    // closing brace, before the folder is read.
    if (!one_at_a_time.held()) return s.refused("cannot wait for another add: " + error_text(GetLastError()));
    struct stat st {};
    // Only a missing folder is made; any other lstat failure falls through to the read below,
    // which reports it.
    if (::lstat(dir.c_str(), &st) != 0 && errno == ENOENT) {
      std::string why;
      if (const int code = make_own_setup_folder(dir, build, why)) {
        s.err << kTool.name << ": " << tool::escaped(why) << "\n";
        return code;
      }
      s.err << kTool.name << ": note: " << tool::escaped(dir)
            << ": melvprint's set-up folder made anew from the build\n";
    }
  }
  std::ostringstream said;
  // The read reports into `said` instead of s.err, so only its first line is kept, then given the
  // repair below.
  const Streams quiet{s.in, s.out, said, s.added};
  std::string ini_text, line;  // the fault's line, escaped
  if (read_driver_source(quiet, dir, ini, ini_text, files) != 0) {
    // Keeps the first message and drops its prefix, the tool's name plus two characters:
    // "melvspool: X: gone" becomes "X: gone".
    line = said.str().substr(0, said.str().find('\n'));
    if (line.starts_with(kTool.name)) line.erase(0, std::strlen(kTool.name) + 2);
  } else {
    // A folder that reads whole is still compared with what the build makes; own_setup_damage is
    // empty when nothing differs.
    line = tool::escaped(own_setup_damage(dir, ini_text, files, build));
  }
  // A fault of either kind ends in the same line with the set-aside command, and exit 3.
  if (line.empty()) return 0;
  s.err << kTool.name << ": " << line << "; melvprint's set-up folder is made from the build: set it aside, and an "
        << "add from it makes it anew (" << tool::escaped(tool::set_aside_command(dir)) << ")\n";
  return tool::kExitFileError;
}

int add(const Streams &s, const tool::Arguments &a) {
  // a.options holds each occurrence, so the count catches a repeated option, such as a second
  // --port, as a usage error.
  if (a.operands.size() != 1) return s.usage("add: melvspool add NAME --driver-dir DIR");
  for (const tool::OptionRow &row : kAddOptions) {
    const auto count = std::count_if(a.options.begin(), a.options.end(),
                                     [&](const tool::Arguments::Given &g) { return g.name == row.name; });
    if (count > 1) return s.usage(std::string("add: --") + row.name + " is given twice");
  }
  const std::string &printer_name = a.operands.front();
  if (!a.has("driver-dir")) return s.usage("add: --driver-dir DIR is required");
  uint32_t attributes = 0;
  // Accepts any 32-bit number, decimal or 0x hex; 0x800 is the bidi attribute the usage text
  // names.
  if (const std::string *text = a.value("attributes")) {
    const std::optional<uint32_t> number = parse_number<uint32_t>(*text);
    if (!number)
      return s.usage("bad value for --attributes: '" + tool::escaped(*text) + "' (a 32-bit number, decimal or 0x hex)");
    attributes = *number;
  }
  // Checked in UTF-16 units. A name is refused when it is empty, longer than MAX_PRINTER_NAME,
  // holds a ',' or '\', or holds a control character below 0x20 or 0x7F.
  const std::u16string plain_name = to_utf16(printer_name);
  if (plain_name.empty() || plain_name.size() > MAX_PRINTER_NAME ||
      plain_name.find_first_of(u",\\") != std::u16string::npos ||
      std::any_of(plain_name.begin(), plain_name.end(), [](char16_t c) { return c < 0x20 || c == 0x7F; }))
    return s.usage("'" + tool::escaped(printer_name) +
                   "' is not a valid printer name (1 to 220 characters, no ',' or '\\')");
  std::string server = given_or(a, "server");
  if (server.starts_with("\\\\")) server.erase(0, 2);
  if (a.has("server") && (server.empty() || server.find_first_of("\\,") != std::string::npos))
    return s.usage("bad value for --server: '" + tool::escaped(given_or(a, "server")) + "' (a machine name)");

  // The driver's files, the device mode and the port are all read and checked before anything is
  // changed.
  const std::filesystem::path dir = given_or(a, "driver-dir");
  DriverIni ini;
  std::string ini_text;
  Files files;
  // melvprint's own set-up folder goes through the reader that can make it anew; any other folder
  // is read as given.
  if (const int code = is_own_setup_folder(dir.string()) ? read_own_setup_folder(s, dir.string(), ini, files)
                                                          : read_driver_source(s, dir, ini, ini_text, files))
    return code;
  std::string devmode;
  if (const std::string *file = a.value("devmode")) {
    // read_host_file has already said why the file cannot be read.
    if (!read_host_file(s, *file, devmode)) return tool::kExitFileError;
    std::string problem;
    if (!check_devmode(devmode, problem))
      return s.refused(tool::display_name(*file) + ": not a device mode: it " + problem);
  }

  std::u16string port16;
  std::string port_problem;
  // port_name's usage refusal is shown with the usage text; its file refusal is a plain message
  // with its own exit.
  if (const int refused = port_name(given_or(a, "port", "nul:"), port16, port_problem); refused == tool::kExitUsage)
    return s.usage(port_problem);
  else if (refused != 0) {
    s.err << kTool.name << ": " << port_problem << "\n";
    return refused;
  }
  // A server makes the printer a connection: server host and NAME P give \\host\P. That name is
  // looked up, added and reported.
  const std::string full_name = server.empty() ? printer_name : "\\\\" + server + "\\" + printer_name;
  // A printer of that name and driver gets the driver's files again, and
  // is kept as it is: the repair of a damaged file of its driver or of the
  // driver's record.
  const std::optional<std::string> existing_driver = driver_of_printer(full_name);
  // A printer of another driver is refused. One of the same driver takes the repair path below
  // once the files are installed.
  if (existing_driver && *existing_driver != ini.name)
    return s.refused("a printer named '" + full_name + "' exists already" +
                     (existing_driver->empty() ? "" : " (its driver is '" + *existing_driver + "')"));
  if (const std::string refused = driver_folder_refused(); !refused.empty()) {
    s.err << kTool.name << ": " << tool::escaped(refused) << "\n";
    return tool::kExitFileError;
  }
  const std::u16string folder = driver_folder(true);
  if (folder.empty()) return s.refused("cannot make the driver folder: " + error_text(GetLastError()));
  WCHAR system[MAX_PATH];
  // A length of 0 is a failure, and MAX_PATH or more means the path did not fit.
  const UINT system_length = GetSystemDirectoryW(system, MAX_PATH);
  if (system_length == 0 || system_length >= MAX_PATH) return s.refused("cannot find the system folder");
  std::vector<std::u16string> paths;
  std::vector<InstalledFile> installed;
  for (const auto &[file, bytes] : files) {
    // Each file goes to the driver folder, or to the system folder when it is a system companion;
    // `paths` keeps ini.files() order for the driver record.
    paths.push_back((system_companion(file) ? std::u16string(system, system_length) + u"\\" : folder) + to_utf16(file));
    installed.push_back({paths.back(), bytes});
  }
  // Adds run one at a time, from their files to the driver's set-up of the
  // printer, which the record kept before the printer is added makes whole
  // should this add be killed.
  const InstallLock one_at_a_time;
  // Taken only after every check and held until add returns, so the files, the driver record, the
  // printer and its set-up are all done under one lock.
  if (!one_at_a_time.held()) return s.refused("cannot wait for another add: " + error_text(GetLastError()));
  size_t failed = 0;
  std::string why, repaired;
  std::error_code absolute_failed;
  // Passing an error_code keeps absolute() from throwing.
  const std::string source = std::filesystem::absolute(dir, absolute_failed).lexically_normal().string();
  const bool installed_whole = install_files(installed, source, failed, why, repaired);
  if (!repaired.empty())
    s.err << kTool.name << ": note: " << tool::escaped(repaired) << ": removed, nothing of it renamed\n";
  if (!installed_whole) {
    // `failed` below files.size() names the file that could not be written; any other value means
    // no single file is to blame.
    if (failed < files.size())
      s.err << kTool.name << ": cannot copy " << tool::escaped(files[failed].first) << " into the "
            << (system_companion(files[failed].first) ? "system" : "driver") << " folder: " << why << "\n";
    else
      s.err << kTool.name << ": cannot install the driver's files: " << why << "\n";
    return tool::kExitFileError;
  }
  const std::u16string driver_name = to_utf16(ini.name);
  std::u16string dependents;
  // Dependents start after the driver, data and config files, plus the help file when there is
  // one: index 4 with a help file, else 3. Each path ends in a null, and one more null ends the
  // list, so dependents a and b give a\0b\0\0.
  for (size_t i = ini.help_file.empty() ? 3 : 4; i < paths.size(); ++i) (dependents += paths[i]) += u'\0';
  dependents += u'\0';
  DRIVER_INFO_3W driver{};
  driver.cVersion = 3;
  driver.pName = const_cast<LPWSTR>(driver_name.c_str());
  driver.pDriverPath = paths[0].data();
  driver.pDataFile = paths[1].data();
  driver.pConfigFile = paths[2].data();
  driver.pHelpFile = ini.help_file.empty() ? nullptr : paths[3].data();
  // A list holding only the closing null means no dependents, so it is passed as null.
  driver.pDependentFiles = dependents.size() > 1 ? dependents.data() : nullptr;
  if (!AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&driver)))
    return s.refused("cannot install driver '" + ini.name + "': " + error_text(GetLastError()));

  // An existing printer of this driver has had its files and driver record written again, and is
  // not touched further.
  if (existing_driver) {
    s.out << "installed driver '" << tool::escaped(ini.name) << "' again; printer '" << tool::escaped(full_name)
          << "' kept as it is\n";
    return 0;
  }
  const std::u16string name16 = to_utf16(full_name), server16 = server.empty() ? u"" : u"\\\\" + to_utf16(server);
  const std::u16string share16 = to_utf16(given_or(a, "share"));
  PRINTER_INFO_2W info{};
  info.pPrinterName = const_cast<LPWSTR>(name16.c_str());
  info.pServerName = server.empty() ? nullptr : const_cast<LPWSTR>(server16.c_str());
  info.pShareName = share16.empty() ? nullptr : const_cast<LPWSTR>(share16.c_str());
  info.pPortName = const_cast<LPWSTR>(port16.c_str());
  info.pDriverName = driver.pName;
  info.Attributes = attributes;
  info.pDevMode = devmode.empty() ? nullptr : reinterpret_cast<LPDEVMODEW>(devmode.data());
  // A connection is set up by its server; a local printer by its driver.
  const bool set_up = s.added == AddedPrinter::kSetUpByDriver && server.empty();
  // The set-up record is kept before the printer exists. It is dropped after a failed add or after
  // the set-up, whether that succeeds or not.
  if (set_up && !keep_setup_record(name16, why))
    return change_not_made(s.err, "cannot keep the record of the printer's set-up: " + why, ERROR_ACCESS_DENIED);
  HANDLE added = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
  if (added == nullptr) {
    // Read before drop_setup_record, whose own calls could change the last error.
    const DWORD error = GetLastError();
    if (set_up) drop_setup_record();
    // ERROR_CANTREAD is still reported with this message, but returns exit 3.
    const int refused = s.refused("cannot add printer '" + full_name + "': " + error_text(error));
    // A record of the name that cannot be read stands in the way: as every tool says of one.
    return error == ERROR_CANTREAD ? tool::kExitFileError : refused;
  }
  ClosePrinter(added);
  if (set_up) {
    const bool initialised = initialise_printer(paths[2], name16);
    // Read before drop_setup_record, for the same reason.
    const DWORD error = GetLastError();
    drop_setup_record();
    if (!initialised)
      return s.refused("added printer '" + full_name + "', but its driver could not set it up: " + error_text(error));
  }
  s.out << "added printer '" << tool::escaped(full_name) << "' with driver '" << tool::escaped(ini.name) << "'\n";
  return 0;
}

// A name the spooler keeps, shown escaped: any program may have stored it.
std::string text(LPCWSTR p) { return p == nullptr ? std::string() : tool::escaped(to_utf8(p)); }

int list(const Streams &s, const tool::Arguments &a) {
  if (!a.operands.empty()) return s.usage("list takes no arguments");
  DWORD needed = 0, count = 0;
  std::vector<BYTE> block;
  const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
  // The first call has an empty buffer and reports the size needed. The buffer grows to that size
  // and the call repeats until it succeeds, so printers added meanwhile are covered.
  while (!EnumPrintersW(flags, nullptr, 2, block.data(), static_cast<DWORD>(block.size()), &needed, &count)) {
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return s.refused("cannot list printers: " + error_text(GetLastError()));
    block.resize(needed);
  }
  if (count == 0) s.out << "no printers\n";
  for (DWORD i = 0; i < count; ++i) {
    PRINTER_INFO_2W info;
    // The records lie one after another from the start of the block; each is copied out for
    // alignment, with its strings still pointing into `block`.
    std::memcpy(&info, block.data() + i * sizeof info, sizeof info);
    char attributes[16];
    // Prints eight hex digits: the bidi attribute shows as 0x00000800.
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

int remove(const Streams &s, const tool::Arguments &a) {
  if (a.operands.size() != 1) return s.usage("remove: melvspool remove NAME");
  const std::string &name = a.operands.front();
  Printer printer;
  if (const int failed = open_or_explain(s, printer, name); failed != 0) return failed;
  // The Printer object closes the handle afterwards, whatever the deletion's result.
  if (!DeletePrinter(printer.get()))
    return s.refused("cannot remove '" + tool::escaped(name) + "': " + error_text(GetLastError()));
  s.out << "removed printer '" << tool::escaped(name) << "'\n";
  return 0;
}

// "KEY\NAME" -> key and value name; a bare name is in PrinterDriverData.
bool split_key(const std::string &argument, std::u16string &key, std::u16string &name) {
  // Splits at the last backslash: "Options\Sub\Color" gives key "Options\Sub" and name "Color",
  // and "Color" alone is in PrinterDriverData. "Key\" (empty name), "\Color" (empty key) and
  // "A\\Color" (key ending in '\') are refused.
  const size_t slash = argument.rfind('\\');
  key = slash == std::string::npos ? u"PrinterDriverData" : to_utf16(argument.substr(0, slash));
  name = to_utf16(slash == std::string::npos ? argument : argument.substr(slash + 1));
  return !name.empty() && !key.empty() && key.front() != u'\\' && key.back() != u'\\';
}

// Every value under `key` and its subkeys, as "KEY\NAME = VALUE" lines.
void show_tree(const Streams &s, HANDLE printer, const std::u16string &key, size_t &shown) {
  DWORD needed = 0, count = 0;
  // The root, an empty key, shows no values; only its subkeys are walked. For any other key the
  // first call asks for the size, and only an ERROR_MORE_DATA answer leads to reading the values.
  if (!key.empty() && EnumPrinterDataExW(printer, key.c_str(), nullptr, 0, &needed, &count) == ERROR_MORE_DATA) {
    std::vector<BYTE> values(needed);
    if (EnumPrinterDataExW(printer, key.c_str(), values.data(), needed, &needed, &count) == ERROR_SUCCESS) {
      for (DWORD i = 0; i < count; ++i) {
        PRINTER_ENUM_VALUESW v;
        // Each entry is copied out for alignment; its name and data point into `values`, and a
        // null pData shows as empty data.
        std::memcpy(&v, values.data() + i * sizeof v, sizeof v);
        const std::string_view data(reinterpret_cast<const char *>(v.pData), v.pData == nullptr ? 0 : v.cbData);
        s.out << tool::escaped(to_utf8(key)) << "\\" << text(v.pValueName) << " = " << format_value(v.dwType, data) << "\n";
        ++shown;
      }
    }
  }
  if (EnumPrinterKeyW(printer, key.c_str(), nullptr, 0, &needed) != ERROR_MORE_DATA) return;
  // The subkeys come as null-terminated names ended by an empty one; needed is in bytes, so half
  // of it is in char16_t.
  std::u16string list(needed / 2, u'\0');
  if (EnumPrinterKeyW(printer, key.c_str(), list.data(), needed, &needed) != ERROR_SUCCESS) return;
  for (size_t at = 0; at < list.size() && list[at] != 0;) {
    const std::u16string sub(list.c_str() + at);
    at += sub.size() + 1;
    // A subkey's path is the parent's plus a backslash, or just its name under the root; `shown`
    // counts every value printed at any depth.
    show_tree(s, printer, key.empty() ? sub : key + u"\\" + sub, shown);
  }
}

constexpr tool::OptionRow kDataOptions[] = {{"delete", 0, false}};

int data(const Streams &s, const tool::Arguments &a) {
  const bool deleting = a.has("delete");
  const std::vector<std::string> &args = a.operands;  // NAME [KEY [VALUE]]
  // One operand shows every value; two show one value or, with --delete, delete it; three set it.
  if (args.empty() || args.size() > 3 || (deleting && args.size() != 2))
    return s.usage("data: melvspool data NAME [KEY [VALUE | --delete]]");
  std::u16string key, name;
  // The key and the new value are parsed before the printer is opened, so their usage errors come
  // first.
  if (args.size() > 1 && !split_key(args[1], key, name))
    return s.usage("'" + tool::escaped(args[1]) +
                   "' is not a printer-data key: give a value name, or KEY\\NAME for a value of another key");
  DataValue value;
  std::string problem;
  if (args.size() == 3 && !parse_value(args[2], value, problem)) return s.usage(problem);
  Printer printer;
  if (const int failed = open_or_explain(s, printer, args[0]); failed != 0) return failed;
  if (args.size() == 1) {
    size_t shown = 0;
    show_tree(s, printer.get(), u"", shown);
    if (shown == 0) s.out << "no printer data\n";
    return 0;
  }
  const std::string where = "'" + tool::escaped(args[1]) + "' of printer '" + tool::escaped(args[0]) + "'";
  DWORD result = 0;
  if (deleting) {
    result = DeletePrinterDataExW(printer.get(), key.c_str(), name.c_str());
  } else if (args.size() == 3) {
    result = SetPrinterDataExW(printer.get(), key.c_str(), name.c_str(), value.type,
                               reinterpret_cast<const BYTE *>(value.bytes.data()), static_cast<DWORD>(value.bytes.size()));
  } else {
    DWORD type = 0, needed = 0;
    std::vector<BYTE> bytes;
    // Starts with an empty buffer and grows it to `needed` for as long as the call answers
    // ERROR_MORE_DATA, so a value that grew meanwhile is read again.
    do {
      bytes.resize(needed);
      result = GetPrinterDataExW(printer.get(), key.c_str(), name.c_str(), &type, bytes.data(),
                                 static_cast<DWORD>(bytes.size()), &needed);
    } while (result == ERROR_MORE_DATA);
    if (result == ERROR_SUCCESS)
      s.out << format_value(type, std::string_view(reinterpret_cast<const char *>(bytes.data()), needed)) << "\n";
  }
  // A missing value, whether it was being read or deleted, is a refusal with exit 1; other
  // failures go through change_not_made.
  if (result == ERROR_FILE_NOT_FOUND) return s.refused("no value " + where);
  if (result != ERROR_SUCCESS) return change_not_made(s.err, "cannot change " + where, result);
  if (deleting) s.out << "deleted " << where << "\n";
  if (args.size() == 3) s.out << "set " << where << " to " << format_value(value.type, value.bytes) << "\n";
  return 0;
}

// The commands by name, with the options each takes.
struct CommandRow {
  const char *name;
  int (*run)(const Streams &, const tool::Arguments &);
  // The options this command's arguments are parsed with; empty for a command that takes none.
  std::span<const tool::OptionRow> options;
};
// The forms and jobs commands take the command word first (queue_commands.hpp).
std::vector<std::string> with_command(const char *command, const tool::Arguments &a) {
  // Puts the command word back in front of the operands: "forms" with no operands gives {"forms"}.
  std::vector<std::string> args{command};
  args.insert(args.end(), a.operands.begin(), a.operands.end());
  return args;
}
int forms(const Streams &s, const tool::Arguments &a) { return list_forms(s.out, s.err, with_command("forms", a)); }
int form(const Streams &s, const tool::Arguments &a) { return change_form(s.out, s.err, with_command("form", a)); }
int jobs(const Streams &s, const tool::Arguments &a) { return list_jobs(s.out, s.err, with_command("jobs", a)); }
// device gets the parsed arguments themselves and the input stream, which it reads a profile from
// when given "-".
int simulated_device(const Streams &s, const tool::Arguments &a) { return device(s.in, s.out, s.err, a); }

// run finds a command here by its exact name, case included.
const CommandRow kCommands[] = {{"add", add, kAddOptions},     {"list", list, {}},   {"remove", remove, {}},
                                {"data", data, kDataOptions},  {"jobs", jobs, {}},   {"forms", forms, {}},
                                {"form", form, {}},            {"device", simulated_device, kDeviceOptions}};

// The host's owner administers the stand-in, whatever identity the
// settings give the driver.
struct AsAdministrator {
  // The layer's spooler acts with administering rights for as long as the object lives.
  AsAdministrator() { PlatSpoolerActAsAdministrator(TRUE); }
  ~AsAdministrator() { PlatSpoolerActAsAdministrator(FALSE); }
};

}  // namespace

int run(const std::vector<std::string> &args, std::istream &in, std::ostream &out, std::ostream &err,
        AddedPrinter added) {
  const Streams s{in, out, err, added};
  tool::Arguments global;
  // Parsing stops at the first operand, so the command word and everything after it, options
  // included, are parsed with that command's own table.
  if (const auto done = tool::parse_arguments(kTool, {}, args, global, out, err, tool::Operands::stop_at_first))
    return *done;
  if (global.operands.empty()) return s.usage("which command? (add, list, remove, data, jobs, forms, form, device)");
  const std::string &command = global.operands.front();
  for (const CommandRow &row : kCommands) {
    if (command != row.name) continue;
    tool::Arguments arguments;
    const std::vector<std::string> rest(global.operands.begin() + 1, global.operands.end());
    if (const auto done = tool::parse_arguments(kTool, row.options, rest, arguments, out, err)) return *done;
    // Checked only after both parses have succeeded, so their outcomes and an unknown command need
    // no state root.
    if (!tool::check_state_root(kTool, err)) return tool::kExitFileError;
    // Held only while the command runs, and given up when run returns.
    AsAdministrator admin;
    return row.run(s, arguments);
  }
  // Reached only when no row's name matches.
  return s.usage("unknown command '" + tool::escaped(command) + "'");
}

}  // namespace melv::spool
