// Companion stand-ins under their platform names, in each mode the tests of
// the driver's failure paths need.
#include <gtest/gtest.h>

#include "companions.hpp"
#include "fresh_root.hpp"
#include "plat/errors.h"
#include "plat/module.h"
#include "plat/testing.h"

namespace {

using melv::test::CompanionMode;
using melv::test::install_companion;
using melv::test::StandIn;

using CapabilityFn = DWORD (*)(const char *, DWORD *);
using ValueFn = DWORD (*)(DWORD *);
using TerminalServerFn = DWORD (*)();

// Checks companion libraries installed under platform paths in each mode. Working libraries
// answer, Failing ones load but return errors and leave outputs alone, and Missing ones do not
// load at all. The second test shows a named fault changing an answer, and shows that the failing
// mode is switched by file name, whichever name or case loaded the library.
constexpr const char16_t *kNotification = u"C:\\Windows\\system32\\NVPNInf.dll";

TEST(Companions, NotificationStandInInEachMode) {
  const struct {
    CompanionMode mode;
    bool loads;
    DWORD result;  // of both entries
    DWORD flags;   // after the calls (started at 0xAA)
  } cases[] = {
      {CompanionMode::Working, true, 0, 3},
      {CompanionMode::Failing, true, 1, 0xAA},
      {CompanionMode::Missing, false, 0, 0},
  };
  // The same path is reinstalled for every mode, so each case replaces the last one's library.
  for (const auto &c : cases) {
    install_companion(kNotification, StandIn::NVPNInf, c.mode);
    SetLastError(0);
    HMODULE library = LoadLibraryW(kNotification);
    ASSERT_EQ(library != nullptr, c.loads);
    if (!c.loads) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
      continue;
    }
    auto capability = reinterpret_cast<CapabilityFn>(GetProcAddress(library, "NVGetPrintNotificationCapability"));
    auto value = reinterpret_cast<ValueFn>(GetProcAddress(library, "NVGetPrintNotificationValue"));
    ASSERT_NE(capability, nullptr);
    ASSERT_NE(value, nullptr);
    // 0xAA is preset so Failing can be seen to leave the output untouched, while Working
    // overwrites it with 3.
    DWORD flags = 0xAA;
    EXPECT_EQ(capability("Kestro 1", &flags), c.result);
    EXPECT_EQ(flags, c.flags);
    flags = 0xAA;
    EXPECT_EQ(value(&flags), c.result);
    EXPECT_EQ(flags, c.flags);
    EXPECT_TRUE(FreeLibrary(library));
  }
}

TEST(Companions, AnswersComeFromNamedFaultsAndModesFollowTheFileName) {
  install_companion(kNotification, StandIn::NVPNInf, CompanionMode::Working);
  install_companion(u"C:\\Driver\\nrvtsehl.dll", StandIn::NrvTsehl, CompanionMode::Failing);
  // With this fault set to 1 the Working capability entry reports flags 1 instead of 3.
  PlatTestSetFault(STANDIN_FAULT_NVPNINF_CAPABILITY, 1);
  // Loaded by bare module name and by a path in upper case; both must find the installed files.
  HMODULE notification = LoadLibraryW(u"NVPNInf");
  HMODULE terminal = LoadLibraryW(u"C:\\Driver\\NRVTSEHL.DLL");
  ASSERT_NE(notification, nullptr);
  ASSERT_NE(terminal, nullptr);
  DWORD flags = 0;
  EXPECT_EQ(reinterpret_cast<CapabilityFn>(GetProcAddress(notification, "NVGetPrintNotificationCapability"))("P", &flags),
            0u);
  EXPECT_EQ(flags, 1u);
  auto is_terminal_server =
      reinterpret_cast<TerminalServerFn>(GetProcAddress(terminal, "_IsTSE_WMICOM_MELV_Printer_Driver"));
  ASSERT_NE(is_terminal_server, nullptr);
  EXPECT_EQ(is_terminal_server(), 0u);  // failing
  // Clearing the failing fault keyed by the lower-case file name switches the already loaded
  // library to answering 1, with no reload.
  PlatTestSetFault(PLAT_FAULT_COMPANION_FAILING "nrvtsehl.dll", 0);
  EXPECT_EQ(is_terminal_server(), 1u);
  FreeLibrary(terminal);
  FreeLibrary(notification);
}

}  // namespace
