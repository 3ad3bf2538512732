// The test and tool interface of the platform layer (plat/testing.h: the
// PlatTest* controls and the stand-in spooler's administrator switch) is
// out of reach of the driver libraries: none of the four imports any of it.
// The imports are read from each library's dynamic symbol table.
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>
#include <string>

namespace {

template <typename T>
bool ReadAt(const std::string &file, uint64_t at, T *out) {
  if (at > file.size() || sizeof(T) > file.size() - at) return false;
  std::memcpy(out, file.data() + at, sizeof(T));
  return true;
}

// The undefined symbols of a 64-bit ELF shared object's dynamic symbol
// table: what it imports. Empty when the file is no such object.
std::set<std::string> Imports(const char *path) {
  std::set<std::string> names;
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return names;
  std::string file(static_cast<size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(file.data(), static_cast<std::streamsize>(file.size()));
  Elf64_Ehdr header;
  if (!ReadAt(file, 0, &header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_shentsize != sizeof(Elf64_Shdr))
    return names;
  for (uint16_t i = 0; i < header.e_shnum; ++i) {
    Elf64_Shdr symbols, strings;
    if (!ReadAt(file, header.e_shoff + uint64_t{i} * sizeof(Elf64_Shdr), &symbols) || symbols.sh_type != SHT_DYNSYM ||
        !ReadAt(file, header.e_shoff + uint64_t{symbols.sh_link} * sizeof(Elf64_Shdr), &strings))
      continue;
    for (uint64_t at = symbols.sh_offset; at + sizeof(Elf64_Sym) <= symbols.sh_offset + symbols.sh_size;
         at += sizeof(Elf64_Sym)) {
      Elf64_Sym symbol;
      if (!ReadAt(file, at, &symbol) || symbol.st_shndx != SHN_UNDEF || symbol.st_name == 0) continue;
      const uint64_t name = strings.sh_offset + symbol.st_name;
      if (name < file.size()) names.insert(std::string(file.c_str() + name));
    }
  }
  return names;
}

bool OfTheTestAndToolInterface(const std::string &name) {
  return name.rfind("PlatTest", 0) == 0 || name == "PlatSpoolerActAsAdministrator";
}

TEST(DeliverableImports, NoDriverLibraryImportsTheTestAndToolInterface) {
  const struct {
    const char *name;
    const char *path;
  } deliverables[] = {{"melvgr", MELV_DELIVERABLE_MELVGR},
                      {"melvui", MELV_DELIVERABLE_MELVUI},
                      {"melvexc", MELV_DELIVERABLE_MELVEXC},
                      {"devdata", MELV_DELIVERABLE_DEVDATA}};
  for (const auto &deliverable : deliverables) {
    SCOPED_TRACE(deliverable.name);
    const std::set<std::string> imports = Imports(deliverable.path);
    // Each calls the layer: a library whose imports cannot be read shows none.
    EXPECT_TRUE(imports.count("SetLastError")) << deliverable.path;
    for (const std::string &name : imports) EXPECT_FALSE(OfTheTestAndToolInterface(name)) << name;
  }
}

// The reading itself finds such an import where there is one: the module
// tests' probe library records its calls through named faults.
TEST(DeliverableImports, AnImportOfTheInterfaceIsSeen) {
  const std::set<std::string> imports = Imports(MELV_MODULE_PROBE);
  EXPECT_TRUE(imports.count("PlatTestFault"));
  EXPECT_TRUE(imports.count("PlatTestSetFault"));
  EXPECT_TRUE(Imports("/nonexistent").empty());
}

}  // namespace
