// melvspool device: attaches a device profile to a printer and switches
// the simulated printer on and off.
#include "device_command.hpp"

#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

#include "device_profile.hpp"
#include "plat/errors.h"
#include "plat/spooler.h"
#include "queue_commands.hpp"
#include "values.hpp"

namespace melv::spool {

namespace {

namespace tool = melv::tool;

constexpr tool::Tool kTool{"melvspool", "usage: melvspool device NAME [--profile FILE | --off | --on | --unreachable]\n"};

// Escapes the whole message before writing "melvspool: message", and answers exit code 1.
int faults(std::ostream &err, const std::string &message) {
  err << kTool.name << ": " << tool::escaped(message) << "\n";
  return tool::kExitFaults;
}

// Replaces the file in one step (write_output renames a whole temporary),
// so the manager never reads half of it. It lies under the state root,
// whose files are the owner's alone.
bool replace_file(std::ostream &err, const std::filesystem::path &path, const std::string &text) {
  std::error_code ec;
  // create_directories returns true only when it made a folder, so only a newly made parent folder
  // is narrowed to owner_all. An existing one keeps its mode.
  if (std::filesystem::create_directories(path.parent_path(), ec))
    std::filesystem::permissions(path.parent_path(), std::filesystem::perms::owner_all, ec);
  if (!tool::write_output(kTool, err, path.string(), text)) return false;
  // The mode is narrowed after write_output has put the file in place. A failure here does not
  // fail the call.
  std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, ec);
  return true;
}

// The printer's name as the spooler spells it; empty after a message.
std::u16string printer_name(const std::string &given, std::ostream &err, int &failed) {
  HANDLE h = nullptr;
  PRINTER_DEFAULTSW read{nullptr, nullptr, PRINTER_READ};
  // A printer that cannot be opened goes through printer_not_opened, which sets the exit code the
  // caller returns.
  if (!OpenPrinterW(to_utf16(given).c_str(), &h, &read)) {
    failed = printer_not_opened(err, given, GetLastError());
    return {};
  }
  DWORD needed = 0;
  // This first call, with no buffer, only learns the size the info block needs.
  GetPrinterW(h, 2, nullptr, 0, &needed);
  std::vector<BYTE> block(needed);
  std::u16string name;
  if (needed > 0 && GetPrinterW(h, 2, block.data(), needed, &needed)) {
    PRINTER_INFO_2W info;
    // The header is copied out because the byte block need not be aligned for PRINTER_INFO_2W.
    // pPrinterName still points into `block`, so the name is copied at once, while `block` lives.
    std::memcpy(&info, block.data(), sizeof info);
    if (info.pPrinterName != nullptr) name = info.pPrinterName;
  }
  ClosePrinter(h);
  // An empty name, whether from a failed read or a null name, is reported as faults (exit 1) with
  // the last error.
  if (name.empty()) failed = faults(err, "cannot read printer '" + tool::escaped(given) + "': " + error_text(GetLastError()));
  return name;
}

// Each enumerator returns inside the switch, so "?" is reached only by a value outside them.
const char *power_word(melv::bidi::Power power) {
  switch (power) {
    case melv::bidi::Power::On:
      return "on";
    case melv::bidi::Power::Off:
      return "off";
    case melv::bidi::Power::Unreachable:
      return "unreachable";
  }
  return "?";
}

// Each problem starts with its line number (per the header), so the lines read FILE:LINE: what.
// One summary then gives exit 1.
int report(std::ostream &err, const std::string &file, const std::vector<std::string> &problems,
           const std::string &what) {
  for (const std::string &p : problems) err << kTool.name << ": " << tool::display_name(file) << ":" << p << "\n";
  return faults(err, what);
}

// A missing profile (ENOENT) is not an error: it is shown as a printer that does not answer, with
// exit 0. Any other read error is a file error (3).
int show(std::ostream &out, std::ostream &err, const std::string &printer, const std::string &file) {
  std::string text;
  int error = 0;
  if (!tool::read_file(file, text, error)) {
    if (error != ENOENT) return tool::file_error(kTool, err, file, "read", error);
    out << tool::escaped(printer) << ": no device profile (" << file << "): the printer does not answer\n";
    return tool::kExitDone;
  }
  melv::bidi::DeviceProfile profile;
  std::vector<std::string> problems;
  if (!melv::bidi::parse_device_profile(text, profile, problems))
    return report(err, file, problems, "the device profile of '" + tool::escaped(printer) + "' has faults; the manager refuses it");
  out << tool::escaped(printer) << ": " << to_utf8(profile.model) << ", " << power_word(profile.power) << ", "
      << profile.trays.size() << " trays, " << profile.options.size() << " options, " << profile.media.size()
      << " custom media (" << file << ")\n";
  return tool::kExitDone;
}

}  // namespace

int device(std::istream &in, std::ostream &out, std::ostream &err, const tool::Arguments &a) {
  const char *switches[] = {"off", "on", "unreachable"};
  const char *power = nullptr;
  // `given` counts the modes chosen. For example, --off --on gives 2, a usage error. A count of 0
  // only shows the profile.
  int given = a.has("profile") ? 1 : 0;
  for (const char *word : switches)
    if (a.has(word)) {
      power = word;
      ++given;
    }
  if (a.operands.size() != 1 || given > 1)
    return tool::usage_error(kTool, err, "device: melvspool device NAME [--profile FILE | --off | --on | --unreachable]");
  int failed = 0;
  // The profile file is derived from the spooler's spelling of the name, not from the argument as
  // typed.
  const std::u16string name = printer_name(a.operands[0], err, failed);
  if (name.empty()) return failed;
  const std::string file = melv::bidi::device_profile_file(name);
  if (given == 0) return show(out, err, a.operands[0], file);

  std::string changed;
  std::vector<std::string> problems;
  // The new profile is parsed only to check it. The text stored is the given text, unchanged.
  if (const std::string *source = a.value("profile"); source != nullptr) {
    const std::optional<std::string> text = tool::read_input(kTool, err, *source, in);
    if (!text) return tool::kExitFileError;
    melv::bidi::DeviceProfile parsed;
    if (!melv::bidi::parse_device_profile(*text, parsed, problems))
      return report(err, *source, problems, "the device profile has faults; nothing changed");
    changed = *text;
  } else {
    std::string text;
    int error = 0;
    if (!tool::read_file(file, text, error)) {
      if (error != ENOENT) return tool::file_error(kTool, err, file, "read", error);
      return faults(err, "'" + tool::escaped(a.operands[0]) + "' has no device profile; attach one with --profile FILE");
    }
    if (!melv::bidi::with_power(text, power, changed, problems))
      return report(err, file, problems, "the device profile has faults; nothing changed");
  }
  // The file is written only after every check has passed, so a fault leaves the old profile in
  // place.
  if (!replace_file(err, file, changed)) return tool::kExitFileError;
  // A null `power` means the --profile branch ran, so value("profile") is non-null here.
  if (power == nullptr)
    out << "attached " << tool::display_name(*a.value("profile")) << " to '" << tool::escaped(a.operands[0]) << "'\n";
  else
    out << "'" << tool::escaped(a.operands[0]) << "' is now " << power << "\n";
  return tool::kExitDone;
}

}  // namespace melv::spool
