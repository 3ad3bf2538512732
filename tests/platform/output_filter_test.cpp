// The sample output-filter plug-in: registered for "iMELVFilter" in the
// registry and in the driver folder's plug-in list ini, chained twice before
// the output library, it passes every byte on in order and adds its mark; a
// chain entry that is missing or no plug-in fails the open, never crashes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "companions.hpp"
#include "fresh_root.hpp"
#include "output_helpers.hpp"
#include "plat/errors.h"
#include "plat/profile.h"
#include "plat/registry.h"
#include "spooler_helpers.hpp"

namespace {

using melv::test::driver_file;
using melv::test::OpenJob;
using melv::test::wide;

// Registry key under HKEY_LOCAL_MACHINE whose subkeys are plug-in IDs, each with an InstallPath
// value. Both register_filters and registered_paths append "\com.kestro.first" to it.
constexpr const char16_t *kPluginKey = u"Software\\NORVE\\MelvPlugins\\iMELVFilter";

// The mark a filter with Comment = text adds: one PJL text block.
std::string mark(const std::string &text) {
  const std::string line = "@PJL COMMENT " + text + "\r\n";
  // An 8-byte header, all zero except byte 0 (0xF3) and byte 4, which holds only the low byte of
  // the text line's length. For "first" the line is 13 + 5 + 2 = 20 bytes, so byte 4 is 20 and the
  // block is 28 bytes.
  std::string block(8, '\0');
  block[0] = static_cast<char>(0xF3);
  block[4] = static_cast<char>(line.size());
  return block + line;
}

std::string narrow_path(const std::u16string &path) { return melv::test::narrow(path); }

// A filter chain as the driver hands it over: the paths, then a NULL entry.
struct Chain {
  // Owns the strings that entries point into. Changing paths after construction, or copying a
  // Chain, leaves entries pointing at the wrong storage.
  std::vector<std::string> paths;
  std::vector<LPSTR> entries;
  IMELVPATHLIST list{};

  explicit Chain(std::vector<std::string> given) : paths(std::move(given)) {
    for (std::string &p : paths) entries.push_back(p.data());
    entries.push_back(nullptr);
    // cPaths counts the trailing NULL entry, so two paths give 3.
    list = {static_cast<DWORD>(entries.size()), entries.data()};
  }
};

// The first filter of a chain, bound as the driver binds it.
struct BoundFilter {
  HMODULE module = nullptr;
  IMELVFILTER *ops = nullptr;
  PFN_IMELVDisposeInterface dispose = nullptr;

  // Returns false if the library or either export is missing, or if the interface is refused.
  // Whatever was bound before the failure is still released by the destructor.
  bool bind(const std::string &path) {
    module = LoadLibraryA(path.c_str());
    if (module == nullptr) return false;
    auto get = reinterpret_cast<PFN_IMELVGetInterface>(GetProcAddress(module, "IMELVGetInterface"));
    dispose = reinterpret_cast<PFN_IMELVDisposeInterface>(GetProcAddress(module, "IMELVDisposeInterface"));
    PVOID table = nullptr;
    if (get == nullptr || dispose == nullptr || !get(IMELV_FILTER_INTERFACE, &table)) return false;
    ops = static_cast<IMELVFILTER *>(table);
    return true;
  }
  ~BoundFilter() {
    // ops is only set once IMELVGetInterface succeeded, so dispose is only called on a table the
    // plug-in handed out.
    if (ops != nullptr) dispose(ops);
    if (module != nullptr) FreeLibrary(module);
  }
};

class OutputFilter : public ::testing::Test {
 protected:
  void SetUp() override {
    // Written before the job starts so the test printer is added under this identity setting.
    melv::test::write_platform_ini("[identity]\nadministrator = 1\n");
    ASSERT_TRUE(job_.start(u"C:\\ports\\filtered"));
    melv::test::install_module(driver_file(u"melvout.DLL"), MELV_OUTPUT_LIBRARY);
    // The sample filter is installed under two file names so that each chain entry is its own
    // module with its own ini file, melvfilt.ini and melvfilt2.ini, as comment() and last() use.
    melv::test::install_module(driver_file(u"melvfilt.dll"), MELV_SAMPLE_FILTER);
    melv::test::install_module(driver_file(u"melvfilt2.dll"), MELV_SAMPLE_FILTER);
  }

  // Registers the first filter in the registry and the second in the
  // plug-in list ini, in the forms the settings library reads.
  void register_filters() {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, (std::u16string(kPluginKey) + u"\\com.kestro.first").c_str(), 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::u16string path = driver_file(u"melvfilt.dll");
    // Size in bytes including the terminating null: 2 bytes per char16_t, so a 10-character path
    // gives 22.
    ASSERT_EQ(RegSetValueExW(key, u"InstallPath", 0, REG_SZ, reinterpret_cast<const BYTE *>(path.c_str()),
                             static_cast<DWORD>((path.size() + 1) * 2)),
              ERROR_SUCCESS);
    RegCloseKey(key);
    const std::u16string ini = driver_file(u"MELVPLUG.ini");
    ASSERT_TRUE(WritePrivateProfileStringW(u"iMELVFilter", u"Count", u"1", ini.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(u"iMELVFilter", u"PluginID0", u"com.kestro.second", ini.c_str()));
    // The ini gives a bare file name, which registered_paths resolves against the driver folder.
    ASSERT_TRUE(WritePrivateProfileStringW(u"com.kestro.second", u"InstallPath", u"melvfilt2.dll", ini.c_str()));
  }

  // The install paths as the two forms give them: the registry's first.
  std::vector<std::string> registered_paths() {
    std::vector<std::string> paths;
    HKEY key = nullptr;
    const std::u16string sub = std::u16string(kPluginKey) + u"\\com.kestro.first";
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, sub.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
      WCHAR value[260] = {};
      // Two bytes short of the buffer, so the zeroed last character stays a terminator even if the
      // stored value has none. For 260 WCHARs this is 518 of 520 bytes.
      DWORD size = sizeof value - 2;
      if (RegQueryValueExW(key, u"InstallPath", nullptr, nullptr, reinterpret_cast<LPBYTE>(value), &size) ==
          ERROR_SUCCESS)
        paths.push_back(narrow_path(value));
      RegCloseKey(key);
    }
    const std::u16string ini = driver_file(u"MELVPLUG.ini");
    WCHAR id[260] = {}, relative[260] = {};
    // If PluginID0 is absent, id stays empty, relative stays empty, and no second path is added.
    GetPrivateProfileStringW(u"iMELVFilter", u"PluginID0", u"", id, 260, ini.c_str());
    GetPrivateProfileStringW(id, u"InstallPath", u"", relative, 260, ini.c_str());
    // The registry path comes first, so chain.paths[0] (the entry the test binds) is the
    // registry's filter.
    if (relative[0] != 0) paths.push_back(narrow_path(driver_file(relative)));
    return paths;
  }

  // The [Filter] Comment value of a filter's ini sets the text of the mark that filter adds.
  void comment(const char16_t *filter_ini, const char16_t *text) {
    ASSERT_TRUE(WritePrivateProfileStringW(u"Filter", u"Comment", text, driver_file(filter_ini).c_str()));
  }
  std::u16string last(const char16_t *filter_ini, const char16_t *key) {
    WCHAR text[64] = {};
    // Reads a counter the filter recorded for its last document. Values longer than 63 characters
    // are cut off.
    GetPrivateProfileStringW(u"LastDocument", key, u"", text, 64, driver_file(filter_ini).c_str());
    return text;
  }

  OpenJob job_;
};

TEST_F(OutputFilter, BytesPassBothFiltersInOrderAndLandWithTheirMarks) {
  register_filters();
  comment(u"melvfilt.ini", u"first");
  comment(u"melvfilt2.ini", u"second");
  std::vector<std::string> paths = registered_paths();
  ASSERT_EQ(paths.size(), 2u);
  paths.push_back(narrow_path(driver_file(u"melvout.DLL")));
  Chain chain(paths);
  ASSERT_EQ(chain.list.cPaths, 4u) << "two filters, the output library, the NULL entry";

  BoundFilter filter;
  ASSERT_TRUE(filter.bind(chain.paths[0]));
  HANDLE output = nullptr;
  // Open gets the whole list; the first filter opens the remaining entries itself, which is why a
  // bad next entry fails this call.
  ASSERT_TRUE(filter.ops->Open(&output, &chain.list)) << GetLastError();
  filter.ops->StartDoc(output, job_.printer, job_.id);
  std::string data;
  for (int page = 0; page < 2; ++page) {
    filter.ops->StartPage(output);
    // Page 0 is all 'p' and page 1 all 'q', so any reordering shows in the job file.
    const std::string bytes(3000, static_cast<char>('p' + page));
    DWORD written = 0;
    ASSERT_TRUE(filter.ops->Write(output, bytes.data(), static_cast<DWORD>(bytes.size()), &written));
    EXPECT_EQ(written, bytes.size());
    data += bytes;
    ASSERT_TRUE(filter.ops->EndPage(output));
  }
  filter.ops->EndDoc(output);
  filter.ops->Close(output);

  // The first filter's mark passes through the second filter, so it lands before the second's.
  EXPECT_EQ(melv::test::read_file(job_.job_file()), data + mark("first") + mark("second"));
  const auto count = [](size_t n) { return wide(std::to_string(n)); };
  EXPECT_EQ(last(u"melvfilt.ini", u"BytesIn"), count(data.size()));
  // With 6000 data bytes and a 28-byte "first" mark, this is 6028, which is also the second
  // filter's BytesIn.
  EXPECT_EQ(last(u"melvfilt.ini", u"BytesOut"), count(data.size() + mark("first").size()));
  EXPECT_EQ(last(u"melvfilt2.ini", u"BytesIn"), count(data.size() + mark("first").size()));
  EXPECT_EQ(last(u"melvfilt2.ini", u"Pages"), u"2");
  const std::vector<BYTE> record = melv::test::job_info(job_.printer, job_.id, 2);
  ASSERT_FALSE(record.empty());
  // TotalPages 2 shows the page calls reached the spooler's job record through both filters.
  EXPECT_EQ(reinterpret_cast<const JOB_INFO_2W *>(record.data())->TotalPages, 2u);
}

TEST_F(OutputFilter, AChainEntryThatIsMissingOrNoPluginFailsTheOpen) {
  melv::test::install_module(driver_file(u"plain.dll"), MELV_MODULE_PLAIN);
  struct Case {
    const char *what;
    std::u16string next;
    DWORD error;
  };
  const Case cases[] = {
      {"a missing library", driver_file(u"absent.dll"), ERROR_MOD_NOT_FOUND},
      {"a library that is neither filter nor output", driver_file(u"plain.dll"), ERROR_PROC_NOT_FOUND},
  };
  BoundFilter filter;
  ASSERT_TRUE(filter.bind(narrow_path(driver_file(u"melvfilt.dll"))));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Chain chain({narrow_path(driver_file(u"melvfilt.dll")), narrow_path(c.next)});
    // Preset to a non-null value so the check below proves a failed Open clears it.
    HANDLE output = reinterpret_cast<HANDLE>(1);
    EXPECT_FALSE(filter.ops->Open(&output, &chain.list));
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(output, nullptr);
  }
  // A list too short to name a next entry, or none at all.
  Chain alone({narrow_path(driver_file(u"melvfilt.dll"))});
  HANDLE output = nullptr;
  // Only the filter itself and the NULL entry, so there is no next entry to open.
  EXPECT_FALSE(filter.ops->Open(&output, &alone.list));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(filter.ops->Open(&output, nullptr));
  PVOID table = nullptr;
  auto get = reinterpret_cast<PFN_IMELVGetInterface>(GetProcAddress(filter.module, "IMELVGetInterface"));
  // A failed lookup must also leave table null.
  EXPECT_FALSE(get(255, &table)) << "only interface 256 is offered";
  EXPECT_EQ(table, nullptr);
}

}  // namespace
