// The driver's files as `melvspool add` reads them (see driver_files.hpp). A
// driver's set-up reads its own ini files and, finding nothing in one that
// is no ini file, silently leaves its first-run install undone: such a file
// is refused before the printer is added.
#include "driver_files.hpp"

#include <elf.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "tool_convention.hpp"

namespace melv::spool {

namespace {

bool ends_with_ini(std::string_view name) {
  constexpr std::string_view kIni = ".ini";
  return name.size() > kIni.size() &&
         std::equal(kIni.begin(), kIni.end(), name.end() - kIni.size(),
                    [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

// The file's text as one byte per character: a UTF-16LE file's units
// narrowed (a unit past 0xFF as a letter), its byte-order mark dropped, as
// is UTF-8's; the offset of a NUL in `nul`, else npos.
std::string text_of(std::string_view bytes, std::size_t &nul) {
  std::string text;
  nul = std::string_view::npos;
  if (bytes.starts_with("\xFF\xFE")) {
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
      const unsigned unit = static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8;
      if (unit == 0 && nul == std::string_view::npos) nul = i;
      text += unit > 0xFF ? 'x' : static_cast<char>(unit);
    }
    return text;
  }
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  nul = bytes.find('\0');
  return std::string(bytes);
}

template <typename T>
T field_at(std::string_view bytes, std::size_t offset) {
  T value{};
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

// Whether a library (a 64-bit ELF object, as the platform's modules are)
// ends before what its headers say it holds: a copy cut short. Empty for
// a whole one, and for bytes of no such library (the stand-ins of tests).
std::string library_cut_short(std::string_view bytes) {
  if (!bytes.starts_with(ELFMAG) || bytes.size() <= EI_CLASS || bytes[EI_CLASS] != ELFCLASS64) return {};
  const std::uint64_t size = bytes.size();
  const std::string cut = "it is cut short: a library of " + std::to_string(size) + " bytes whose headers reach ";
  if (size < sizeof(Elf64_Ehdr)) return cut + "past its end";
  const auto header = field_at<Elf64_Ehdr>(bytes, 0);
  const std::uint64_t programs = header.e_phoff + std::uint64_t{header.e_phnum} * header.e_phentsize;
  const std::uint64_t sections = header.e_shoff + std::uint64_t{header.e_shnum} * header.e_shentsize;
  std::uint64_t reach = std::max(programs, sections);
  if (programs <= size && header.e_phentsize == sizeof(Elf64_Phdr))
    for (std::size_t i = 0; i < header.e_phnum; ++i) {
      const auto program = field_at<Elf64_Phdr>(bytes, header.e_phoff + i * sizeof(Elf64_Phdr));
      if (program.p_type == PT_LOAD) reach = std::max(reach, program.p_offset + program.p_filesz);
    }
  return reach > size ? cut + "byte " + std::to_string(reach) : std::string();
}

}  // namespace

std::string driver_file_problem(std::string_view name, std::string_view bytes) {
  if (bytes.empty()) return "it is empty, and no file of a driver is";
  if (const std::string problem = ini_file_problem(name, bytes); !problem.empty())
    return "not an ini file: " + problem + "; the driver's set-up would find none of its settings in it";
  return library_cut_short(bytes);
}

bool read_driver_file(const std::string &path, std::string &bytes, int &error) {
  return tool::read_file(path, bytes, error, tool::kLargestInput, tool::InputKind::regular_file);
}

std::string ini_file_problem(std::string_view name, std::string_view bytes) {
  if (!ends_with_ini(name)) return {};
  std::size_t nul = 0;
  const std::string text = text_of(bytes, nul);
  if (nul != std::string_view::npos) return "it holds a NUL byte at offset " + std::to_string(nul);
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::size_t first = text.find_first_not_of(" \t", start);
    if (first < end && text[first] == '[' && text.find(']', first) < end) return {};
    start = end + 1;
  }
  return "it has no [section]";
}

}  // namespace melv::spool
