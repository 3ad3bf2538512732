// The text form of the files the companions keep for what lies outside the
// machine (a simulated printer's profile, a print server's copy of a
// printer): UTF-8 lines of "[Section]" headers and "Key = value" entries.
//
// Rules: an optional byte-order mark; '\n' or "\r\n" line ends; lines of at
// most kMaxLine bytes; blank lines and lines starting with ';' or '#' are
// comments, as is everything from " ;" (a space, then ';') on an entry
// line; section and key names compare without regard to ASCII case, and
// each may appear only once; every entry belongs to a section. Text that is
// not UTF-8, a NUL byte or a file larger than the caller's limit is refused.
// The parser reports every broken line, not just the first.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace melv::companion {

inline constexpr size_t kMaxLine = 4096;

struct ProfileEntry {
  std::string key;
  std::string value;
  size_t line = 0;  // 1-based
};

struct ProfileSection {
  std::string name;
  size_t line = 0;
  std::vector<ProfileEntry> entries;

  const ProfileEntry *find(std::string_view key) const;
};

struct ProfileText {
  std::vector<ProfileSection> sections;

  const ProfileSection *find(std::string_view name) const;
};

// Parses `text`; false with one "LINE: what" message per problem.
bool parse_profile_text(std::string_view text, size_t max_bytes, ProfileText &out, std::vector<std::string> &problems);

// A 32-bit number, decimal or 0x hexadecimal, nothing else on the value.
bool parse_u32(std::string_view text, uint32_t &out);
// "a, b, c" -> its items, trimmed (an empty text gives none).
std::vector<std::string_view> split_list(std::string_view text);
// Compares names without regard to ASCII case.
bool same_name(std::string_view a, std::string_view b);
std::string_view trim(std::string_view text);

}  // namespace melv::companion
