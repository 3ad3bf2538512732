// Programs under platform names: started in their current folder and the
// same state root, waited for through their handles, refused with the
// platform's errors when missing or no program.
#include <gtest/gtest.h>

#include <string>

#include "companions.hpp"
#include "fresh_root.hpp"
#include "plat/errors.h"
#include "plat/files.h"
#include "plat/process.h"
#include "plat/sync.h"
#include "plat/testing.h"

namespace {

using melv::test::install_module;
using melv::test::install_program;
using melv::test::started_programs;

// The program path that the tests install before they start it.
constexpr const char16_t *kProgram = u"C:\\drv\\setup.exe";

// Wraps CreateProcessW with a startup record whose size, flags and show state are filled in; info
// is reset first, so a failed start can be checked for a null process handle.
BOOL start(const char16_t *program, const char16_t *folder, DWORD flags, WORD show, PROCESS_INFORMATION &info,
           char16_t *commandLine = nullptr) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = flags;
  startup.wShowWindow = show;
  info = PROCESS_INFORMATION{};
  return CreateProcessW(program, commandLine, nullptr, nullptr, FALSE, 0, nullptr, folder, &startup, &info);
}

TEST(Processes, RunsInItsFolderAndTheSameRootAndGivesItsExitCode) {
  install_program(kProgram);
  ASSERT_TRUE(CreateDirectoryW(u"C:\\work", nullptr));
  // A writable array, because CreateProcessW takes a non-const command line; the word after the
  // name becomes the exit code, 7.
  char16_t line[] = u"setup.exe 7";
  PROCESS_INFORMATION info;
  ASSERT_TRUE(start(kProgram, u"C:\\work", STARTF_USESHOWWINDOW, SW_HIDE, info, line)) << GetLastError();
  ASSERT_NE(info.hProcess, nullptr);
  ASSERT_NE(info.hThread, nullptr);
  EXPECT_EQ(WaitForSingleObject(info.hProcess, INFINITE), WAIT_OBJECT_0);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeProcess(info.hProcess, &code));
  EXPECT_EQ(code, 7u) << "the command line's words follow the program's name";
  // The thread handle is signalled once the process has exited.
  EXPECT_EQ(WaitForSingleObject(info.hThread, 0), WAIT_OBJECT_0) << "the thread handle ends with it";
  EXPECT_TRUE(CloseHandle(info.hThread));
  EXPECT_TRUE(CloseHandle(info.hProcess));
  // Once closed, the handle is refused with ERROR_INVALID_HANDLE.
  EXPECT_FALSE(GetExitCodeProcess(info.hProcess, &code));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

  // Each start is logged as "program|folder".
  const auto lines = started_programs();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "C:\\drv\\setup.exe|C:\\work");

  char16_t program[MAX_PATH], folder[MAX_PATH];
  WORD shown = 99;
  // Index 0 is the first process started; index 1 fails because only one was started.
  ASSERT_TRUE(PlatTestStartedProcess(0, program, MAX_PATH, folder, MAX_PATH, &shown));
  EXPECT_EQ(std::u16string(program), kProgram);
  EXPECT_EQ(std::u16string(folder), u"C:\\work");
  EXPECT_EQ(shown, SW_HIDE);
  EXPECT_FALSE(PlatTestStartedProcess(1, program, MAX_PATH, folder, MAX_PATH, &shown));
}

// With no application name, the program comes from the command line, and with no folder it runs in
// the program's own folder.
TEST(Processes, WithoutAFolderItRunsInItsOwnAndTheShowStateIsTheDefault) {
  install_program(kProgram);
  char16_t line[] = u"C:\\drv\\setup.exe";
  PROCESS_INFORMATION info;
  ASSERT_TRUE(start(nullptr, nullptr, 0, SW_HIDE, info, line)) << GetLastError();
  EXPECT_EQ(WaitForSingleObject(info.hProcess, INFINITE), WAIT_OBJECT_0);
  DWORD code = 99;
  EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
  EXPECT_EQ(code, 0u);
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  ASSERT_EQ(started_programs().size(), 1u);
  EXPECT_EQ(started_programs()[0], "C:\\drv\\setup.exe|C:\\drv");
  WORD shown = 0;
  ASSERT_TRUE(PlatTestStartedProcess(0, nullptr, 0, nullptr, 0, &shown));
  // Without STARTF_USESHOWWINDOW, the SW_HIDE passed in is ignored and SW_SHOWDEFAULT is recorded.
  EXPECT_EQ(shown, SW_SHOWDEFAULT) << "no show-window flag";
}

TEST(Processes, RefusalsAsThePlatformGivesThem) {
  install_program(kProgram);
  install_module(u"C:\\drv\\library.dll", MELV_MODULE_PLAIN);
  ASSERT_TRUE(CreateDirectoryW(u"C:\\drv\\sub", nullptr));
  // A file named .exe whose bytes are no program, so a start is refused for its content despite
  // its name.
  HANDLE text = CreateFileW(u"C:\\drv\\notes.exe", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(text, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(text, "MZ not a program", 16, &written, nullptr);
  CloseHandle(text);

  struct Case {
    const char16_t *program;
    const char16_t *folder;
    DWORD error;
  };
  // The cases are a missing file, a missing folder, a non-program file, a library, a folder, a
  // missing current folder, and a bare name that is not a full path.
  const Case cases[] = {
      {u"C:\\drv\\missing.exe", nullptr, ERROR_FILE_NOT_FOUND},
      {u"C:\\nowhere\\setup.exe", nullptr, ERROR_PATH_NOT_FOUND},
      {u"C:\\drv\\notes.exe", nullptr, ERROR_BAD_EXE_FORMAT},
      {u"C:\\drv\\library.dll", nullptr, ERROR_BAD_EXE_FORMAT},
      {u"C:\\drv\\sub", nullptr, ERROR_ACCESS_DENIED},
      {kProgram, u"C:\\drv\\none", ERROR_DIRECTORY},
      {u"setup.exe", nullptr, ERROR_INVALID_NAME},
  };
  for (const Case &c : cases) {
    PROCESS_INFORMATION info;
    SetLastError(0);
    EXPECT_FALSE(start(c.program, c.folder, 0, 0, info)) << melv::test::narrow(c.program);
    EXPECT_EQ(GetLastError(), c.error) << melv::test::narrow(c.program);
    EXPECT_EQ(info.hProcess, nullptr);
  }
  // No refused start is logged or recorded.
  EXPECT_TRUE(started_programs().empty());
  EXPECT_FALSE(PlatTestStartedProcess(0, nullptr, 0, nullptr, 0, nullptr));
}

// A mutex handle is not a process handle, and a null startup record makes CreateProcessW fail with
// ERROR_INVALID_PARAMETER.
TEST(Processes, OtherHandlesCannotBeWaitedForAsProcesses) {
  DWORD code = 0;
  HANDLE mutex = CreateMutexW(nullptr, FALSE, nullptr);
  EXPECT_FALSE(GetExitCodeProcess(mutex, &code));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  CloseHandle(mutex);
  PROCESS_INFORMATION info{};
  EXPECT_FALSE(CreateProcessW(kProgram, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
