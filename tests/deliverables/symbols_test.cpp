// The names the driver libraries carry: melvexc exports exactly its
// interface, and functions other libraries of the system know by name are
// found under that name in the built library.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "elf_symbols.hpp"

namespace {

using melv::test::ElfSymbolNames;
using melv::test::ElfSymbols;

// The twelve functions of the command-string interface and the twelve of
// the numeric one, and the library's entry point; nothing else.
TEST(DeliverableSymbols, MelvexcExportsItsTwoInterfacesAndNothingElse) {
  const std::set<std::string> interface = {
      "ExcGetExclusive",        "ExcSetCommandBase",      "ExcGetCommandBase",    "ExcUpdateCommand",
      "ExcGetCommandChange",    "ExcGetCommandValue",     "ExcGetPrinterOption",  "ExcGetPrinterValue",
      "ExcGetWaterMarkList",    "ExcFreeExclusive",       "ExcGetIniFileName",    "ExcGetDriverDevmode",
      "MELVDrvCheckAPIVer",     "MELVDrvEnable",          "MELVDrvDisable",       "MELVDrvInit",
      "MELVDrvGetDevmode",      "MELVDrvGetDevmodeEx",    "MELVDrvGetCaps",       "MELVDrvSetStatus",
      "MELVDrvGetStatus",       "MELVDrvSaveQualityData", "MELVDrvRestoreQualityData", "MELVDrvGetLastError",
      "DllMain"};
  ASSERT_EQ(interface.size(), 25u);
  EXPECT_EQ(ElfSymbolNames(MELV_DELIVERABLE_MELVEXC, ElfSymbols::kExportedCode), interface);
}

TEST(DeliverableSymbols, TheModuleEventBroadcastsKeepTheirNames) {
  const struct {
    const char *library;
    const char *path;
    const char *function;
  } cases[] = {
      {"melvui", MELV_DELIVERABLE_MELVUI, "CfgBroadcastEvent11"},
      {"melvui", MELV_DELIVERABLE_MELVUI, "CfgBroadcastEvent13"},
      {"melvui", MELV_DELIVERABLE_MELVUI, "UisBroadcastEvent17"},
      {"melvgr", MELV_DELIVERABLE_MELVGR, "CfgBroadcastEvent11"},
      {"melvexc", MELV_DELIVERABLE_MELVEXC, "CfgBroadcastEvent11"},
  };
  for (const auto &c : cases) {
    const std::set<std::string> names = ElfSymbolNames(c.path, ElfSymbols::kAnyDefinedCode);
    ASSERT_FALSE(names.empty()) << c.library << ": no symbol table";
    // A C++ function of the global namespace: its mangled name leads with
    // the name's length and the name.
    const std::string mangled = "_Z" + std::to_string(std::string(c.function).size()) + c.function;
    const auto found = names.lower_bound(mangled);
    EXPECT_TRUE(found != names.end() && found->rfind(mangled, 0) == 0) << c.library << " lacks " << c.function;
  }
}

}  // namespace
