// The symbols of a 64-bit ELF shared object as the dynamic linker or nm
// sees them, read from its file: the tests of what the driver libraries
// import, export and name.
#pragma once

#include <elf.h>

#include <cstring>
#include <fstream>
#include <set>
#include <string>

namespace melv::test {

template <typename T>
bool ReadElfAt(const std::string &file, uint64_t at, T *out) {
  if (at > file.size() || sizeof(T) > file.size() - at) return false;
  std::memcpy(out, file.data() + at, sizeof(T));
  return true;
}

// Which symbols of a table to take.
enum class ElfSymbols {
  kImported,        // the dynamic table's undefined ones
  kExportedCode,    // the dynamic table's defined global functions
  kAnyDefinedCode,  // every defined function of the full table (nm's view)
};

// The names of the symbols the kind asks for. Empty when the file is no
// such object (or, for the full table, a stripped one).
inline std::set<std::string> ElfSymbolNames(const char *path, ElfSymbols kind) {
  std::set<std::string> names;
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return names;
  std::string file(static_cast<size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(file.data(), static_cast<std::streamsize>(file.size()));
  Elf64_Ehdr header;
  if (!ReadElfAt(file, 0, &header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_shentsize != sizeof(Elf64_Shdr))
    return names;
  const uint32_t table = kind == ElfSymbols::kAnyDefinedCode ? SHT_SYMTAB : SHT_DYNSYM;
  for (uint16_t i = 0; i < header.e_shnum; ++i) {
    Elf64_Shdr symbols, strings;
    if (!ReadElfAt(file, header.e_shoff + uint64_t{i} * sizeof(Elf64_Shdr), &symbols) || symbols.sh_type != table ||
        !ReadElfAt(file, header.e_shoff + uint64_t{symbols.sh_link} * sizeof(Elf64_Shdr), &strings))
      continue;
    for (uint64_t at = symbols.sh_offset; at + sizeof(Elf64_Sym) <= symbols.sh_offset + symbols.sh_size;
         at += sizeof(Elf64_Sym)) {
      Elf64_Sym symbol;
      if (!ReadElfAt(file, at, &symbol) || symbol.st_name == 0) continue;
      const bool defined = symbol.st_shndx != SHN_UNDEF;
      const bool code = ELF64_ST_TYPE(symbol.st_info) == STT_FUNC;
      const bool global = ELF64_ST_BIND(symbol.st_info) != STB_LOCAL;
      const bool wanted = kind == ElfSymbols::kImported       ? !defined
                          : kind == ElfSymbols::kExportedCode ? defined && code && global
                                                              : defined && code;
      if (!wanted) continue;
      const uint64_t name = strings.sh_offset + symbol.st_name;
      if (name < file.size()) names.insert(std::string(file.c_str() + name));
    }
  }
  return names;
}

}  // namespace melv::test
