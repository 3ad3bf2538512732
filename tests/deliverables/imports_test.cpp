// The test and tool interface of the platform layer (plat/testing.h: the
// PlatTest* controls and the stand-in spooler's administrator switch) is
// out of reach of the driver libraries: none of the four imports any of it.
// The imports are read from each library's dynamic symbol table.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "elf_symbols.hpp"

namespace {

// The undefined symbols of the dynamic symbol table: what it imports.
std::set<std::string> Imports(const char *path) {
  return melv::test::ElfSymbolNames(path, melv::test::ElfSymbols::kImported);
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
