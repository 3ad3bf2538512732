// Mutexes within one process: recursion for the owning thread, other
// threads waiting, handles sharing one object and one hold, abandonment by a
// thread that ends, names and their lock files, and refusals.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "fresh_root.hpp"
#include "plat/errors.h"
#include "plat/files.h"
#include "plat/handles.h"
#include "plat/security.h"
#include "plat/sync.h"

namespace {
namespace mutex_test {

constexpr DWORD kLimitMs = 10000;

// WaitForSingleObject from another thread; a mutex it gets is released.
DWORD wait_in_another_thread(HANDLE h, DWORD ms) {
  DWORD result = 0;
  std::thread([&] {
    result = WaitForSingleObject(h, ms);
    if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED) ReleaseMutex(h);
  }).join();
  return result;
}

// A thread that takes the mutex and holds it until end(), then ends owning
// it.
class OwnerThread {
 public:
  explicit OwnerThread(HANDLE h)
      : thread_([this, h] {
          EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
          step_ = 1;
          while (step_ != 2) std::this_thread::yield();
        }) {
    while (step_ != 1) std::this_thread::yield();
  }
  void end() {
    step_ = 2;
    thread_.join();
  }

 private:
  std::atomic<int> step_{0};
  std::thread thread_;
};

// Named and unnamed mutexes behave alike within the process.
class Mutexes : public ::testing::TestWithParam<const char16_t *> {
 protected:
  void SetUp() override { handles_ = PlatHandleCount(); }
  void TearDown() override { EXPECT_EQ(PlatHandleCount(), handles_); }
  HANDLE create(BOOL initial_owner = FALSE) { return CreateMutexW(nullptr, initial_owner, GetParam()); }

 private:
  LONG handles_ = 0;
};

TEST_P(Mutexes, OwnerTakesItAgainAndReleasesAsOftenAsItTookIt) {
  HANDLE h = create();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
  EXPECT_EQ(wait_in_another_thread(h, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_TRUE(ReleaseMutex(h));
  EXPECT_EQ(wait_in_another_thread(h, 0), static_cast<DWORD>(WAIT_TIMEOUT));  // still held once
  EXPECT_TRUE(ReleaseMutex(h));
  SetLastError(0);
  EXPECT_FALSE(ReleaseMutex(h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
  EXPECT_EQ(wait_in_another_thread(h, 0), WAIT_OBJECT_0);
  CloseHandle(h);
}

TEST_P(Mutexes, AnotherThreadWaitsUntilTheOwnerReleases) {
  HANDLE h = create(TRUE);
  ASSERT_NE(h, nullptr);
  std::atomic<bool> entered{false};
  std::atomic<DWORD> result{0xFFFF};
  std::thread waiter([&] {
    result = WaitForSingleObject(h, kLimitMs);
    entered = true;
    // While the waiter owns it, this thread is the one that must wait.
    if (result == WAIT_OBJECT_0) ReleaseMutex(h);
  });
  EXPECT_FALSE(entered);
  EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);  // recursion, not a second owner
  ReleaseMutex(h);
  EXPECT_FALSE(entered);
  ReleaseMutex(h);
  waiter.join();
  EXPECT_EQ(result, WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
  ReleaseMutex(h);
  CloseHandle(h);
}

TEST_P(Mutexes, AThreadThatEndsOwningItAbandonsIt) {
  HANDLE h = create();
  ASSERT_NE(h, nullptr);
  std::thread([&] {
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
  }).join();
  EXPECT_EQ(WaitForSingleObject(h, kLimitMs), WAIT_ABANDONED);
  EXPECT_TRUE(ReleaseMutex(h));  // owned all the same, once
  EXPECT_FALSE(ReleaseMutex(h));
  EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);  // told only once
  ReleaseMutex(h);
  CloseHandle(h);
}

TEST_P(Mutexes, TheHoldOutlivesTheHandleItWasTakenThrough) {
  HANDLE h = create();
  ASSERT_NE(h, nullptr);
  // The owner still holds the mutex once the handle is closed and ends with
  // it, abandoning it.
  OwnerThread owner(h);
  HANDLE second = GetParam() != nullptr ? create() : nullptr;
  EXPECT_TRUE(CloseHandle(h));
  owner.end();
  if (second != nullptr) {
    EXPECT_EQ(WaitForSingleObject(second, kLimitMs), WAIT_ABANDONED);
    ReleaseMutex(second);
    CloseHandle(second);
  }
}

// Closing the only handle while another thread waits through it must not
// pull the mutex from under the wait: the waiter still gets it when the
// owner ends.
TEST_P(Mutexes, AWaitKeepsTheMutexWhenItsHandleIsClosed) {
  HANDLE h = create();
  ASSERT_NE(h, nullptr);
  OwnerThread owner(h);
  std::atomic<bool> waiting{false};
  DWORD result = 0;
  std::thread waiter([&] {
    waiting = true;
    result = WaitForSingleObject(h, kLimitMs);
  });
  while (!waiting) std::this_thread::yield();
  // Give the waiter time to be inside the wait; the handle is closed under it.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(CloseHandle(h));
  owner.end();
  waiter.join();
  EXPECT_EQ(result, WAIT_ABANDONED);
}

INSTANTIATE_TEST_SUITE_P(NamedAndUnnamed, Mutexes, ::testing::Values(nullptr, u"Global\\MelvTestMutex"),
                         [](const auto &param_info) { return param_info.param == nullptr ? "Unnamed" : "Named"; });

TEST(Mutex, HandlesOfOneNameShareOneHold) {
  // melvui and melvexc each create the mutex in one process.
  HANDLE ui = CreateMutexW(nullptr, FALSE, u"Global\\MelvMutexTse");
  ASSERT_NE(ui, nullptr);
  EXPECT_EQ(GetLastError(), 0u);
  HANDLE exc = CreateMutexW(nullptr, FALSE, u"Global\\MelvMutexTse");
  ASSERT_NE(exc, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  HANDLE local = CreateMutexW(nullptr, TRUE, u"Local\\MelvMutexTse");  // the same; not owned by this
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  HANDLE plain = OpenMutexW(SYNCHRONIZE, FALSE, u"MelvMutexTse");
  ASSERT_TRUE(local && plain);
  EXPECT_FALSE(ReleaseMutex(local));

  EXPECT_EQ(WaitForSingleObject(ui, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(exc, 0), WAIT_OBJECT_0);
  EXPECT_EQ(wait_in_another_thread(plain, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_TRUE(ReleaseMutex(exc));
  EXPECT_EQ(wait_in_another_thread(local, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_TRUE(CloseHandle(exc));  // closing one handle keeps the other's object
  EXPECT_TRUE(ReleaseMutex(ui));
  EXPECT_EQ(wait_in_another_thread(plain, 0), WAIT_OBJECT_0);

  // Names are case-sensitive.
  HANDLE other = CreateMutexW(nullptr, FALSE, u"Global\\MELVMUTEXTSE");
  EXPECT_EQ(GetLastError(), 0u);
  EXPECT_EQ(WaitForSingleObject(ui, 0), WAIT_OBJECT_0);
  EXPECT_EQ(wait_in_another_thread(other, 0), WAIT_OBJECT_0);
  ReleaseMutex(ui);
  for (HANDLE h : {ui, local, plain, other}) CloseHandle(h);
}

TEST(Mutex, InitialOwnershipGoesOnlyToTheCreator) {
  HANDLE h = CreateMutexW(nullptr, TRUE, u"Owned");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(wait_in_another_thread(h, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  std::thread([] {
    HANDLE again = CreateMutexW(nullptr, TRUE, u"Owned");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_FALSE(ReleaseMutex(again));
    CloseHandle(again);
  }).join();
  EXPECT_TRUE(ReleaseMutex(h));
  CloseHandle(h);
  // Every handle closed, the name is free: a new mutex, owned by its creator.
  HANDLE fresh = CreateMutexW(nullptr, TRUE, u"Owned");
  EXPECT_EQ(GetLastError(), 0u);
  EXPECT_TRUE(ReleaseMutex(fresh));
  CloseHandle(fresh);
}

TEST(Mutex, OpeningNeedsAMutexThatExists) {
  SetLastError(0);
  EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, u"Global\\Nobody"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  HANDLE h = CreateMutexW(nullptr, FALSE, u"Global\\Somebody");
  HANDLE all = OpenMutexW(MUTEX_ALL_ACCESS, FALSE, u"Global\\Somebody");
  HANDLE generic = OpenMutexW(GENERIC_EXECUTE, FALSE, u"Global\\Somebody");
  HANDLE modify = OpenMutexW(MUTEX_MODIFY_STATE, FALSE, u"Global\\Somebody");
  ASSERT_TRUE(h && all && generic && modify);
  EXPECT_EQ(WaitForSingleObject(all, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(generic, 0), WAIT_OBJECT_0);
  SetLastError(0);
  EXPECT_EQ(WaitForSingleObject(modify, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(ReleaseMutex(modify));
  EXPECT_TRUE(ReleaseMutex(h));
  for (HANDLE handle : {h, all, generic, modify}) CloseHandle(handle);
  EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, u"Global\\Somebody"), nullptr);  // gone with its last handle
}

TEST(Mutex, NamesThatAreRefused) {
  const std::u16string too_long(MAX_PATH, u'x');
  struct Case {
    std::u16string name;
    DWORD error;
  };
  const Case cases[] = {{u"Global\\a\\b", ERROR_PATH_NOT_FOUND},
                        {u"Session\\1\\a", ERROR_PATH_NOT_FOUND},
                        {u"Global\\", ERROR_INVALID_NAME},
                        {u"Local\\", ERROR_INVALID_NAME},
                        {too_long, ERROR_FILENAME_EXCED_RANGE}};
  for (const Case &c : cases) {
    SetLastError(0);
    EXPECT_EQ(CreateMutexW(nullptr, FALSE, c.name.c_str()), nullptr) << melv::test::narrow(c.name);
    EXPECT_EQ(GetLastError(), c.error) << melv::test::narrow(c.name);
    EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, c.name.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), c.error) << melv::test::narrow(c.name);
  }
  // Just short enough.
  HANDLE h = CreateMutexW(nullptr, FALSE, too_long.substr(1).c_str());
  EXPECT_NE(h, nullptr);
  CloseHandle(h);
}

TEST(Mutex, EachNameHasItsOwnLockFile) {
  const std::u16string names[] = {u"Global\\MelvMutexTse", u"a/b", u"a%2Fb", u"..", u"Caf\u00e9 \u30d7",
                                  std::u16string(250, u'\u30d7'), std::u16string(249, u'\u30d7') + u"x"};
  std::vector<HANDLE> handles;
  for (const auto &name : names) {
    handles.push_back(CreateMutexW(nullptr, FALSE, name.c_str()));
    ASSERT_NE(handles.back(), nullptr) << melv::test::narrow(name);
  }
  const auto folder = melv::test::root() / "locks" / "mutexes";
  std::set<std::string> files;
  for (const auto &entry : std::filesystem::directory_iterator(folder)) {
    files.insert(entry.path().filename().string());
    EXPECT_TRUE(entry.is_regular_file());
    EXPECT_LE(entry.path().filename().string().size(), 200u);
  }
  EXPECT_EQ(files.size(), std::size(names));
  EXPECT_EQ(files.count("MelvMutexTse"), 1u);
  EXPECT_EQ(files.count("a%2Fb"), 1u);
  EXPECT_EQ(files.count("a%252Fb"), 1u);
  EXPECT_EQ(files.count("%2E%2E"), 1u);
  for (HANDLE h : handles) CloseHandle(h);
  // The files stay: a lock file is never removed.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()),
            static_cast<std::ptrdiff_t>(std::size(names)));
}

TEST(Mutex, LockFilesCannotBeRedirectedOrReplacedByOthers) {
  const auto folder = melv::test::root() / "locks" / "mutexes";
  std::filesystem::create_directories(folder);
  ::chmod(folder.c_str(), 0777);  // made too open by someone: put right
  // Whatever lies where a lock file goes, other than the owner's own file
  // of one name, is replaced by a new file, never followed: a hold record
  // written through a link or a second name would reach a file elsewhere,
  // and a FIFO or folder would hold no lock at all. Nobody can hold a
  // mutex in any of them (only the owner reaches the folder).
  melv::test::write_file("elsewhere.txt", "keep");
  ::chmod((melv::test::root() / "elsewhere.txt").c_str(), 0600);
  const auto elsewhere = melv::test::root() / "elsewhere.txt";
  const struct {
    const char *name;
    void (*plant)(const std::filesystem::path &at, const std::filesystem::path &elsewhere);
  } cases[] = {
      {"Linked", [](const auto &at, const auto &to) { std::filesystem::create_symlink(to, at); }},
      {"LinkedHard", [](const auto &at, const auto &to) { std::filesystem::create_hard_link(to, at); }},
      {"Folder", [](const auto &at, const auto &) { std::filesystem::create_directory(at); }},
      {"FolderWithAFile",
       [](const auto &at, const auto &) {
         std::filesystem::create_directory(at);
         std::ofstream(at / "kept") << "kept";
       }},
      {"Fifo", [](const auto &at, const auto &) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
      {"Unwritable", [](const auto &at, const auto &) {
         ASSERT_EQ(::close(::creat(at.c_str(), 0600)), 0);
         ASSERT_EQ(::chmod(at.c_str(), 0400), 0);
       }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    c.plant(folder / c.name, elsewhere);
    const std::u16string name = u"Global\\" + std::u16string(c.name, c.name + std::strlen(c.name));
    HANDLE h = CreateMutexW(nullptr, FALSE, name.c_str());
    ASSERT_NE(h, nullptr) << GetLastError();
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(h));
    CloseHandle(h);
    struct stat st {};
    ASSERT_EQ(::lstat((folder / c.name).c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_nlink, 1u);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(melv::test::read_file(elsewhere), "keep");
  }

  // What a folder in a lock file's place held is kept beside it.
  EXPECT_EQ(melv::test::read_file(folder / "FolderWithAFile.damaged" / "kept"), "kept");

  // A lock file made too open by someone is put right too.
  melv::test::write_file("locks/mutexes/Open", "");
  ::chmod((folder / "Open").c_str(), 0666);
  HANDLE open = CreateMutexW(nullptr, FALSE, u"Global\\Open");
  ASSERT_NE(open, nullptr);

  HANDLE h = CreateMutexW(nullptr, FALSE, u"Global\\Proper");
  ASSERT_NE(h, nullptr);
  // The owner's alone: no other user can open a lock file, let alone hold
  // a mutex against the owner.
  struct stat st {};
  for (const auto &path : {folder.parent_path(), folder}) {
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u) << path;
  }
  for (const char *name : {"Proper", "Open"}) {
    ASSERT_EQ(::lstat((folder / name).c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u) << name;
  }
  CloseHandle(h);
  CloseHandle(open);
}

// A lock file another user could open once (an earlier version left them
// open to all, or the user made it while the folder was open) may be held
// by that user still: the owner's next use puts a new file in its place,
// so the hold keeps no one waiting.
TEST(Mutex, ALockFileAnotherUserOpenedOnceHoldsNoOne) {
  if (::geteuid() != 0) GTEST_SKIP() << "no second user to switch to";
  constexpr uid_t kNobody = 65534;
  struct Case {
    const char *what;
    const char16_t *name;
    const char *file;
    uid_t owner;
    mode_t mode;
  };
  const Case cases[] = {
      {"open to all", u"Global\\OpenToAll", "OpenToAll", 0, 0666},
      {"made by another user", u"Global\\MadeByAnother", "MadeByAnother", kNobody, 0644},
  };
  const auto locks = melv::test::root() / "locks";
  const auto folder = locks / "mutexes";
  std::filesystem::create_directories(folder);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The folders as an earlier version left them: others may reach the file.
    for (const auto &path : {melv::test::root(), locks, folder}) ::chmod(path.c_str(), 0777);
    const auto file = folder / c.file;
    melv::test::write_file(std::filesystem::relative(file, melv::test::root()), "");
    ASSERT_EQ(::chown(file.c_str(), c.owner, c.owner), 0);
    ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
    struct stat old {};
    ASSERT_EQ(::stat(file.c_str(), &old), 0);

    // The other user opens the file and holds a read lock in it until told.
    int held[2], done[2];
    ASSERT_EQ(::pipe(held), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(held[0]);
      ::close(done[1]);
      if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(2);
      const int fd = ::open(file.c_str(), O_RDONLY);
      struct flock range {};
      range.l_type = F_RDLCK;
      range.l_whence = SEEK_SET;
      range.l_len = 1;  // the mutex byte
      const char taken = fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &range) == 0 ? 'y' : 'n';
      (void)!::write(held[1], &taken, 1);
      char ignored;
      (void)!::read(done[0], &ignored, 1);  // the end of the file: the test is over
      ::_exit(0);
    }
    ::close(held[1]);
    ::close(done[0]);
    char taken = 0;
    ASSERT_EQ(::read(held[0], &taken, 1), 1);
    EXPECT_EQ(taken, 'y') << "the other user holds no lock: nothing is tested";
    ::chmod(melv::test::root().c_str(), 0700);

    HANDLE h = CreateMutexW(nullptr, FALSE, c.name);
    ASSERT_NE(h, nullptr) << GetLastError();
    EXPECT_EQ(WaitForSingleObject(h, 2000), WAIT_OBJECT_0) << "the other user's hold keeps the owner waiting";
    ReleaseMutex(h);
    CloseHandle(h);
    struct stat now {};
    ASSERT_EQ(::lstat(file.c_str(), &now), 0);
    EXPECT_NE(now.st_ino, old.st_ino) << "a new file in the old one's place";
    EXPECT_EQ(now.st_uid, 0u);
    EXPECT_EQ(now.st_mode & 07777, 0600u);

    ::close(done[1]);
    ::close(held[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
  }
}

TEST(Mutex, DescriptorsAreCheckedButEveryoneMayTakeIt) {
  SECURITY_DESCRIPTOR sd;
  ASSERT_TRUE(InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION));
  ASSERT_TRUE(SetSecurityDescriptorDacl(&sd, TRUE, nullptr, FALSE));  // the null access list
  SECURITY_ATTRIBUTES attributes{sizeof attributes, &sd, FALSE};
  HANDLE h = CreateMutexW(&attributes, FALSE, u"Global\\MelvMutexTse");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
  ReleaseMutex(h);
  CloseHandle(h);

  sd.Revision = 7;
  SetLastError(0);
  EXPECT_EQ(CreateMutexW(&attributes, FALSE, u"Global\\MelvMutexTse"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_SECURITY_DESCR));
}

TEST(Mutex, OnlyMutexHandlesCanBeWaitedOnOrReleased) {
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  for (HANDLE h : {static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE, token}) {
    SetLastError(0);
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(ReleaseMutex(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  }
  CloseHandle(token);
  HANDLE h = CreateMutexW(nullptr, FALSE, nullptr);
  CloseHandle(h);
  EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_FAILED);  // closed
}

}  // namespace mutex_test
}  // namespace
