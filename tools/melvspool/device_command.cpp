// melvspool device: attaches a device profile to a printer and switches
// the simulated printer on and off.
#include "device_command.hpp"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "commands.hpp"
#include "device_profile.hpp"
#include "plat/errors.h"
#include "plat/spooler.h"
#include "queue_commands.hpp"
#include "values.hpp"

namespace melv::spool {

namespace {

int refused(std::ostream &err, const std::string &message) {
  err << "melvspool: " << message << "\n";
  return kExitRefused;
}

int bad(std::ostream &err, const std::string &message, bool usage) {
  err << "melvspool: " << message << (usage ? "\n(try melvspool --help)\n" : "\n");
  return kExitUsage;
}

std::optional<std::string> read_whole(const std::filesystem::path &path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the file in one step, so the manager never reads half of it.
bool write_whole(const std::filesystem::path &path, const std::string &text) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  const std::filesystem::path temporary = path.string() + ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!(out << text)) return false;
  }
  std::filesystem::rename(temporary, path, ec);
  return !ec;
}

// The printer's name as the spooler spells it; empty after a message.
std::u16string printer_name(const std::string &given, std::ostream &err, int &failed) {
  HANDLE h = nullptr;
  PRINTER_DEFAULTSW read{nullptr, nullptr, PRINTER_READ};
  if (!OpenPrinterW(to_utf16(given).c_str(), &h, &read)) {
    const DWORD error = GetLastError();
    failed = refused(err, error == ERROR_INVALID_PRINTER_NAME ? "no printer named '" + given + "'"
                                                              : "cannot open printer '" + given + "': " + error_text(error));
    return {};
  }
  DWORD needed = 0;
  GetPrinterW(h, 2, nullptr, 0, &needed);
  std::vector<BYTE> block(needed);
  std::u16string name;
  if (needed > 0 && GetPrinterW(h, 2, block.data(), needed, &needed)) {
    PRINTER_INFO_2W info;
    std::memcpy(&info, block.data(), sizeof info);
    if (info.pPrinterName != nullptr) name = info.pPrinterName;
  }
  ClosePrinter(h);
  if (name.empty()) failed = refused(err, "cannot read printer '" + given + "': " + error_text(GetLastError()));
  return name;
}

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

int show(std::ostream &out, std::ostream &err, const std::string &printer, const std::filesystem::path &file) {
  const std::optional<std::string> text = read_whole(file);
  if (!text) {
    out << printer << ": no device profile (" << file.string() << "): the printer does not answer\n";
    return 0;
  }
  melv::bidi::DeviceProfile profile;
  std::vector<std::string> problems;
  if (!melv::bidi::parse_device_profile(*text, profile, problems)) {
    for (const std::string &p : problems) err << file.string() << ":" << p << "\n";
    return refused(err, "the device profile of '" + printer + "' is damaged; the manager refuses it");
  }
  out << printer << ": " << to_utf8(profile.model) << ", " << power_word(profile.power) << ", " << profile.trays.size()
      << " trays, " << profile.options.size() << " options, " << profile.media.size() << " custom media ("
      << file.string() << ")\n";
  return 0;
}

}  // namespace

int device(std::ostream &out, std::ostream &err, const std::vector<std::string> &args) {
  if (args.size() < 2 || args[1].starts_with("--"))
    return bad(err, "device: which printer? (melvspool device NAME [--profile FILE | --off | --on])", true);
  const bool profile = args.size() == 4 && args[2] == "--profile";
  const bool power = args.size() == 3 && (args[2] == "--off" || args[2] == "--on" || args[2] == "--unreachable");
  if (args.size() > 2 && !profile && !power)
    return bad(err, "device: melvspool device NAME [--profile FILE | --off | --on | --unreachable]", true);
  int failed = 0;
  const std::u16string name = printer_name(args[1], err, failed);
  if (name.empty()) return failed;
  const std::filesystem::path file = melv::bidi::device_profile_file(name);
  if (args.size() == 2) return show(out, err, args[1], file);

  const std::optional<std::string> text = read_whole(profile ? std::filesystem::path(args[3]) : file);
  if (!text)
    return profile ? bad(err, "cannot read the device profile " + args[3], false)
                   : refused(err, "'" + args[1] + "' has no device profile; attach one with --profile FILE");
  std::string changed = *text;
  std::vector<std::string> problems;
  melv::bidi::DeviceProfile parsed;
  const bool good = profile ? melv::bidi::parse_device_profile(*text, parsed, problems)
                            : melv::bidi::with_power(*text, args[2].substr(2), changed, problems);
  if (!good) {
    for (const std::string &p : problems) err << (profile ? args[3] : file.string()) << ":" << p << "\n";
    return bad(err, "the device profile has faults; nothing changed", false);
  }
  if (!write_whole(file, changed)) return refused(err, "cannot write " + file.string());
  if (profile)
    out << "attached " << args[3] << " to '" << args[1] << "'\n";
  else
    out << "'" << args[1] << "' is now " << args[2].substr(2) << "\n";
  return 0;
}

}  // namespace melv::spool
