// The device-option fetch and its neighbours. The parse of a device reply
// (13 trays, 30 options, 16 custom media, served from memory) ends with the
// write pass of the device items into printer data; the whole parse should
// take at most 1.5 times that write pass alone, both timed in the same
// iteration on the same context (the "ratio" counter). Reported: a whole
// fetch from the busy office profile through the bidirectional manager,
// the plug-in list of 100 plug-ins (50 registered, 50 in MELVPLUG.ini),
// and a job-control read of every code (request 0x30040).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench_root.hpp"
#include "core/context.hpp"
#include "core/persistence/device_options.hpp"
#include "core/persistence/device_reply.hpp"
#include "core/persistence/item_persistence.hpp"
#include "core/persistence/job_control.hpp"
#include "core/persistence/plugins.hpp"
#include "fake_bidi_reply.hpp"
#include "file_helpers.hpp"
#include "plat/host.h"
#include "plat/jobcontrol.h"
#include "plat/module.h"
#include "plat/profile.h"
#include "plat/registry.h"
#include "plat/testing.h"
#include "spooler_helpers.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// A platform path's host file, copied from a built library.
void Install(const std::u16string &path, const char *library) {
  char host[4096];
  // PlatHostPath returns the host path's length; zero means no mapping, and a length that fills
  // the buffer means the path was cut, so either aborts the whole run.
  const DWORD length = PlatHostPath(path.c_str(), host, sizeof host);
  if (length == 0 || length >= sizeof host) std::abort();
  // Parent folders are created first, because copy_file does not create them; overwrite_existing
  // lets a second Install of the same path replace the file.
  std::filesystem::create_directories(std::filesystem::path(host).parent_path());
  std::filesystem::copy_file(library, host, std::filesystem::copy_options::overwrite_existing);
}

// The bidirectional test printer administered, with the model's description,
// the two companions and the busy office profile; a context on it.
struct Bench {
  HANDLE printer = nullptr;
  SettingsContext *context = nullptr;
  std::u16string folder;  // the driver folder, with its backslash

  Bench() {
    const std::string root = melv::bench::use_temporary_root();
    // The identity file must exist before the reload on the next line, which is what makes the
    // platform read it; written afterwards, the administrator setting would not be seen.
    std::ofstream(root + "/platform.ini") << "[identity]\nadministrator = 1\n";
    PlatTestReloadSettings();
    CfgLibraryAttach();
    melv::test::TestPrinter test;
    test.attributes = PRINTER_ATTRIBUTE_ENABLE_BIDI;
    melv::test::add_test_printer(test);
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    OpenPrinterW(u"Kestro A", &printer, &all);
    const std::vector<BYTE> driver = melv::test::driver_info(printer, 3);
    // Without driver info the constructor stops here, leaving folder empty and context null, so
    // every benchmark below skips with an error.
    if (driver.empty()) return;
    const std::u16string path = reinterpret_cast<const DRIVER_INFO_3W *>(driver.data())->pDriverPath;
    // rfind + 1 keeps the trailing backslash, so file names can be appended directly; with no
    // backslash, npos + 1 wraps to 0 and folder stays empty.
    folder = path.substr(0, path.rfind(u'\\') + 1);
    std::ifstream in(MELV_MODEL_DESCRIPTION, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    melv::test::put_file((folder + u"melv.mdd").c_str(), text);
    Install(folder + u"nrvbma64.dll", MELV_BIDI_MANAGER);
    Install(folder + u"NRVJC64.DLL", MELV_JOB_CONTROL);
    std::filesystem::create_directories(root + "/devices");
    std::filesystem::copy_file(MELV_DEVICE_PROFILE, root + "/devices/kestro a.ini");
    const std::u16string ini = folder + u"melvdata.ini";
    WritePrivateProfileStringW(melv::test::kTestDriver, u"Models", u"VARNEL strata 720N", ini.c_str());
    context = CfgOpenContext(printer, printer, nullptr, kModeCommandString);
    // Bit 1 of modelFlags marks a model with custom media, so the 16 custom media of the fake
    // reply are taken in; it is set only when a context was opened.
    if (context) context->work->context.modelFlags |= 1;  // a model with custom media
    // Runs even when no context was opened, since it needs only the driver folder's job-control
    // library.
    SetJobValues();
  }

  // A user code, an owner and a user id, as the job-control library keeps
  // them for the printer.
  void SetJobValues() {
    HMODULE module = LoadLibraryW((folder + u"NRVJC64.DLL").c_str());
    auto get = reinterpret_cast<PFN_JCGetInterface>(GetProcAddress(module, "JCGetInterface"));
    auto dispose = reinterpret_cast<PFN_JCDisposeInterface>(GetProcAddress(module, "JCDisposeInterface"));
    PVOID table = nullptr;
    // A missing export, or a refusal to hand out the job-control table, aborts the run.
    if (!get || !dispose || get(JC_INTERFACE_JOB_CONTROL, &table) != 0) std::abort();
    const auto *ops = static_cast<const JOBCONTROLOPS *>(table);
    HANDLE connection = nullptr;
    ops->Open(u"Kestro A", &connection);
    // Codes 1, 2 and 4 get text values; the size is in bytes with the terminator, e.g. "U1234"
    // gives (5 + 1) * 2 = 12.
    for (const auto &[code, text] : {std::pair<DWORD, std::u16string>{1, u"U1234"}, {2, u"Owner"}, {4, u"ID42"}})
      ops->SetValue(connection, code, JC_KIND_TEXT, text.c_str(), static_cast<DWORD>((text.size() + 1) * 2));
    // The connection is closed, then the table disposed, then the library freed; the table comes
    // from the library, so it is disposed before the library is unloaded.
    ops->Close(connection);
    dispose(table);
    FreeLibrary(module);
  }
};

Bench &TheBench() {
  // Built once, on the first call from any benchmark and outside its timing loop, and shared by
  // all four benchmarks.
  static Bench bench;
  return bench;
}

melv::test::FakeReply BusyReply() {
  const uint32_t keys[] = {3, 4, 12, 5, 6, 8, 9, 7, 11, 1, 2, 101, 70};
  std::vector<melv::test::FakeTray> trays;
  // Each tray takes its key from keys in order; the second field alternates 22 and 9, the third
  // cycles 1 to 4, and only the fifth tray (key 6) gets 4 in the last field, e.g. i = 4 gives {6,
  // 22, 1, 4}.
  for (uint32_t i = 0; i < 13; ++i) trays.push_back({keys[i], i % 2 ? 9u : 22u, 1 + i % 4, i == 4 ? 4u : 0u});
  std::vector<uint32_t> options;
  // Odd options are 105; even ones cycle through 1 + i % 4, so option 0 is 1, option 2 is 3 and
  // option 4 is 1 again.
  for (uint32_t i = 0; i < 30; ++i) options.push_back(i % 2 ? 105 : 1 + i % 4);
  std::vector<melv::test::FakeMedia> media;
  for (uint32_t i = 0; i < 16; ++i) media.push_back({100 + i, 0, "Custom medium " + std::to_string(i)});
  return melv::test::full_reply(trays, options, 1024 * 1024, media);
}

void BM_ParseDeviceReply(benchmark::State &state) {
  Bench &b = TheBench();
  if (!b.context) return state.SkipWithError("no context with the model's description");
  melv::test::FakeReply reply = BusyReply();
  const NORVE_BIDI_API ops = melv::test::fake_bidi_ops();
  Clock::duration parse{}, write{};
  for (auto _ : state) {
    const auto start = Clock::now();
    // Both handles serve the same fake reply, which stays alive in reply for the whole loop.
    if (!PerParseDeviceReply(&ops, melv::test::fake_handle(reply), melv::test::fake_handle(reply), b.context))
      return state.SkipWithError("the parse failed");
    const auto middle = Clock::now();
    // The write pass is timed on its own after the parse on the same context, so parse holds
    // everything before it.
    PerWriteItemsByClass(b.printer, b.context, StorageArea::Device, WritePassFlags::DeviceItems);
    write += Clock::now() - middle;
    parse += middle - start;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["parse_us"] = std::chrono::duration<double, std::micro>(parse).count() / n;
  state.counters["write_us"] = std::chrono::duration<double, std::micro>(write).count() / n;
  // A ratio of the totals; since both totals cover the same iterations, it equals the ratio of the
  // per-iteration means.
  state.counters["ratio"] = std::chrono::duration<double>(parse) / std::chrono::duration<double>(write);
}
BENCHMARK(BM_ParseDeviceReply)->Unit(benchmark::kMicrosecond);

void BM_FetchFromProfile(benchmark::State &state) {
  Bench &b = TheBench();
  if (!b.context) return state.SkipWithError("no context with the model's description");
  for (auto _ : state) {
    if (!PerFetchDeviceOptionsDefault(b.context)) return state.SkipWithError("the fetch failed");
  }
}
BENCHMARK(BM_FetchFromProfile)->Unit(benchmark::kMicrosecond);

void BM_ReadPluginList100(benchmark::State &state) {
  Bench &b = TheBench();
  if (!b.context) return state.SkipWithError("no context with the model's description");
  const std::u16string ini = b.folder + u"MELVPLUG.ini";
  // The ini lists 50 plug-ins; another 50 are registered below under different ids, so the list
  // must come to 100.
  WritePrivateProfileStringW(u"iMELVFilter", u"Count", u"50", ini.c_str());
  for (int i = 0; i < 50; ++i) {
    const std::string digits = std::to_string(i);
    // Widens each ASCII digit to a char16_t, e.g. "12" becomes u"12".
    const std::u16string n(digits.begin(), digits.end());
    HKEY key = nullptr;
    const std::u16string subkey = u"Software\\NORVE\\MelvPlugins\\iMELVFilter\\com.example.reg" + n;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, subkey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    const std::u16string path = u"C:\\Filters\\reg" + n + u".dll";
    RegSetValueExW(key, u"InstallPath", 0, REG_SZ, reinterpret_cast<const BYTE *>(path.c_str()),
                   static_cast<DWORD>((path.size() + 1) * 2));
    RegCloseKey(key);
    const std::u16string id = u"com.example.ini" + n;
    WritePrivateProfileStringW(u"iMELVFilter", (u"PluginID" + n).c_str(), id.c_str(), ini.c_str());
    WritePrivateProfileStringW(id.c_str(), u"InstallPath", (u"ini" + n + u".dll").c_str(), ini.c_str());
  }
  // Drops the folder's trailing backslash and narrows each char16_t unit to char for the
  // narrow-string interface.
  std::string dir(b.folder.begin(), b.folder.end() - 1);
  for (auto _ : state) {
    PluginList *list = PerReadPluginList("iMELVFilter", dir.c_str());
    // Any count other than 100 ends the benchmark, so a lost registry or ini entry shows as an
    // error, not as a faster run.
    if (!list || list->count != 100) return state.SkipWithError("not 100 plug-ins");
    PerFreePluginList(list);
  }
}
BENCHMARK(BM_ReadPluginList100)->Unit(benchmark::kMicrosecond);

void BM_JobControlReadOnce(benchmark::State &state) {
  Bench &b = TheBench();
  if (!b.context) return state.SkipWithError("no context with the model's description");
  for (auto _ : state) {
    // Any non-zero result counts as a refusal and ends the run.
    if (PerJobControlRequest(b.context, kJobControlReadOnce, 0x3fff) != 0) return state.SkipWithError("refused");
  }
}
BENCHMARK(BM_JobControlReadOnce)->Unit(benchmark::kMicrosecond);

}  // namespace
