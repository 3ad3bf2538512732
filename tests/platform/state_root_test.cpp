// The state root's check: made when missing, refused with its reason when it
// is no folder, cannot be reached or cannot be written, an entry of it that
// its owner cannot use named with its repair, and the layer's own report of
// an unusable root comes once.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "child_process.hpp"
#include "fresh_root.hpp"
#include "plat/errors.h"
#include "plat/files.h"
#include "plat/host.h"
#include "plat/testing.h"

namespace {

// The check run against `root`, the test's root set back afterwards.
struct Checked {
  BOOL ok;
  DWORD error;
  std::string why;
};

Checked check(const std::string &root) {
  PlatTestSetRoot(root.c_str());
  char why[512] = "untouched";
  Checked c{PlatCheckStateRoot(why, sizeof why), GetLastError(), why};
  PlatTestSetRoot(melv::test::root().c_str());
  return c;
}

TEST(StateRoot, CheckedWithItsReason) {
  melv::test::write_file("a-file", "x");
  const std::string base = melv::test::root().string();
  struct Case {
    const char *what;
    std::string root;
    BOOL ok;
    DWORD error;
    std::string why;
  };
  const Case cases[] = {
      {"a folder", base, TRUE, ERROR_SUCCESS, ""},
      {"a missing folder, made", base + "/new/root", TRUE, ERROR_SUCCESS, ""},
      {"a regular file", base + "/a-file", FALSE, ERROR_DIRECTORY,
       "the state root " + base + "/a-file is not a folder (Not a directory)"},
      {"below a regular file", base + "/a-file/root", FALSE, ERROR_PATH_NOT_FOUND,
       "the state root " + base + "/a-file/root cannot be reached (Not a directory)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const Checked got = check(c.root);
    EXPECT_EQ(got.ok, c.ok);
    EXPECT_EQ(got.error, c.error);
    EXPECT_EQ(got.why, c.why);
  }
  struct stat status {};
  EXPECT_EQ(::stat((base + "/new/root").c_str(), &status), 0);
  EXPECT_TRUE(S_ISDIR(status.st_mode));
}

TEST(StateRoot, AFolderThatCannotBeWritten) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes every folder";
  const std::string locked = (melv::test::root() / "locked").string();
  ASSERT_EQ(::mkdir(locked.c_str(), 0500), 0);
  const Checked got = check(locked);
  ::chmod(locked.c_str(), 0700);
  EXPECT_FALSE(got.ok);
  EXPECT_EQ(got.error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(got.why, "the state root " + locked + " cannot be written (Permission denied)");
}

// Whether another user (nobody, in a forked child) can put a folder of
// their own in the place of `folder`'s "Windows".
bool AnotherUserCanReplaceWindows(const std::string &folder) {
  constexpr uid_t kNobody = 65534;
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(2);
    const bool replaced = ::rename((folder + "/Windows").c_str(), (folder + "/Windows.old").c_str()) == 0 &&
                          ::mkdir((folder + "/Windows").c_str(), 0755) == 0;
    ::_exit(replaced ? 0 : 1);
  }
  int status = 0;
  return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Every folder of a root is the owner's alone: one an earlier version left
// open to others is put right by the owner's next check, so that no other
// user can swap C:\Windows for their own; a folder another user owns is
// refused by name; a link is never followed (one to a folder out of the
// root is named).
TEST(StateRoot, FoldersOthersCanWriteArePutRightOrRefused) {
  const std::string base = melv::test::root().string();
  struct Case {
    const char *what;
    const char *folder;        // the root, below the test's
    const char *made[4];       // its folders, made 0777 by "an earlier version"
    bool nobodys_windows;      // drives/c/Windows made another user's
    const char *link;          // a link to an open folder, or null
    BOOL ok;
    std::string why;
  };
  const Case cases[] = {
      {"folders an earlier version left open", "left-open",
       {"drives/c/Windows", "drives/c/melvprint/port", "melvprint-driver", "spooler/printers"}, false, nullptr, TRUE, ""},
      {"a link to an open folder", "with-link", {"drives/c", nullptr, nullptr, nullptr}, false, "drives/d", FALSE,
       base + "/with-link/drives/d: a folder of the state root is a link out of it, to /tmp: the root keeps nothing "
       "through a link; put a copy of what it leads to in its place (rm " + base + "/with-link/drives/d && cp -R /tmp " +
       base + "/with-link/drives/d)"},
      {"another user's folder", "another-users", {"drives/c/Windows", nullptr, nullptr, nullptr}, true, nullptr, FALSE,
       "the folder " + base + "/another-users/drives/c/Windows of the state root belongs to another user (uid 65534), "
       "who can change what it holds"},
  };
  const bool as_root = ::geteuid() == 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    if (c.nobodys_windows && !as_root) continue;
    const std::string folder = base + "/" + c.folder;
    ASSERT_EQ(::mkdir(folder.c_str(), 0711), 0);  // others may pass, not write
    for (const char *made : c.made) {
      if (made == nullptr) continue;
      std::string walked = folder;
      for (const auto &part : std::filesystem::path(made)) {
        walked += "/" + part.string();
        ::mkdir(walked.c_str(), 0777);
        ASSERT_EQ(::chmod(walked.c_str(), 0777), 0);
      }
    }
    if (c.nobodys_windows) {
      ASSERT_EQ(::chown((folder + "/drives/c/Windows").c_str(), 65534, 65534), 0);
    }
    if (c.link != nullptr) {
      ASSERT_EQ(::symlink("/tmp", (folder + "/" + c.link).c_str()), 0);
    }
    ::chmod(base.c_str(), 0711);
    const Checked got = check(folder);
    const bool open_after = as_root && AnotherUserCanReplaceWindows(folder + "/drives/c");
    ::chmod(base.c_str(), 0700);
    EXPECT_EQ(got.ok, c.ok);
    EXPECT_EQ(got.error, c.ok ? static_cast<DWORD>(ERROR_SUCCESS) : static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(got.why, c.why);
    // The walk ends at a link it names, maybe before it met drives/c.
    if (c.link == nullptr) {
      EXPECT_FALSE(open_after) << "another user can still swap C:\\Windows";
    }
    for (const auto &entry : std::filesystem::recursive_directory_iterator(folder)) {
      struct stat st {};
      ASSERT_EQ(::lstat(entry.path().c_str(), &st), 0);
      if (c.ok && S_ISDIR(st.st_mode)) {
        EXPECT_EQ(st.st_mode & 07777, 0700u) << entry.path();
      }
    }
    struct stat tmp {};
    ASSERT_EQ(::stat("/tmp", &tmp), 0);
    EXPECT_EQ(tmp.st_mode & 07777, 01777u) << "what a link names is left alone";
  }
}

// A folder of the layer's stores with something else in its place is named
// with its removal, after which the next run makes it anew; a spooler's is
// set aside beside it and made anew at once (the tools name the records it
// took).
TEST(StateRoot, AStoreFolderThatIsNoFolderIsNamedWithItsRemovalOrSetAside) {
  const std::string base = melv::test::root().string();
  const struct {
    const char *place;
    int (*make)(const char *path);
    const char *is;  // empty: the check passes
    bool set_aside;
  } cases[] = {
      {"locks", [](const char *path) { return ::close(::creat(path, 0600)); }, "a file", false},
      {"spooler/printers", [](const char *path) { return ::mkfifo(path, 0600); }, "", true},
      {"spooler", [](const char *path) { return ::close(::creat(path, 0600)); }, "", true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.place);
    const std::string folder = base + "/" + std::filesystem::path(c.place).filename().string() + "-root";
    const std::string host = folder + "/" + c.place;
    std::filesystem::create_directories(std::filesystem::path(host).parent_path());
    ASSERT_EQ(c.make(host.c_str()), 0);
    const Checked got = check(folder);
    EXPECT_EQ(got.ok, *c.is == '\0') << got.why;
    if (*c.is != '\0') {
      EXPECT_EQ(got.why, host + ": a folder of the state root is " + c.is + ": remove it (rm " + host +
                             ") and the next run makes it anew");
    }
    EXPECT_EQ(std::filesystem::exists(host + ".damaged"), c.set_aside);
    if (c.set_aside) {
      EXPECT_TRUE(std::filesystem::is_directory(host));
    }
  }
}

// A link to a folder out of the root, anywhere in it, is named with the
// copy that puts what it leads to in its place: what the tools write below
// it would land out of the root. A link within the root, or to a file
// (which the layer replaces whole, never writing through it), passes.
TEST(StateRoot, ALinkToAFolderOutOfTheRootIsNamedWithItsCopy) {
  namespace fs = std::filesystem;
  const fs::path base = melv::test::root() / "links";
  const fs::path outside = base / "outside";
  fs::create_directories(outside / "folder");
  melv::test::write_file("links/outside/file", "x");
  const struct {
    const char *place;
    const char *to;   // below `base`
    bool named;
  } cases[] = {
      {"registry", "outside/folder", true},
      {"drives/c/Windows/system32/spool", "outside/folder", true},
      {"drives/c/Users/user/AppData/Local/Temp", "outside/folder", true},
      {"registry", "outside/file", false},
      {"drives/c/Other", "root/drives/c/Windows", false},
  };
  int n = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.place);
    const fs::path root = base / ("root" + std::to_string(n++));
    const fs::path host = root / c.place;
    fs::create_directories(root / "drives/c/Windows");
    fs::create_directories(host.parent_path());
    const fs::path target = std::string(c.to).starts_with("root/") ? root / (c.to + 5) : base / c.to;
    ASSERT_EQ(::symlink(target.c_str(), host.c_str()), 0);
    const Checked got = check(root.string());
    EXPECT_EQ(got.ok, !c.named) << got.why;
    if (c.named) {
      const std::string real = fs::canonical(target).string();
      EXPECT_EQ(got.why, host.string() + ": a folder of the state root is a link out of it, to " + real +
                             ": the root keeps nothing through a link; put a copy of what it leads to in its place (rm " +
                             host.string() + " && cp -R " + real + " " + host.string() + ")");
      EXPECT_EQ(got.error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }
  }
}

// An entry of the root its owner cannot use is named with the command that
// gives it back: a folder anywhere, a file of the stores; a user's file on
// the machine's disks is theirs to keep as they will. Modes hold only for
// a user other than root: as root, the check runs as another user.
TEST(StateRoot, AnEntryItsOwnerCannotUseIsNamedWithItsChmod) {
  const bool as_root = ::geteuid() == 0;
  const uid_t user = as_root ? 65534 : ::geteuid();
  const std::string base = melv::test::root().string();
  const struct {
    const char *entry;
    bool folder;
    mode_t mode;
    const char *repair;  // empty: the check passes
  } cases[] = {
      {"locks/files", true, 0, "a folder of the state root has mode 0000: its owner must be able to list, enter and "
                               "write it (chmod u+rwx "},
      {"drives/c/melvprint/port", true, 0500, "a folder of the state root has mode 0500: its owner must be able to "
                                              "list, enter and write it (chmod u+rwx "},
      {"spooler/jobs.ids", false, 0, "a file of the state root has mode 0000: its owner must be able to read it "
                                     "(chmod u+rw "},
      {"drives/c/Users/user/private.txt", false, 0, ""},
  };
  ::chmod(base.c_str(), 0711);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.entry);
    const std::string folder = base + "/" + std::filesystem::path(c.entry).filename().string() + "-root";
    const std::string host = folder + "/" + c.entry;
    std::filesystem::create_directories(c.folder ? host : std::filesystem::path(host).parent_path().string());
    if (!c.folder) melv::test::write_file(std::filesystem::relative(host, base), "x");
    for (const auto &entry : std::filesystem::recursive_directory_iterator(folder))
      ASSERT_EQ(::lchown(entry.path().c_str(), user, user), 0);
    ASSERT_EQ(::chown(folder.c_str(), user, user), 0);
    ASSERT_EQ(::chmod(host.c_str(), c.mode), 0);
    const std::string expected = *c.repair == '\0' ? "" : host + ": " + c.repair + host + ")";
    const auto checked = [&] {
      const Checked got = check(folder);
      return got.ok == (*c.repair == '\0') && got.why == expected;
    };
    EXPECT_TRUE(as_root ? melv::test::as_another_user(checked) : checked()) << expected;
    ::chmod(host.c_str(), 0700);
  }
  ::chmod(base.c_str(), 0700);
}

TEST(StateRoot, TheMessageIsCutToTheBuffer) {
  melv::test::write_file("a-file", "x");
  PlatTestSetRoot((melv::test::root() / "a-file").c_str());
  char why[12];
  EXPECT_FALSE(PlatCheckStateRoot(why, sizeof why));
  EXPECT_STREQ(why, "the state r");
  EXPECT_FALSE(PlatCheckStateRoot(nullptr, 0));
  PlatTestSetRoot(melv::test::root().c_str());
}

// Every file call on an unusable root fails, but the layer says why once.
TEST(StateRoot, TheLayerReportsAnUnusableRootOnce) {
  melv::test::write_file("another-file", "x");
  const std::string file_root = (melv::test::root() / "another-file").string();
  testing::internal::CaptureStderr();
  PlatTestSetRoot(file_root.c_str());
  for (int i = 0; i < 3; ++i) {
    HANDLE h = CreateFileW(u"C:\\x.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE);
  }
  PlatTestSetRoot(melv::test::root().c_str());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "melvplat: the state root " + file_root + " is not a folder (Not a directory)\n");
}

}  // namespace
