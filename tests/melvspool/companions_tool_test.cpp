// The companions from the shell: melvspool installs the project's companion
// libraries with a driver that names them and attaches and switches device
// profiles; melvjc administers the job-control values of a printer.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "commands.hpp"
#include "fresh_root.hpp"
#include "full_disk.hpp"
#include "install_files.hpp"
#include "plat/bidi.h"
#include "plat/jobcontrol.h"
#include "plat/module.h"
#include "plat/spooler.h"
#include "plat/testing.h"

namespace {
namespace companions_tool_test {

const std::string kDriverDir = std::string(MELV_SPOOL_FIXTURES) + "/driver";
const std::string kProfiles = MELV_DEVICE_PROFILES;

melv::test::Finished melvspool(std::vector<std::string> args) {
  return melv::test::run_program(MELV_SPOOL_TOOL, std::move(args));
}

melv::test::Finished melvjc(std::vector<std::string> args) {
  return melv::test::run_program(MELV_JC_TOOL, std::move(args));
}

// A printer whose driver names the three companions, which its folder lacks.
void add_printer_with_companions() {
  for (const char *file : {"melvgr.dll", "kestro.mdd", "melvui.dll", "melvexc.dll"})
    melv::test::write_file(std::string("host/driver/") + file, melv::test::read_file(kDriverDir + "/" + file));
  melv::test::write_file("host/driver/driver.ini",
                         "[Driver]\nName = Kestro Companion Test\nDriverPath = melvgr.dll\nDataFile = kestro.mdd\n"
                         "ConfigFile = melvui.dll\nDependentFiles = melvexc.dll, NRVJC64.DLL, nrvbma64.dll, NVBIDISS.dll\n");
  const auto added = melvspool({"add", "Kestro A", "--driver-dir", (melv::test::root() / "host/driver").string()});
  ASSERT_EQ(added.code(), 0) << added.err;
}

TEST(CompanionTools, AddInstallsTheCompanionsWhereTheyBelong) {
  add_printer_with_companions();
  const struct {
    const char16_t *path;
    const char *built;
  } cases[] = {
      {u"C:\\Windows\\system32\\spool\\drivers\\x64\\3\\NRVJC64.DLL", MELV_COMPANION_NRVJC64},
      {u"C:\\Windows\\system32\\spool\\drivers\\x64\\3\\nrvbma64.dll", MELV_COMPANION_NRVBMA64},
      {u"C:\\Windows\\system32\\NVBIDISS.dll", MELV_COMPANION_NVBIDISS},
  };
  for (const auto &c : cases)
    EXPECT_EQ(melv::test::read_file(melv::test::host_path(c.path)), melv::test::read_file(c.built))
        << melv::test::narrow(c.path);
  EXPECT_FALSE(std::filesystem::exists(
      melv::test::host_path(u"C:\\Windows\\system32\\spool\\drivers\\x64\\3\\NVBIDISS.dll")));
  // What was installed loads and answers as the driver binds it.
  HMODULE manager = LoadLibraryW(cases[1].path);
  ASSERT_NE(manager, nullptr);
  NORVE_BIDI_API api{};
  EXPECT_TRUE(reinterpret_cast<PFN_NorveInitializeBidiApiV2W>(GetProcAddress(manager, BIDI_INIT_ENTRY))(&api));
  FreeLibrary(manager);
}

// An add of a driver with a companion in the system folder, killed before
// it keeps its record of the renames, after it, or before the companion
// goes in: the next job (finish_interrupted_install, as melvprint calls it)
// takes the record as the add's own, and leaves nothing of the add in
// either folder. The companion is renamed in on its own, after the
// driver's files: a job may find the old one, never a cut one.
TEST(CompanionTools, AJobAfterAKilledAddLeavesNothingOfItInEitherFolder) {
  add_printer_with_companions();
  const std::filesystem::path system = melv::test::host_path(u"C:\\Windows\\system32");
  const std::filesystem::path driver = system / "spool/drivers/x64/3";
  const auto names = [](const std::filesystem::path &folder) {
    std::set<std::string> found;
    for (const auto &entry : std::filesystem::directory_iterator(folder)) found.insert(entry.path().filename());
    return found;
  };
  const std::set<std::string> in_system = names(system), in_driver = names(driver);
  // Keeping the record, then the renames of the driver folder's files,
  // then the companion's.
  for (const long step : {1L, 2L, static_cast<long>(in_driver.size()) + 2}) {
    SCOPED_TRACE("killed before step " + std::to_string(step));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      PlatTestSetFault(melv::spool::kInstallKillFault, step);
      std::istringstream in;
      std::ostringstream out, err;
      ::_exit(melv::spool::run({"add", "Kestro B", "--driver-dir", (melv::test::root() / "host/driver").string()},
                               in, out, err));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    EXPECT_NE(names(system).size() + names(driver).size(), in_system.size() + in_driver.size())
        << "the add left something";
    std::string why;
    ASSERT_TRUE(melv::spool::finish_interrupted_install(why)) << why;
    EXPECT_EQ(names(driver), in_driver);
    EXPECT_EQ(names(system), in_system);
    EXPECT_EQ(melv::test::read_file(system / "NVBIDISS.dll"), melv::test::read_file(MELV_COMPANION_NVBIDISS));
  }
}

TEST(CompanionTools, DeviceAttachesAndSwitchesAProfile) {
  add_printer_with_companions();
  EXPECT_NE(melvspool({"device", "Kestro A"}).out.find("no device profile"), std::string::npos);
  const auto attached = melvspool({"device", "kestro a", "--profile", kProfiles + "/duplex-lct-stapler.ini"});
  ASSERT_EQ(attached.code(), 0) << attached.err;
  const std::string shown = melvspool({"device", "Kestro A"}).out;
  EXPECT_NE(shown.find("Kestro A: VARNEL strata 720N, on, 5 trays, 4 options, 0 custom media"), std::string::npos)
      << shown;
  const struct {
    const char *option;
    const char *state;
  } steps[] = {{"--off", "off"}, {"--unreachable", "unreachable"}, {"--on", "on"}};
  for (const auto &step : steps) {
    const auto switched = melvspool({"device", "Kestro A", step.option});
    ASSERT_EQ(switched.code(), 0) << switched.err;
    EXPECT_NE(melvspool({"device", "Kestro A"}).out.find(std::string(", ") + step.state + ", "), std::string::npos)
        << step.option;
  }
  // The comments of the profile survive the switches.
  const std::string file = melv::test::read_file(melv::test::root() / "devices/kestro a.ini");
  EXPECT_NE(file.find("; The VARNEL strata 720N for a busy office"), std::string::npos);
}

TEST(CompanionTools, DeviceRefusesBadInput) {
  add_printer_with_companions();
  melv::test::write_file("host/broken.ini", "[Printer]\nModel = X\nPower = sometimes\n[Trays]\nTray2 = 1, 2, 3, 4\n");
  const struct {
    std::vector<std::string> args;
    int code;
    const char *message;
  } cases[] = {
      {{"device", "Nobody"}, 3, "Nobody: no such printer"},
      {{"device", "Kestro A", "--off"}, 1, "has no device profile"},
      {{"device", "Kestro A", "--profile"}, 2, "option '--profile' needs a value"},
      {{"device", "Kestro A", "--dim"}, 2, "unknown option '--dim'"},
      {{"device", "Kestro A", "--off", "--on"}, 2, "melvspool device NAME"},
      {{"device", "Kestro A", "--profile", "/no/such/file.ini"}, 3, "/no/such/file.ini: cannot read"},
      {{"device", "Kestro A", "--profile", (melv::test::root() / "host/broken.ini").string()}, 1, ":3: Power:"},
  };
  for (const auto &c : cases) {
    const auto result = melvspool(c.args);
    EXPECT_EQ(result.code(), c.code) << c.message;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
  // The broken profile named both of its faults and was not attached.
  const auto broken = melvspool(cases[6].args);
  EXPECT_NE(broken.err.find(":5: Tray2:"), std::string::npos) << broken.err;
  EXPECT_FALSE(std::filesystem::exists(melv::test::root() / "devices/kestro a.ini"));
}

TEST(CompanionTools, MelvjcSetsShowsAndClearsValuesWithoutShowingSecrets) {
  melv::test::write_platform_ini("[identity]\nuser_name = alice\n");
  add_printer_with_companions();
  ASSERT_EQ(melvjc({"Kestro A", "set", "user-code", "4711"}).code(), 0);
  // A secret from standard input, never from the command line.
  const auto piped = melv::test::run_program(
      "/bin/sh", {"-c", "printf 'Geheim-42\\n' | \"$0\" 'Kestro A' set job-password -", MELV_JC_TOOL});
  ASSERT_EQ(piped.code(), 0) << piped.err;
  ASSERT_EQ(melvjc({"Kestro A", "set", "auth-flags", "0x100"}).code(), 0);
  EXPECT_EQ(melvjc({"Kestro A", "get", "1"}).out, "user-code (1): 4711\n");
  const auto password = melvjc({"Kestro A", "get", "job-password"});
  EXPECT_EQ(password.out, "job-password (3): set, not shown\n");
  const auto listed = melvjc({"Kestro A"});
  EXPECT_NE(listed.out.find("user-code (1): 4711\nowner (2): not set\njob-password (3): set, not shown\n"),
            std::string::npos)
      << listed.out;
  EXPECT_NE(listed.out.find("auth-flags: 0x100\n"), std::string::npos);
  EXPECT_EQ(listed.out.find("Geheim"), std::string::npos);

  // Another user of the settings has none of them.
  melv::test::write_platform_ini("[identity]\nuser_name = bob\n");
  EXPECT_EQ(melvjc({"Kestro A", "get", "user-code"}).code(), 1);
  melv::test::write_platform_ini("[identity]\nuser_name = alice\n");
  ASSERT_EQ(melvjc({"Kestro A", "clear"}).code(), 0);
  const auto cleared = melvjc({"Kestro A", "get", "user-code"});
  EXPECT_EQ(cleared.code(), 1);
  EXPECT_NE(cleared.err.find("not set"), std::string::npos);
  EXPECT_NE(melvjc({"Kestro A"}).out.find("auth-flags: 0x0\n"), std::string::npos);
}

TEST(CompanionTools, MelvjcRefusesBadInput) {
  melv::test::write_platform_ini("[identity]\nuser_name = alice\n");
  add_printer_with_companions();
  const struct {
    std::vector<std::string> args;
    int code;
    const char *message;
  } cases[] = {
      {{}, 2, "which printer?"},
      {{"Kestro A", "get"}, 2, "wrong number of arguments"},
      {{"Kestro A", "get", "12"}, 2, "unknown code '12'"},
      {{"Kestro A", "get", "pdl"}, 2, "pdl is set only"},
      {{"Kestro A", "fetch", "1"}, 2, "unknown command 'fetch'"},
      {{"--colour"}, 2, "unknown option"},
      {{"Nobody", "get", "1"}, 3, "no such printer"},
      {{"Kestro A", "set", "tel-line", "12a"}, 1, "not a value the library takes"},
      {{"Kestro A", "set", "pdl", "MELV"}, 1, "access denied"},  // the machine's, and alice is no administrator
      {{"Kestro A", "set", "language", "0x10411"}, 1, "not a value the library takes"},
  };
  for (const auto &c : cases) {
    const auto result = melvjc(c.args);
    EXPECT_EQ(result.code(), c.code) << c.message;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
  // Without the library in the driver folder nothing can be done: it is
  // named, with the add that installs it again.
  std::filesystem::remove(melv::test::host_path(u"C:\\Windows\\system32\\spool\\drivers\\x64\\3\\NRVJC64.DLL"));
  const auto missing = melvjc({"Kestro A", "get", "1"});
  EXPECT_EQ(missing.code(), 3);
  EXPECT_NE(missing.err.find("\\NRVJC64.DLL is missing: melvspool add 'Kestro A' --driver-dir "), std::string::npos)
      << missing.err;
  EXPECT_EQ(melvjc({"--help"}).code(), 0);
}

// A value read from standard input is one line of at most the library's
// longest text: no line, a read error or more bytes than that change
// nothing (never a value removed by a read that came to nothing); only an
// empty line given on purpose removes the value.
TEST(CompanionTools, MelvjcSetsAValueFromOneLineOrChangesNothing) {
  melv::test::write_platform_ini("[identity]\nuser_name = alice\n");
  add_printer_with_companions();
  std::filesystem::create_directories(melv::test::root() / "a-folder");
  const struct {
    const char *what;
    std::string input;  // the shell's words before or after the command
    bool piped;         // `input | melvjc ...`, else `melvjc ... input`
    int code;
    const char *said;   // in the error stream
    const char *after;  // user-code's value afterwards, or "not set"
  } cases[] = {
      {"no line at all", "< /dev/null", false, 1, "(standard input): no value: the input ended before a line", "4711"},
      {"a read error", "< '" + (melv::test::root() / "a-folder").string() + "'", false, 3,
       "(standard input): cannot read: Is a directory", "4711"},
      {"a closed input", "<&-", false, 3, "(standard input): cannot read: Bad file descriptor", "4711"},
      {"bytes past the bound", "head -c 100000 /dev/zero", true, 1,
       "(standard input): the value is longer than 3072 bytes", "4711"},
      {"a line", "printf '0815\\nrest\\n'", true, 0, "", "0815"},
      {"a line of a terminal's end", "printf '0816\\r\\n'", true, 0, "", "0816"},
      {"the last line without its end", "printf '0817'", true, 0, "", "0817"},
      {"an empty line given on purpose", "printf '\\n'", true, 0, "", "not set"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(melvjc({"Kestro A", "set", "user-code", "4711"}).code(), 0);
    const std::string command = "\"$0\" 'Kestro A' set user-code -";
    const auto set = melv::test::run_program(
        "/bin/sh", {"-c", c.piped ? c.input + " | " + command : command + " " + c.input, MELV_JC_TOOL});
    EXPECT_EQ(set.code(), c.code) << set.err;
    if (*c.said != 0) {
      EXPECT_NE(set.err.find(std::string("melvjc: ") + c.said), std::string::npos) << set.err;
    }
    if (c.code != 0) {
      EXPECT_NE(set.err.find("nothing was changed"), std::string::npos) << set.err;
    }
    const auto shown = melvjc({"Kestro A", "get", "user-code"});
    EXPECT_EQ(shown.out + shown.err, std::string(c.after) == "not set" ? "melvjc: user-code (1): not set\n"
                                                                       : "user-code (1): " + std::string(c.after) + "\n");
  }
}

// A secret from a closed standard input: nothing is read, so nothing is
// stored, never a line of a file the tool opened itself in its place.
TEST(CompanionTools, MelvjcGivenAClosedInputKeepsTheStoredSecret) {
  melv::test::write_platform_ini("[identity]\nuser_name = alice\n");
  add_printer_with_companions();
  const std::string set = "\"$0\" 'Kestro A' set job-password -";
  const auto piped = melv::test::run_program("/bin/sh", {"-c", "printf 'Geheim-42\\n' | " + set, MELV_JC_TOOL});
  ASSERT_EQ(piped.code(), 0) << piped.err;
  const auto stored = [] {
    std::map<std::string, std::string> files;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(melv::test::root() / "registry"))
      if (entry.is_regular_file()) files[entry.path().string()] = melv::test::read_file(entry.path());
    return files;
  };
  const auto before = stored();
  ASSERT_FALSE(before.empty());
  const auto closed = melv::test::run_program("/bin/sh", {"-c", set + " <&-", MELV_JC_TOOL});
  EXPECT_EQ(closed.code(), 3) << closed.out << closed.err;
  EXPECT_NE(closed.err.find("melvjc: (standard input): cannot read: Bad file descriptor; nothing was changed"),
            std::string::npos)
      << closed.err;
  EXPECT_EQ(stored(), before) << "the stored values are as they were";
  EXPECT_EQ(melvjc({"Kestro A", "get", "job-password"}).out, "job-password (3): set, not shown\n");
}

// Values that cannot be stored for lack of space: the system's words, exit
// 3 as for any output that cannot be written, and the store as it was.
TEST(CompanionTools, MelvjcOnAFullDiskSaysWhyAndKeepsTheStore) {
  melv::test::write_platform_ini("[identity]\nuser_name = alice\n");
  add_printer_with_companions();
  ASSERT_EQ(melvjc({"Kestro A", "set", "user-code", "4711"}).code(), 0);
  const std::filesystem::path users = melv::test::root() / "registry/users";
  std::map<std::string, std::string> before;
  for (const auto &entry : std::filesystem::directory_iterator(users))
    before[entry.path().filename().string()] = melv::test::read_file(entry.path());
  ASSERT_FALSE(before.empty());
  const std::vector<std::string> commands[] = {{"Kestro A", "set", "user-code", "0815"}, {"Kestro A", "clear"}};
  for (const std::vector<std::string> &args : commands) {
    SCOPED_TRACE(args[1]);
    const melv::test::FullDiskRun run = melv::test::run_on_full_disk(users.string(), before, 0, MELV_JC_TOOL, args);
    if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
    ASSERT_EQ(run.failed, "");
    EXPECT_EQ(run.code, 3) << run.err;
    EXPECT_NE(run.err.find("melvjc: cannot "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(": No space left on device\n"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("(112)"), std::string::npos) << "the system's words, not a code: " << run.err;
    EXPECT_EQ(run.files, before) << "the store as it was, no temporary beside it";
  }
  EXPECT_EQ(melvjc({"Kestro A", "get", "user-code"}).out, "user-code (1): 4711\n");
}

// A secret is sealed with the machine's key, made when the first secret is
// set: a key that cannot be written for lack of space fails the set as any
// value that cannot be stored does, and nothing of it is left.
TEST(CompanionTools, MelvjcSecretsOnAFullDiskSayWhyAndKeepTheStore) {
  melv::test::write_platform_ini("[identity]\nuser_name = alice\n");
  add_printer_with_companions();
  ASSERT_EQ(melvjc({"Kestro A", "set", "user-code", "4711"}).code(), 0);
  const std::filesystem::path keys = melv::test::root() / "keys";
  ASSERT_FALSE(std::filesystem::exists(keys)) << "no secret was set yet";
  std::filesystem::create_directory(keys);
  std::filesystem::permissions(keys, std::filesystem::perms::owner_all);
  const std::string registry = melv::test::read_file(melv::test::root() / "registry/users/ALICE.hive");
  for (const char *secret : {"job-password", "auth-password"}) {
    SCOPED_TRACE(secret);
    const melv::test::FullDiskRun run = melv::test::run_on_full_disk(
        keys.string(), {}, 0, "/bin/sh",
        {"-c", std::string("printf 'Geheim-42\\n' | \"$0\" 'Kestro A' set ") + secret + " -", MELV_JC_TOOL});
    if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
    ASSERT_EQ(run.failed, "");
    EXPECT_EQ(run.code, 3) << run.err;
    EXPECT_NE(run.err.find(std::string("melvjc: cannot set ") + secret), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(": No space left on device\n"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("(1013)"), std::string::npos) << "the system's words, not a code: " << run.err;
    EXPECT_TRUE(run.files.empty()) << "no key and no temporary left";
    EXPECT_EQ(melv::test::read_file(melv::test::root() / "registry/users/ALICE.hive"), registry)
        << "the store as it was";
  }
  EXPECT_EQ(melvjc({"Kestro A", "get", "user-code"}).out, "user-code (1): 4711\n");
}

}  // namespace companions_tool_test
}  // namespace
