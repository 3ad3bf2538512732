// driver.ini: the description of a driver's files in a folder that
// `melvspool add --driver-dir` installs from. UTF-8 text (a byte-order mark
// is allowed), one section and key lines:
//
//   [Driver]
//   Name = Kestro MELV Driver          ; the driver's name
//   DriverPath = melvgr.dll            ; required
//   DataFile = kestro.mdd              ; required
//   ConfigFile = melvui.dll            ; required
//   HelpFile = melvuius.hlp            ; optional
//   DependentFiles = melvexc.dll, devdata.dll   ; optional, comma-separated
//
// Keys compare without regard to case; blank lines and lines starting with
// ';' or '#' are comments, as is a ';' after a value. File entries are plain
// file names in the folder (no path, at most 200 characters).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace melv::spool {

struct DriverIni {
  std::string name;
  std::string driver_path;
  std::string data_file;
  std::string config_file;
  std::string help_file;  // empty when none
  std::vector<std::string> dependent_files;

  // Every file the driver consists of, in the order above.
  std::vector<std::string> files() const;
};

// Parses the text; false with one message per problem ("LINE: what"),
// every problem of the file, not just the first.
bool parse_driver_ini(std::string_view text, DriverIni &out, std::vector<std::string> &problems);

// A plain file name as driver.ini may give one.
bool is_plain_file_name(std::string_view name);

}  // namespace melv::spool
