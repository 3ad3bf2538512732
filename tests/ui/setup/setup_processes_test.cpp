// The set-up across processes: two processes using a new connection at
// once set it up once, and a process killed while holding the set-up's
// mutex lets the others go on.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <string>

#include "child_process.hpp"
#include "setup_fixture.hpp"
#include "ui64/services/install/data_folders.hpp"
#include "ui64/setup/setup_check.hpp"

namespace {

using melv::test::kConnection;

class SetupProcesses : public melv::test::SetupFixture {
 protected:
  void SetUp() override {
    SetupFixture::SetUp();
    as_administrator();
    write_driver_ini("[us]\r\nNstVersion=322\r\nStampCount=1\r\nDefaultNst=office.nsb\r\n"
                     "[Stamp0us]\r\nNstVersion=322\r\n"
                     "[Expand File]\r\nSystemDirfiles=1\r\nSystemDir1=setup.exe\r\n");
    melv::test::install_program(driver_folder() + u"setup.exe");
    write_default_settings();
    ASSERT_EQ(UisCreateSharedDataFolder(connection()), 1);
    ini_ = printer_ini(connection(), 0);
  }
  std::u16string ini_;
};

TEST_F(SetupProcesses, TwoFirstUsesOfOneConnectionSetItUpOnce) {
  melv::test::Child first(MELV_SETUP_CHILD, {"first-use", melv::test::narrow(kConnection)});
  melv::test::Child second(MELV_SETUP_CHILD, {"first-use", melv::test::narrow(kConnection)});
  ASSERT_TRUE(first.started() && second.started());
  EXPECT_EQ(first.finish(), 0) << first.err();
  EXPECT_EQ(second.finish(), 0) << second.err();
  EXPECT_EQ(first.out(), "1");
  EXPECT_EQ(second.out(), "1");
  // One first use runs the install program twice (its set-up and the
  // user's first refresh); a second set-up would run it twice more.
  EXPECT_EQ(melv::test::started_programs().size(), 2u) << "the connection was set up once";
  EXPECT_EQ(ini_value(ini_, u"BatchInstallDone", kConnection), "1");
  EXPECT_EQ(ini_value(ini_, u"StampCount", u"us"), "1");
  EXPECT_EQ(ini_value(ini_, u"Count", kConnection), "1") << "each list entry once";
  EXPECT_EQ(ini_value(ini_, u"QualityCount", kConnection), "1");
  EXPECT_EQ(ini_value(ini_, u"PresetList1", kConnection), "<none>");
}

TEST_F(SetupProcesses, AProcessKilledHoldingTheMutexLetsTheOthersGoOn) {
  ASSERT_EQ(UisEnsureSetupDone(connection(), kSetupAllowConnectionSetup, nullptr, nullptr), 1);
  const std::string before = melv::test::get_file(ini_.c_str());
  melv::test::Child holder(MELV_SETUP_CHILD, {"hold"});
  ASSERT_TRUE(holder.wait_for(4));
  ASSERT_EQ(holder.out(), "held");
  holder.kill_now();
  holder.finish();
  // The next process to wait gets the abandoned mutex and goes on.
  melv::test::Child next(MELV_SETUP_CHILD, {"first-use", melv::test::narrow(kConnection)});
  EXPECT_EQ(next.finish(), 0) << next.err();
  EXPECT_EQ(next.out(), "1");
  EXPECT_EQ(melv::test::get_file(ini_.c_str()), before) << "a set-up connection's ini is read as it was";
  EXPECT_EQ(UisEnsureSetupDone(connection(), kSetupAllowConnectionSetup, nullptr, nullptr), 1);
}

TEST_F(SetupProcesses, AProcessKilledInItsFirstUseLeavesReadableFilesAndTheNextSetsUp) {
  for (const char *crash : {"1", "2"}) {
    SCOPED_TRACE(crash);
    DeleteFileW(ini_.c_str());
    melv::test::Child dying(MELV_SETUP_CHILD, {"first-use", melv::test::narrow(kConnection), crash});
    const int status = dying.finish();
    EXPECT_TRUE(WIFSIGNALED(status)) << dying.out() << dying.err();
    // Its mutex was abandoned: the next process gets it and sets up.
    melv::test::Child next(MELV_SETUP_CHILD, {"first-use", melv::test::narrow(kConnection)});
    EXPECT_EQ(next.finish(), 0) << next.err();
    EXPECT_EQ(next.out(), "1");
    EXPECT_EQ(ini_value(ini_, u"BatchInstallDone", kConnection), "1");
    EXPECT_EQ(ini_value(ini_, u"DrvInstVersion", kConnection), "9.00");
  }
}

}  // namespace
