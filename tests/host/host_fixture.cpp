// The host tests' printer and fake driver.
#include "host_fixture.hpp"

#include "companions.hpp"
#include "plat/spooler.h"
#include "spooler_helpers.hpp"

namespace melv::test {

namespace {

// Builds the path the host loads its graphics driver from: the printer driver directory, its \3
// subfolder and the driver's file name. Answers an empty path when the directory cannot be read.
std::u16string driver_file() {
  WCHAR folder[MAX_PATH];
  DWORD needed = 0;
  // The buffer size is passed in bytes, as the call expects, not in characters.
  if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder), sizeof folder, &needed))
    return {};
  return std::u16string(reinterpret_cast<const char16_t *>(folder)) + u"\\3\\melvgr.dll";
}

}  // namespace

void HostTest::SetUp() {
  ASSERT_TRUE(add_test_printer(TestPrinter{}));
  const std::u16string path = driver_file();
  install_module(path, MELV_FAKE_DRIVER);
  // The fake is installed where the host will look and loaded here first, so setup_ and log_ reach
  // the same module the host then loads.
  fake_ = LoadLibraryW(reinterpret_cast<LPCWSTR>(path.c_str()));
  ASSERT_NE(fake_, nullptr);
  setup_ = reinterpret_cast<PFN_FakeDriverSetup>(
      reinterpret_cast<void (*)(void)>(GetProcAddress(fake_, "FakeDriverSetup")));
  log_ = reinterpret_cast<PFN_FakeDriverLog>(reinterpret_cast<void (*)(void)>(GetProcAddress(fake_, "FakeDriverLog")));
  ASSERT_NE(setup_, nullptr);
  ASSERT_NE(log_, nullptr);
}

void HostTest::TearDown() {
  if (fake_ != nullptr) FreeLibrary(fake_);
}

HPLATHOST HostTest::open(const FakeSetup &setup, FLONG options) {
  // The setup goes in before the host opens, because opening already enables the driver and reads
  // its answers.
  setup_(&setup);
  return PlatHostOpenDriver(reinterpret_cast<LPCWSTR>(u"Kestro A"), nullptr, options);
}

// Keeps the remaining calls in order and matches whole names only, so skipping "CopyBits" leaves
// "CopyBits(read)" in.
std::vector<std::string> HostTest::calls_without(std::initializer_list<std::string> skipped) const {
  std::vector<std::string> out;
  for (const std::string &call : log().calls)
    if (std::find(skipped.begin(), skipped.end(), call) == skipped.end()) out.push_back(call);
  return out;
}

}  // namespace melv::test
