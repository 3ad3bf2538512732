// A fresh temporary state root for every test, installed by a listener.
#include "fresh_root.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <iconv.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <iterator>

#include "plat/host.h"
#include "plat/testing.h"

namespace melv::test {

namespace {

std::filesystem::path current_root;

class FreshRootListener : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo &) override {
    std::string pattern = (std::filesystem::temp_directory_path() / "melvtest.XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    current_root = pattern;
    PlatTestSetRoot(pattern.c_str());
    PlatTestReset();
    // What programs keep in the user's cache (melvprint's kept printer
    // set-up) is the test's own too.
    ::setenv("XDG_CACHE_HOME", (pattern + ".cache").c_str(), 1);
  }
  void OnTestEnd(const ::testing::TestInfo &) override {
    PlatTestReset();
    std::error_code ignored;
    std::filesystem::remove_all(current_root, ignored);
    std::filesystem::remove_all(current_root.string() + ".cache", ignored);
    current_root.clear();
  }
};

}  // namespace

void install_fresh_root_listener() {
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshRootListener);
}

std::filesystem::path root() { return current_root; }

void write_file(const std::filesystem::path &relative, std::string_view bytes) {
  const auto path = current_root / relative;
  std::filesystem::create_directories(path.parent_path());
  const auto temporary = path.string() + ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // A rename gives the file a new identity, so a rewrite within one timestamp
  // tick is still seen as a change.
  std::filesystem::rename(temporary, path);
}

void write_platform_ini(std::string_view text) {
  write_file("platform.ini", text);
  PlatTestReloadSettings();
}

std::filesystem::path host_path(std::u16string_view platform_path) {
  const std::u16string text(platform_path);
  char buffer[4096];
  const DWORD n = PlatHostPath(text.c_str(), buffer, sizeof buffer);
  if (n == 0 || n >= sizeof buffer) return {};
  return std::filesystem::path(std::string(buffer, n));
}

std::string read_file(const std::filesystem::path &path) {
  // In one copy of the stream's buffer: a character at a time, the
  // driver's libraries of megabytes took seconds each under the sanitizers.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  if (in) bytes << in.rdbuf();
  return std::move(bytes).str();
}

// Through iconv rather than the layer, so that tests of the layer's own
// converters do not check them against themselves.
namespace {
template <typename Out>
Out convert(const char *to, const char *from, const void *data, size_t bytes) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) std::abort();
  std::string in(static_cast<const char *>(data), bytes);
  std::string out(bytes * 2 + 8, '\0');
  char *in_ptr = in.data();
  size_t in_left = in.size();
  char *out_ptr = out.data();
  size_t out_left = out.size();
  if (iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<size_t>(-1)) std::abort();
  iconv_close(cd);
  out.resize(out.size() - out_left);
  Out result(out.size() / sizeof(typename Out::value_type), 0);
  std::memcpy(result.data(), out.data(), out.size());
  return result;
}
}  // namespace

std::u16string wide(std::string_view utf8) {
  return convert<std::u16string>("UTF-16LE", "UTF-8", utf8.data(), utf8.size());
}

std::string narrow(std::u16string_view utf16) {
  return convert<std::string>("UTF-8", "UTF-16LE", utf16.data(), utf16.size() * 2);
}

}  // namespace melv::test
