// melvui's set-up check on a printer already set up, which every export
// runs before its work: below 150 microseconds off a terminal server (a
// connection with its client data folder), below 400 microseconds for a
// terminal-server user whose copy is current (state 0), and below one cold
// context open measured in the same run (the "ratio" counters).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_root.hpp"
#include "core/build_variant.hpp"
#include "core/context.hpp"
#include "core/hooks.hpp"
#include "core/model_database.hpp"
#include "core/system_services.hpp"
#include "plat/host.h"
#include "plat/profile.h"
#include "plat/spooler.h"
#include "spooler_helpers.hpp"
#include "ui64/services/install/data_folders.hpp"
#include "ui64/services/settings/settings_transfer.hpp"
#include "ui64/services/controls/ui_names.hpp"
#include "ui64/setup/setup_check.hpp"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char16_t *kConnection = u"\\\\srv\\Kestro C";

// A fresh root with the test driver (the model's description) and a
// connection, set up once; on a terminal server with the stand-in of its
// test library in the driver folder.
struct SetUpConnection {
  HANDLE connection = nullptr;
  HANDLE local = nullptr;

  explicit SetUpConnection(bool terminalServer) {
    const std::string root = melv::bench::use_temporary_root();
    std::ofstream(root + "/platform.ini") << "[identity]\nuser_name = alice\nadministrator = 1\n[system]\n"
                                          << (terminalServer ? "product_type = 3\nterminal_server = 1\n" : "");
    PlatTestReloadSettings();
    CfgResetCachedSystemAnswers();
    CfgSetBuildVariant(CoreVariant::Ui);
    const CoreHooks hooks = UiCoreHooks();
    CfgSetHooks(&hooks);
    local = melv::test::add_printer_with_description(MELV_MODEL_DESCRIPTION);
    melv::test::TestPrinter remote;
    remote.name = u"Kestro C";
    remote.server = u"\\\\srv";
    if (!local || !melv::test::add_test_printer(remote) ||
        !OpenPrinterW(const_cast<LPWSTR>(kConnection), &connection, nullptr)) {
      std::abort();
    }
    if (terminalServer) InstallTerminalServerTest();
    UisCreateSharedDataFolder(connection);
    if (!UisEnsureSetupDone(connection, kSetupAllowConnectionSetup, nullptr, nullptr)) std::abort();
    melv::bench::settle([&] { UisEnsureSetupDone(connection, kSetupAllowConnectionSetup, nullptr, nullptr); });
  }

  void InstallTerminalServerTest() const {
    auto *driver = static_cast<DRIVER_INFO_3W *>(CfgGetPrinterDriverInfo(local, 3));
    if (!driver || !driver->pDriverPath) std::abort();
    std::u16string target = driver->pDriverPath;
    CfgFree(driver);
    target = target.substr(0, target.rfind(u'\\') + 1) + u"nrvtsehl.dll";
    char host[4096];
    const DWORD n = PlatHostPath(target.c_str(), host, sizeof host);
    if (n == 0 || n >= sizeof host) std::abort();
    std::filesystem::copy_file(MELV_STANDIN_NRVTSEHL, std::string(host, n),
                               std::filesystem::copy_options::overwrite_existing);
    CfgResetCachedSystemAnswers();
  }
};

// The records are the export frame's, fetched before the check.
void CheckAgainstColdOpen(benchmark::State &state, SetUpConnection &printer) {
  auto *info = static_cast<PRINTER_INFO_2W *>(CfgGetPrinterInfo(printer.connection, 2));
  auto *driver = static_cast<DRIVER_INFO_3W *>(CfgGetPrinterDriverInfo(printer.connection, 3));
  Clock::duration check{}, open{};
  for (auto _ : state) {
    const auto start = Clock::now();
    benchmark::DoNotOptimize(UisEnsureSetupDone(printer.connection, kSetupAllowConnectionSetup, info, driver));
    const auto middle = Clock::now();
    SettingsContext *cold = CfgOpenContext(printer.local, printer.local, nullptr, kModeCommandString);
    benchmark::DoNotOptimize(cold);
    CfgDestroyContext(cold, kReleaseDestroy);
    open += Clock::now() - middle;
    check += middle - start;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["check_us"] = std::chrono::duration<double, std::micro>(check).count() / n;
  state.counters["cold_open_us"] = std::chrono::duration<double, std::micro>(open).count() / n;
  state.counters["ratio"] = std::chrono::duration<double>(check) / std::chrono::duration<double>(open);
  state.counters["terminal_server"] = CfgIsTerminalServerCached(printer.connection);
  CfgFree(driver);
  CfgFree(info);
}

void SetUpCheckOffATerminalServer(benchmark::State &state) {
  static SetUpConnection printer(false);
  CheckAgainstColdOpen(state, printer);
}
BENCHMARK(SetUpCheckOffATerminalServer)->Unit(benchmark::kMicrosecond);

void SetUpCheckOfACurrentTerminalServerUser(benchmark::State &state) {
  static SetUpConnection printer(true);
  CheckAgainstColdOpen(state, printer);
}
BENCHMARK(SetUpCheckOfACurrentTerminalServerUser)->Unit(benchmark::kMicrosecond);

}  // namespace
