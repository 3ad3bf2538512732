// Every companion in each fault the test controls give: missing from its
// folder, failing, an export missing, its init entry refusing, the N-th call
// failing with a chosen error, and a short or oversized size answer.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "companion_helpers.hpp"
#include "companions.hpp"
#include "fresh_root.hpp"
#include "output_helpers.hpp"
#include "plat/errors.h"
#include "plat/registry.h"
#include "plat/remote_config.h"
#include "plat/testing.h"
#include "plat/uicontrol.h"
#include "spooler_helpers.hpp"

namespace {

using melv::test::CompanionMode;
using melv::test::export_of;
using melv::test::StandIn;

// Each companion's init entry, called as its driver calls it: 0 when it
// worked, else the error it answered.
DWORD init_job_control(HMODULE m) {
  // The table is disposed only after a 0 answer, so a refused or faulted init leaves nothing to
  // release. That lets the same loaded module be initialised again and again, as the Nth-call test
  // does three times in a row.
  PVOID table = nullptr;
  const DWORD r = export_of<PFN_JCGetInterface>(m, "JCGetInterface")(JC_INTERFACE_JOB_CONTROL, &table);
  if (r == 0) export_of<PFN_JCDisposeInterface>(m, "JCDisposeInterface")(table);
  return r;
}

DWORD init_bidi(HMODULE m) {
  NORVE_BIDI_API api{};
  // The bidi init entry answers a BOOL, not an error code, so FALSE is turned into the thread's
  // last error. That way its result compares with the same DWORD values as the other companions.
  return export_of<PFN_NorveInitializeBidiApiV2W>(m, BIDI_INIT_ENTRY)(&api) ? 0 : GetLastError();
}

DWORD init_ui_control(HMODULE m) {
  PVOID table = nullptr;
  // This entry also answers a truth value; on failure its last error is returned, and the table is
  // disposed only after success.
  if (!export_of<PFN_UICTRLGetInterface>(m, "UICTRLGetInterface")(UICTRL_INTERFACE, &table)) return GetLastError();
  export_of<PFN_UICTRLDisposeInterface>(m, "UICTRLDisposeInterface")(table);
  return 0;
}

DWORD init_remote(HMODULE m) {
  WCHAR name[260];
  NV_SERVER_INFO info{};
  // NVGetServerType signals failure with 0. When it left no last error, ERROR_INVALID_FUNCTION is
  // returned instead, so a failure never reads as 0, which means success.
  if (export_of<PFN_NVGetServerType>(m, "NVGetServerType")(u"\\\\PS1\\Kestro", 520, 512, name, &info) == 0)
    return GetLastError() != 0 ? GetLastError() : static_cast<DWORD>(ERROR_INVALID_FUNCTION);
  HANDLE session = nullptr;
  NV_CONNECTION_AREA area{};
  // The connect call answers an error code directly, and disconnect runs only after 0, so a
  // refused connect leaves no session to close. This result is what the init helper returns.
  const DWORD r = export_of<PFN_NVPrintConfigConnect>(m, "NVPrintConfigConnect")(NV_SERVER_TYPE_CONFIG_DEVMODE, &session, &area);
  if (r == 0) export_of<PFN_NVPrintConfigDisConnect>(m, "NVPrintConfigDisConnect")(session, &area, NV_SERVER_TYPE_CONFIG_DEVMODE);
  return r;
}

// One size query and the fill with the size it reported: what the fill
// answered (0 or its error) and the size the fill then named.
struct SizeAnswer {
  // The size the first call answered when given no buffer; the fill is then told exactly this many
  // bytes.
  DWORD reported = 0;
  DWORD fill_error = 0;
  // Starts as the reported size and becomes whatever the fill wrote back. NVGetPrinterData takes
  // its size by value, so for the remote companion it stays equal to reported.
  DWORD fill_size = 0;
};

// Open's and the size call's results are not checked, so under a fault the reported size is
// whatever the fault made it.
SizeAnswer size_of_job_control(HMODULE m) {
  PVOID table = nullptr;
  export_of<PFN_JCGetInterface>(m, "JCGetInterface")(JC_INTERFACE_JOB_CONTROL, &table);
  const auto &ops = *static_cast<const JOBCONTROLOPS *>(table);
  HANDLE c = nullptr;
  ops.Open(u"Kestro A", &c);
  // set_text also sends the terminator: (4 + 1) × 2 = 10 bytes, the true_size given for this
  // companion in the list below.
  melv::test::set_text(ops, c, JC_CODE_USER_CODE, u"4711");  // 10 bytes
  SizeAnswer a;
  ops.GetValue(c, JC_CODE_USER_CODE, JC_KIND_TEXT, nullptr, 0, &a.reported);
  // One spare byte keeps the vector non-empty even when 0 is reported. The fill is still told only
  // a.reported bytes, so a skewed-down size really is too short for the value.
  std::vector<BYTE> buffer(a.reported + 1);
  a.fill_size = a.reported;
  // GetValue answers an error code; when the size it is told is too short, the expected answer is
  // JC_SIZE_RETURNED, this companion's short_error.
  a.fill_error = ops.GetValue(c, JC_CODE_USER_CODE, JC_KIND_TEXT, buffer.data(), a.reported, &a.fill_size);
  ops.Close(c);
  export_of<PFN_JCDisposeInterface>(m, "JCDisposeInterface")(table);
  return a;
}

SizeAnswer size_of_bidi(HMODULE m) {
  NORVE_BIDI_API api{};
  export_of<PFN_NorveInitializeBidiApiV2W>(m, BIDI_INIT_ENTRY)(&api);
  HANDLE h = nullptr, reply = nullptr;
  DWORD connected = 0;
  ULONGLONG unused = 0;
  api.Open(u"Kestro A", &h, &connected);
  api.Query(h, &reply, BIDI_QUERY_FULL, &unused);
  SizeAnswer a;
  // GetRecord answers an entry count, negative on failure; 2 trays give 8 bytes, so each tray
  // takes 4.
  api.GetRecord(reply, BIDI_RECORD_TRAYS, nullptr, 0, &a.reported);  // 2 trays: 8 bytes
  std::vector<BYTE> buffer(a.reported + 1);
  a.fill_size = a.reported;
  // Only a negative result counts as a failure; its last error becomes fill_error, and a
  // successful fill leaves 0.
  if (api.GetRecord(reply, BIDI_RECORD_TRAYS, buffer.data(), a.reported, &a.fill_size) < 0) a.fill_error = GetLastError();
  api.Close(h);
  return a;
}

SizeAnswer size_of_remote(HMODULE m) {
  WCHAR name[260];
  NV_SERVER_INFO info{};
  export_of<PFN_NVGetServerType>(m, "NVGetServerType")(u"\\\\PS1\\Kestro", 520, 512, name, &info);
  HANDLE session = nullptr;
  NV_CONNECTION_AREA area{};
  export_of<PFN_NVPrintConfigConnect>(m, "NVPrintConfigConnect")(NV_SERVER_TYPE_CONFIG_DEVMODE, &session, &area);
  SizeAnswer a;
  // The 4 bytes are the dword RAM entry that SetUp writes into the server's kestro.ini.
  export_of<PFN_NVGetPrinterDataSize>(m, "NVGetPrinterDataSize")(session, NV_SERVER_TYPE_CONFIG_DEVMODE, "Kestro",
                                                               "PrinterDriverData", "RAM", &a.reported);  // 4 bytes
  std::vector<BYTE> buffer(a.reported + 1);
  a.fill_size = a.reported;
  a.fill_error = export_of<PFN_NVGetPrinterData>(m, "NVGetPrinterData")(
      session, NV_SERVER_TYPE_CONFIG_DEVMODE, "Kestro", "PrinterDriverData", "RAM", a.reported, buffer.data());
  export_of<PFN_NVPrintConfigDisConnect>(m, "NVPrintConfigDisConnect")(session, &area, NV_SERVER_TYPE_CONFIG_DEVMODE);
  return a;
}

struct Companion {
  const char *file;  // in lower case, as the faults name it
  StandIn which;
  // The first two paths come from driver_file; the others are fixed paths outside the driver
  // folder.
  std::u16string path;
  // The export whose answer decides the init helper's result. The missing-export and Nth-call
  // rules name this export.
  const char *init_export;
  DWORD (*init)(HMODULE);
  SizeAnswer (*size)(HMODULE);  // null when it has no size query
  // The byte size the size query answers with no fault (10, 8 and 4, as worked in the size
  // helpers); it is 0 where size is null.
  DWORD true_size;
  DWORD short_error;  // what a fill with too short a size answers
};

// A function-local static, so the list and its driver_file paths are built once, on first use.
const std::vector<Companion> &companions() {
  static const std::vector<Companion> list = {
      {"nrvjc64.dll", StandIn::JobControl, melv::test::driver_file(u"NRVJC64.DLL"), "JCGetInterface", init_job_control,
       size_of_job_control, 10, JC_SIZE_RETURNED},
      {"nrvbma64.dll", StandIn::BidiManager, melv::test::driver_file(u"nrvbma64.dll"), BIDI_INIT_ENTRY, init_bidi,
       size_of_bidi, 8, ERROR_INSUFFICIENT_BUFFER},
      {"nvbidiss.dll", StandIn::RemoteConfig, u"C:\\Windows\\system32\\NVBIDISS.dll", "NVPrintConfigConnect",
       init_remote, size_of_remote, 4, ERROR_MORE_DATA},
      {"uictrl.dll", StandIn::UiControl, u"C:\\Plugins\\uictrl.dll", "UICTRLGetInterface", init_ui_control, nullptr, 0, 0},
  };
  return list;
}

class CompanionFaults : public ::testing::Test {
 protected:
  // Builds what the helpers query. It adds a default test printer and the connection \\PS1\Kestro
  // that the remote helpers name, sets NV_ENABLE_VALUE to 1, writes the server's printer ini, and
  // attaches the base profile to "Kestro A", the printer the job control and bidi helpers open.
  void SetUp() override {
    melv::test::write_platform_ini("[identity]\nadministrator = 1\n[system]\nterminal_server = 1\n");
    ASSERT_TRUE(melv::test::add_test_printer({}));
    melv::test::TestPrinter connection;
    connection.name = u"Kestro";
    connection.server = u"\\\\PS1";
    ASSERT_TRUE(melv::test::add_test_printer(connection));
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, NV_ENABLE_KEY, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), 0);
    const DWORD on = 1;
    RegSetValueExW(key, NV_ENABLE_VALUE, 0, REG_DWORD, reinterpret_cast<const BYTE *>(&on), sizeof on);
    RegCloseKey(key);
    melv::test::write_file("printservers/ps1/printers/kestro.ini", "[Printer]\nType = 18\n[PrinterDriverData]\nRAM = dword:512\n");
    melv::test::attach_profile(u"Kestro A", melv::test::project_profile("base"));
  }

  // Installs a companion working and runs `use` on it loaded.
  template <typename Use>
  void with(const Companion &c, Use use) {
    // Always reinstalls in Working mode, so a Missing or Failing install left by an earlier loop
    // step is replaced before loading.
    melv::test::install_companion(c.path, c.which, CompanionMode::Working);
    HMODULE m = LoadLibraryW(c.path.c_str());
    // A failed ASSERT returns only from with, so `use` is skipped for this companion while the
    // caller's loop goes on.
    ASSERT_NE(m, nullptr) << c.file;
    use(m);
    FreeLibrary(m);
  }
};

TEST_F(CompanionFaults, EachWorksAndInMissingModeIsAbsent) {
  for (const Companion &c : companions()) {
    with(c, [&](HMODULE m) { EXPECT_EQ(c.init(m), 0u) << c.file; });
    // Missing mode removes the file from the host folder, checked through host_path; loading then
    // fails with ERROR_MOD_NOT_FOUND.
    melv::test::install_companion(c.path, c.which, CompanionMode::Missing);
    EXPECT_FALSE(std::filesystem::exists(melv::test::host_path(c.path))) << c.file;
    EXPECT_EQ(LoadLibraryW(c.path.c_str()), nullptr) << c.file;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND)) << c.file;
  }
}

TEST_F(CompanionFaults, FailingModeFailsTheInitEntry) {
  for (const Companion &c : companions()) {
    // A failing companion still loads; the failure shows only when its init entry runs, as
    // ERROR_GEN_FAILURE.
    melv::test::install_companion(c.path, c.which, CompanionMode::Failing);
    HMODULE m = LoadLibraryW(c.path.c_str());
    ASSERT_NE(m, nullptr) << c.file;
    EXPECT_EQ(c.init(m), static_cast<DWORD>(ERROR_GEN_FAILURE)) << c.file;
    FreeLibrary(m);
  }
}

TEST_F(CompanionFaults, AMissingExportAndARefusingInitEntry) {
  for (const Companion &c : companions()) {
    with(c, [&](HMODULE m) {
      // Fault names join a prefix, the lower-case file, "!" and the export, which is why the file
      // field is kept in lower case. The value 1 hides the export and 0 restores it.
      const std::string missing = std::string(PLAT_FAULT_MODULE_PROC) + c.file + "!" + c.init_export;
      PlatTestSetFault(missing.c_str(), 1);
      EXPECT_EQ(GetProcAddress(m, c.init_export), nullptr) << c.file;
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND)) << c.file;
      // Cleared first, because the init helper below looks the same export up again and would
      // otherwise get null.
      PlatTestSetFault(missing.c_str(), 0);
      const std::string init = std::string(PLAT_FAULT_COMPANION_INIT) + c.file;
      // The init fault's value is exactly what each init helper must return. Setting 0 switches
      // the fault off, after which init works again.
      PlatTestSetFault(init.c_str(), 1234);
      EXPECT_EQ(c.init(m), 1234u) << c.file;
      PlatTestSetFault(init.c_str(), 0);
      EXPECT_EQ(c.init(m), 0u) << c.file;
    });
  }
}

TEST_F(CompanionFaults, TheNthCallFailsOnceWithTheChosenError) {
  for (const Companion &c : companions()) {
    with(c, [&](HMODULE m) {
      // The init entry's first call works, its second fails, then all work.
      PlatTestFailCall((std::string(PLAT_CALL_COMPANION) + c.file + "!" + c.init_export).c_str(), 2, nullptr, 1460);
      EXPECT_EQ(c.init(m), 0u) << c.file;
      EXPECT_EQ(c.init(m), 1460u) << c.file;
      EXPECT_EQ(c.init(m), 0u) << c.file;
    });
  }
  // The rule of a whole library counts every export and operation.
  with(companions()[0], [&](HMODULE m) {
    // A whole-library rule counts JCGetInterface (1), Open (2) and GetAttributes (3). So the first
    // GetAttributes fails, and the second works because the rule fires once.
    PlatTestFailCall(PLAT_CALL_COMPANION "nrvjc64.dll", 3, nullptr, ERROR_ACCESS_DENIED);
    PVOID table = nullptr;
    ASSERT_EQ(export_of<PFN_JCGetInterface>(m, "JCGetInterface")(JC_INTERFACE_JOB_CONTROL, &table), 0u);
    const auto &ops = *static_cast<const JOBCONTROLOPS *>(table);
    HANDLE connection = nullptr;
    ASSERT_EQ(ops.Open(u"Kestro A", &connection), 0u);
    DWORD attributes = 0;
    EXPECT_EQ(ops.GetAttributes(connection, JC_CODE_USER_CODE, &attributes), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(ops.GetAttributes(connection, JC_CODE_USER_CODE, &attributes), 0u);
    ops.Close(connection);
    export_of<PFN_JCDisposeInterface>(m, "JCDisposeInterface")(table);
  });
  // A rule for one operation counts only its calls.
  with(companions()[0], [&](HMODULE m) {
    // Only GetValue calls are counted here: the size call is 1 and the fill is 2, while
    // JCGetInterface, Open and set_text's SetValue are ignored. The repeat call below works
    // because the rule has fired.
    PlatTestFailCall(PLAT_CALL_COMPANION "nrvjc64.dll!GetValue", 2, nullptr, ERROR_ACCESS_DENIED);
    const SizeAnswer a = size_of_job_control(m);  // GetValue twice: the fill fails
    EXPECT_EQ(a.reported, 10u);
    EXPECT_EQ(a.fill_error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(size_of_job_control(m).fill_error, 0u);
  });
}

TEST_F(CompanionFaults, ShortAndOversizedSizeAnswers) {
  for (const Companion &c : companions()) {
    if (c.size == nullptr) continue;
    with(c, [&](HMODULE m) {
      const std::string fault = std::string(PLAT_FAULT_COMPANION_SIZE) + c.file;
      // Each case adds skew to the true size. For job control, -2 gives 10 - 2 = 8 reported, and a
      // fill told 8 bytes answers short_error. +8 gives 18 bytes, which is ample, so the fill
      // gives 0. -100 stops at 0 rather than wrapping, and a fill told 0 bytes is short.
      const struct {
        LONG skew;
        DWORD reported;
        DWORD fill_error;
      } cases[] = {
          {0, c.true_size, 0},
          {-2, c.true_size - 2, c.short_error},
          {8, c.true_size + 8, 0},
          {-100, 0, c.short_error},
      };
      for (const auto &k : cases) {
        PlatTestSetFault(fault.c_str(), k.skew);
        const SizeAnswer a = c.size(m);
        EXPECT_EQ(a.reported, k.reported) << c.file << " " << k.skew;
        EXPECT_EQ(a.fill_error, k.fill_error) << c.file << " " << k.skew;
      }
      // Switches the size fault off before the module is freed.
      PlatTestSetFault(fault.c_str(), 0);
    });
  }
}

}  // namespace
