// The device-profile reader: each section and key of the file is one row of
// a table, checked and stored by its row.
#include "device_profile.hpp"

#include <algorithm>
#include <iterator>

#include "companion.hpp"
#include "plat/errors.h"
#include "profile_text.hpp"
#include "texts.hpp"

namespace melv::bidi {

namespace {

using melv::companion::ProfileEntry;
using melv::companion::ProfileSection;
using melv::companion::same_name;

// Messages take the form "LINE: key: what" in the caller's vector. The readers return nothing, so
// parse_device_profile judges success only by whether this vector is empty.
struct Problems {
  std::vector<std::string> &list;
  void add(const ProfileEntry &e, const std::string &what) const {
    list.push_back(std::to_string(e.line) + ": " + e.key + ": " + what);
  }
};

// "'text' what", built by appending (gcc 12 at -O3 warns falsely about
// a literal added to a string).
std::string quoted(std::string_view text, std::string_view what) {
  std::string out = "'";
  out += text;
  out += "' ";
  out += what;
  return out;
}

// Both bounds are inclusive. With low 1 and high 0xFFFF, both "0" and "65536" are reported.
// Callers store out only when this returns true.
bool number(const ProfileEntry &e, uint32_t low, uint32_t high, uint32_t &out, const Problems &p) {
  if (melv::companion::parse_u32(e.value, out) && out >= low && out <= high) return true;
  p.add(e, quoted(e.value, "is not a number from " + std::to_string(low) + " to " + std::to_string(high)));
  return false;
}

// UTF-8 text of at most `max_chars` characters, turned into the ANSI code
// page, which must hold every character.
bool ansi_text(const ProfileEntry &e, size_t max_chars, std::string &out, const Problems &p) {
  // The limit counts UTF-16 units after from_utf8, not UTF-8 bytes, so a 63-character limit admits
  // 63 two-byte UTF-8 characters.
  const std::u16string wide = melv::companion::from_utf8(e.value);
  if (wide.size() > max_chars) {
    p.add(e, "longer than " + std::to_string(max_chars) + " characters");
    return false;
  }
  bool lossless = false;
  out = melv::companion::to_ansi(wide, lossless);
  // An inner NUL is refused too. The record builders end each text with '\0', and an inner one
  // would cut the text short.
  if (!lossless || out.find('\0') != std::string::npos) {
    p.add(e, "has characters the ANSI code page of the settings lacks");
    return false;
  }
  return true;
}

void read_printer(const ProfileEntry &e, DeviceProfile &d, const Problems &p) {
  uint32_t value = 0;
  if (same_name(e.key, "Model")) {
    // The model is stored even when its length is wrong; the added problem alone makes the parse
    // fail.
    d.model = melv::companion::from_utf8(e.value);
    if (d.model.empty() || d.model.size() > kMaxModelChars)
      p.add(e, "a model name has 1 to " + std::to_string(kMaxModelChars) + " characters");
  } else if (same_name(e.key, "Power")) {
    if (same_name(e.value, "on"))
      d.power = Power::On;
    else if (same_name(e.value, "off"))
      d.power = Power::Off;
    else if (same_name(e.value, "unreachable"))
      d.power = Power::Unreachable;
    else
      p.add(e, quoted(e.value, "is not on, off or unreachable"));
  } else if (same_name(e.key, "OpenError")) {
    // OpenError starts at 1 because 0 in the profile stands for ERROR_BAD_NETPATH. QueryError may
    // be 0, which lets queries succeed.
    if (number(e, 1, 0xFFFF, value, p)) d.open_error = value;
  } else if (same_name(e.key, "QueryError")) {
    if (number(e, 0, 0xFFFF, value, p)) d.query_error = value;
  } else if (same_name(e.key, "SizeCallDenied")) {
    // Only 0 and 1 are accepted.
    if (number(e, 0, 1, value, p)) d.size_call_denied = value != 0;
  } else {
    p.add(e, "unknown key in [Printer]");
  }
}

void read_versions(const ProfileEntry &e, DeviceProfile &d, const Problems &p) {
  // All three keys share the same ANSI text check and the kMaxVersionChars limit.
  std::string *target = same_name(e.key, "System")      ? &d.system_version
                        : same_name(e.key, "Emulation") ? &d.emulation_version
                        : same_name(e.key, "Other")     ? &d.other
                                                        : nullptr;
  if (target == nullptr)
    p.add(e, "unknown key in [Versions]");
  else
    ansi_text(e, kMaxVersionChars, *target, p);
}

void read_memory(const ProfileEntry &e, DeviceProfile &d, const Problems &p) {
  uint32_t value = 0;
  if (same_name(e.key, "Megabytes")) {
    // The upper bound keeps the kilobyte record within 32 bits. 4194303 * 1024 is 4294966272,
    // while 4194304 would give exactly 2^32 and wrap to 0.
    if (number(e, 1, 4194303, value, p)) d.memory_megabytes = value;
  } else if (same_name(e.key, "Type")) {
    if (number(e, 1, 2, value, p)) d.memory_type = value;
  } else {
    p.add(e, "unknown key in [Memory]");
  }
}

// "<prefix><n>" with n from 1; 0 when the key is not one.
size_t numbered(std::string_view key, std::string_view prefix) {
  // The key must be longer than the prefix, so digits is never empty when digits[0] is read.
  if (key.size() <= prefix.size() || !same_name(key.substr(0, prefix.size()), prefix)) return 0;
  uint32_t n = 0;
  const std::string digits(key.substr(prefix.size()));
  // A leading '0' and any 'x' are refused. "Tray3" gives 3, while "Tray", "Tray03" and "Tray0" all
  // give 0.
  if (digits[0] == '0' || !melv::companion::parse_u32(digits, n) || digits.find('x') != std::string::npos) return 0;
  return n;
}

void read_trays(const ProfileEntry &e, DeviceProfile &d, const Problems &p) {
  const size_t n = numbered(e.key, "Tray");
  if (n == 0) return p.add(e, "unknown key in [Trays] (Tray1, Tray2, ...)");
  // Trays must come in order with no gap. After Tray1 and Tray2, only Tray3 is taken; a repeated
  // or skipped number is reported and that row dropped.
  if (n != d.trays.size() + 1) return p.add(e, "trays are numbered from 1 in order; expected Tray" + std::to_string(d.trays.size() + 1));
  // Reaching this check with 32 trays stored means the key was Tray33.
  if (d.trays.size() >= 32) return p.add(e, "more than 32 trays");
  const auto items = melv::companion::split_list(e.value);
  Tray t;
  // The four list items fill key, paper, media and attributes in that order. A partly parsed Tray
  // is dropped on any bad item.
  uint32_t *fields[] = {&t.key, &t.paper, &t.media, &t.attributes};
  if (items.size() != std::size(fields)) return p.add(e, "expected key, paper code, media code, attributes");
  for (size_t i = 0; i < items.size(); ++i)
    if (!melv::companion::parse_u32(items[i], *fields[i])) return p.add(e, quoted(items[i], "is not a number"));
  d.trays.push_back(t);
}

void read_options(const ProfileEntry &e, DeviceProfile &d, const Problems &p) {
  if (!same_name(e.key, "Codes")) return p.add(e, "unknown key in [Options] (Codes)");
  // Parsing stops at the first item that is not a number, and the codes before it stay appended.
  // Several Codes keys add to the same list.
  for (const std::string_view item : melv::companion::split_list(e.value)) {
    uint32_t code = 0;
    if (!melv::companion::parse_u32(item, code)) return p.add(e, quoted(item, "is not a number"));
    d.options.push_back(code);
  }
  // The limit is checked only after appending, so an over-long list is reported once, after all
  // its codes were added.
  if (d.options.size() > 64) p.add(e, "more than 64 option codes");
}

void read_media(const ProfileEntry &e, DeviceProfile &d, const Problems &p) {
  const size_t n = numbered(e.key, "Media");
  if (n == 0) return p.add(e, "unknown key in [CustomMedia] (Media1, Media2, ...)");
  if (n != d.media.size() + 1) return p.add(e, "media are numbered from 1 in order; expected Media" + std::to_string(d.media.size() + 1));
  if (d.media.size() >= 64) return p.add(e, "more than 64 custom media");
  // The name is the rest after the second comma, so it may hold commas.
  const size_t first = e.value.find(',');
  const size_t second = first == std::string::npos ? first : e.value.find(',', first + 1);
  if (second == std::string::npos) return p.add(e, "expected media code, character set, name");
  // For example, "5, 1, A4, heavy" gives code 5, character set 1 and the name "A4, heavy".
  CustomMedia m;
  if (!melv::companion::parse_u32(melv::companion::trim(std::string_view(e.value).substr(0, first)), m.code) ||
      !melv::companion::parse_u32(melv::companion::trim(std::string_view(e.value).substr(first + 1, second - first - 1)),
                                  m.charset))
    return p.add(e, "the media code and character set are numbers");
  // A copy of the entry that holds the trimmed name as its value lets ansi_text report against the
  // same line and key.
  ProfileEntry name = e;
  name.value = std::string(melv::companion::trim(std::string_view(e.value).substr(second + 1)));
  if (name.value.empty()) return p.add(e, "a custom medium needs a name");
  if (ansi_text(name, kMaxMediaNameChars, m.name, p)) d.media.push_back(std::move(m));
}

struct SectionRow {
  const char *name;
  void (*read)(const ProfileEntry &, DeviceProfile &, const Problems &);
};

// A section name that appears twice is read twice into the same profile, so its keys continue;
// trays, for one, keep their numbering across both.
constexpr SectionRow kSections[] = {
    {"Printer", read_printer}, {"Versions", read_versions}, {"Memory", read_memory},
    {"Trays", read_trays},     {"Options", read_options},   {"CustomMedia", read_media},
};

}  // namespace

bool parse_device_profile(std::string_view text, DeviceProfile &out, std::vector<std::string> &problems) {
  // out is reset first, so nothing from an earlier profile survives. A text-level parse failure
  // returns before any row is read.
  out = DeviceProfile{};
  melv::companion::ProfileText parsed;
  if (!melv::companion::parse_profile_text(text, kMaxProfileBytes, parsed, problems)) return false;
  const Problems p{problems};
  for (const ProfileSection &section : parsed.sections) {
    const auto row = std::find_if(std::begin(kSections), std::end(kSections),
                                  [&](const SectionRow &r) { return same_name(r.name, section.name); });
    if (row == std::end(kSections)) {
      // Unknown sections are reported without stopping the others, so one call lists every problem
      // in the file.
      problems.push_back(std::to_string(section.line) + ": unknown section [" + section.name + "]");
      continue;
    }
    for (const ProfileEntry &entry : section.entries) row->read(entry, out, p);
  }
  // Model is the only key the profile requires.
  if (out.model.empty()) problems.push_back("[Printer] Model is missing");
  // The result is false whenever problems is non-empty, including messages the vector held before
  // the call.
  return problems.empty();
}

std::string device_profile_file(std::u16string_view printer) {
  // The printer name goes through name_file before it becomes the file name under devices/ in the
  // state root.
  return melv::companion::state_path("devices/" + melv::companion::name_file(printer) + ".ini");
}

bool with_power(std::string_view text, std::string_view power, std::string &out, std::vector<std::string> &problems) {
  DeviceProfile ignored;
  // The first parse only validates. The second, on the same text, supplies the line numbers of
  // [Printer] and Power; its result is not checked because that text has already parsed.
  if (!parse_device_profile(text, ignored, problems)) return false;
  melv::companion::ProfileText parsed;
  melv::companion::parse_profile_text(text, kMaxProfileBytes, parsed, problems);
  const ProfileSection *printer = parsed.find("Printer");
  const ProfileEntry *entry = printer == nullptr ? nullptr : printer->find("Power");
  // power itself is not checked here. A word other than on, off or unreachable shows up as a
  // problem in the final parse of out.
  const std::string line = "Power = " + std::string(power);
  // The line to replace, or the one to insert after (1-based; 0: at the top).
  const size_t target = entry != nullptr ? entry->line : printer != nullptr ? printer->line : 0;
  out.clear();
  // A UTF-8 byte order mark is copied out and stripped, so it is not part of the first line and a
  // new [Printer] section goes after it.
  if (text.starts_with("\xEF\xBB\xBF")) {
    out = text.substr(0, 3);
    text.remove_prefix(3);
  }
  // With no [Printer] section, target is 0, which no line number reaches, so only this prepended
  // section carries the Power line.
  if (printer == nullptr) out += "[Printer]\n" + line + "\n";
  size_t number = 0;
  while (!text.empty()) {
    const size_t end = std::min(text.find('\n'), text.size());
    // Each piece keeps its own line ending; the last line may have none.
    const std::string_view current = text.substr(0, end + (end < text.size() ? 1 : 0));
    text.remove_prefix(current.size());
    ++number;
    if (number == target && entry != nullptr) {
      // The replacement line keeps CRLF when the old Power line had it, and uses "\n" otherwise.
      out += line + (current.ends_with("\r\n") ? "\r\n" : "\n");
      continue;
    }
    out += current;
    // This branch inserts after the [Printer] header. If that header was the last line with no
    // newline, one is added first.
    if (number == target) {
      if (!out.ends_with('\n')) out += '\n';
      out += line + "\n";
    }
  }
  // The switch must leave a profile the manager takes (it may not grow
  // past the size limit, for one).
  return parse_device_profile(out, ignored, problems);
}

}  // namespace melv::bidi
