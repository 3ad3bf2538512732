// A simulated printer's device profile: what the bidirectional manager
// answers for one printer (plat/bidi.h describes the file), read from
// <state root>/devices/<printer>.ini. Shared by the manager, melvspool
// (which attaches and switches profiles) and the fuzz target.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "plat/types.h"

namespace melv::bidi {

inline constexpr size_t kMaxProfileBytes = 64 * 1024;
inline constexpr size_t kMaxModelChars = 32;
inline constexpr size_t kMaxVersionChars = 63;
inline constexpr size_t kMaxMediaNameChars = 255;

enum class Power { On, Off, Unreachable };

struct Tray {
  uint32_t key = 0;
  uint32_t paper = 0;
  uint32_t media = 0;
  uint32_t attributes = 0;
};

struct CustomMedia {
  uint32_t code = 0;
  uint32_t charset = 0;
  std::string name;  // in the ANSI code page
};

struct DeviceProfile {
  std::u16string model;
  Power power = Power::On;
  DWORD open_error = 0;  // 0: ERROR_BAD_NETPATH
  DWORD query_error = 0;
  bool size_call_denied = false;
  // Texts in the ANSI code page; empty ones are not answered.
  std::string system_version;
  std::string emulation_version;
  std::string other;
  uint32_t memory_megabytes = 0;  // 0: no memory record
  uint32_t memory_type = 0;       // 0: the printer does not say
  std::vector<Tray> trays;
  std::vector<uint32_t> options;
  std::vector<CustomMedia> media;
};

// Parses a profile; false with one "LINE: what" message per problem.
bool parse_device_profile(std::string_view text, DeviceProfile &out, std::vector<std::string> &problems);

// The profile file of a printer name (host path).
std::string device_profile_file(std::u16string_view printer);

// The profile text with [Printer] Power set to `power` ("on", "off",
// "unreachable"), every other line kept; false with the problems of a
// profile that does not parse.
bool with_power(std::string_view text, std::string_view power, std::string &out, std::vector<std::string> &problems);

}  // namespace melv::bidi
