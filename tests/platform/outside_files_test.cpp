// Files planted under the root that no reader may wait on or read whole: a
// FIFO, a link to a device, files past the bound of a file read whole.
// Each reader of the layer refuses them at once with its own error.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "file_helpers.hpp"
#include "fresh_root.hpp"
#include "plat/errors.h"
#include "plat/files.h"
#include "plat/profile.h"

namespace {
namespace outside_files_test {

void make_sparse(const std::filesystem::path &path, off_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, size), 0);
  ::close(fd);
}

void make_socket(const std::filesystem::path &path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.native().size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, path.c_str());
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
  ::close(fd);
}

TEST(OutsideFiles, NoReaderWaitsOnOrReadsWholeAFileNoRealOneCouldBe) {
  const struct {
    const char *name;
    void (*make)(const std::filesystem::path &);
    DWORD open_error;  // of CreateFileW; 0: it opens (only a whole read is refused)
  } cases[] = {
      {"a FIFO", [](const std::filesystem::path &p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, ERROR_BAD_FILE_TYPE},
      {"a link to /dev/zero", [](const std::filesystem::path &p) { std::filesystem::create_symlink("/dev/zero", p); },
       ERROR_BAD_FILE_TYPE},
      {"a socket", make_socket, ERROR_BAD_FILE_TYPE},
      {"a sparse file of 3 GB", [](const std::filesystem::path &p) { make_sparse(p, off_t{3} << 30); }, 0},
      {"one byte past the bound",
       [](const std::filesystem::path &p) { make_sparse(p, off_t{PLAT_LARGEST_READ_FILE} + 1); }, 0},
  };
  ASSERT_TRUE(CreateDirectoryW(u"C:\\outside", nullptr));
  const std::filesystem::path host = melv::test::host_path(u"C:\\outside");
  ASSERT_FALSE(host.empty());
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const std::u16string path = u"C:\\outside\\planted.ini";
    c.make(host / "planted.ini");
    SetLastError(0);
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (c.open_error != 0) {
      EXPECT_EQ(h, INVALID_HANDLE_VALUE);
      EXPECT_EQ(GetLastError(), c.open_error);
    } else {
      EXPECT_NE(h, INVALID_HANDLE_VALUE);
      if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
    // The profile functions read a file whole: nothing comes of it.
    EXPECT_EQ(melv::test::ini_value(u"s", u"k", path.c_str()), u"<default>");
    EXPECT_FALSE(WritePrivateProfileStringW(u"s", u"k", u"v", path.c_str()));
    // A copy reads it through: refused for what is no regular file.
    if (c.open_error != 0) {
      EXPECT_FALSE(CopyFileW(path.c_str(), u"C:\\outside\\copy.ini", FALSE));
    }
    std::filesystem::remove(host / "planted.ini");
  }
}

}  // namespace outside_files_test
}  // namespace
