// Job-type records: the layouts of code 10 by version, the password length
// of the model deciding which layouts it takes, and the user id.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "companions.hpp"
#include "core/description/records.hpp"
#include "core/item_ids.hpp"
#include "numeric/capability_dispatch.hpp"
#include "plat/jobcontrol.h"
#include "plat/module.h"
#include "status_fixture.hpp"

namespace melv::test {
namespace {

namespace item = melv::item;
using melv::test::CompanionMode;
using melv::test::StandIn;

// companion installs the working job-control library in the driver folder and returns its path,
// which CompanionText then loads.
class JobRecords : public StatusFixture {
 protected:
  // The job-control library of the driver, working.
  std::u16string companion() {
    const std::u16string library = driver_folder() + u"NRVJC64.DLL";
    install_companion(library, StandIn::JobControl, CompanionMode::Working);
    return library;
  }
};

TEST_F(JobRecords, Version0IsServedAtTheFirstLayoutWithItsSizeAndStamp) {
  const uint32_t h = enable_at(16);
  MelvStatusJob job;
  // Filled with 0x5A so that the job-password field of the larger layouts shows what a version-0
  // get leaves unwritten.
  std::memset(&job, 0x5A, sizeof job);
  // Requested version 0 returns the first layout's size and stamps 1; the flags read 127 and both
  // texts are empty.
  EXPECT_EQ(get(h, MELVDRV_STATUS_JOB_TYPE, &job, 0), MELVDRV_JOB_SIZE_V1);
  EXPECT_EQ(job.dwVersion, 1u);
  EXPECT_EQ(job.dwFlags, 127u);
  EXPECT_STREQ(job.szUserId, "");
  EXPECT_STREQ(job.szOverlayPath, "");
  EXPECT_EQ(static_cast<uint8_t>(job.szJobPassword8[0]), 0x5A) << "beyond the first layout nothing is written";
  const struct {
    uint32_t requested;
    int32_t size;
    uint32_t flags;
  } cases[] = {{2, MELVDRV_JOB_SIZE_V2, 505}, {3, MELVDRV_JOB_SIZE_V3, 505 | 0x7E00}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.requested);
    EXPECT_EQ(get(h, MELVDRV_STATUS_JOB_TYPE, nullptr, c.requested), c.size);
    EXPECT_EQ(get(h, MELVDRV_STATUS_JOB_TYPE, &job, c.requested), c.size);
    EXPECT_EQ(job.dwFlags, c.flags);
  }
}

TEST_F(JobRecords, AnEightDigitPasswordModelRefusesTheFirstLayoutBothWays) {
  const uint32_t h = enable_at(16);
  // Static so that the limits the description points at outlive this statement; they give the job
  // password 8 characters, which the cap reports.
  static StringLimits eight{0, 8, kCharsetAscii, 0};
  describe(h);
  available(item::kdmJOBPassword, kKindString).values = &eight;
  ASSERT_EQ(ApiGetCaps(h, MELVDRV_CAP_JOB_PASSWORD_LENGTH, nullptr), 8);
  MelvStatusJob job{};
  job.dwVersion = 1;
  // The eight-character password model refuses layout 1 on both set and get with the
  // record-version error, but serves layout 2.
  EXPECT_EQ(set(h, MELVDRV_STATUS_JOB_TYPE, &job), -1);
  EXPECT_EQ(last(h), MELVDRV_ERROR_RECORD_VERSION);
  EXPECT_EQ(get(h, MELVDRV_STATUS_JOB_TYPE, &job, 1), -1);
  EXPECT_EQ(last(h), MELVDRV_ERROR_RECORD_VERSION);
  EXPECT_EQ(get(h, MELVDRV_STATUS_JOB_TYPE, &job, 2), MELVDRV_JOB_SIZE_V2);
}

TEST_F(JobRecords, AUserIdMustEndInsideItsFieldAndBeDigitsAndLetters) {
  const uint32_t h = enable_at(16);
  const struct {
    const char *id;
    uint32_t method;
    int32_t result;
  } cases[] = {{"ab12", 0, 0}, {"", 0, 0}, {"", 1, -1}, {"a-b", 0, -1}, {"123456789", 0, -1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.id);
    put(h, item::kdmPrnMethod, c.method);
    MelvStatusJob job{};
    job.dwVersion = 1;
    // At most the field's width is copied, without a terminator: the zeroed record ends a shorter
    // id, but an id that fills the field has no end inside it.
    std::memcpy(job.szUserId, c.id, std::min<size_t>(std::strlen(c.id), sizeof job.szUserId));
    EXPECT_EQ(set(h, MELVDRV_STATUS_USER_ID, &job), c.result);
    if (c.result == 0) {
      char held[10] = {};
      // The item's text, up to 9 bytes, must equal the id sent.
      std::memcpy(held, reinterpret_cast<const char *>(CfgGetItemValue(context(h), item::kdmUserID)), 9);
      EXPECT_STREQ(held, c.id);
    }
  }
}

// Job types 0-10 as numbers, so every type's own checks are reached.
constexpr const char *kJobTypes = R"(*FileVersion: 9.00
*OpenUI *MVX_kdmPrnMethod: Numeric
*NumericValue: 0 "0 0 0 10 0 0 1 1"
*CloseUI: *MVX_kdmPrnMethod
)";

// Builds a record with the given layout version, job type and flags; the valid id ab12 is preset
// so that only a case's own field can fail.
MelvStatusJob Job(uint32_t version, uint32_t type, uint32_t flags) {
  MelvStatusJob job{};
  job.dwVersion = version;
  job.dwJobType = type;
  job.dwFlags = flags;
  std::strcpy(job.szUserId, "ab12");
  return job;
}

TEST_F(JobRecords, EachJobTypeChecksItsOwnFields) {
  const uint32_t h = enable_at(16);
  rules(h, kJobTypes);
  ASSERT_EQ(ApiGetCaps(h, MELVDRV_CAP_JOB_PASSWORD_LENGTH, nullptr), 0) << "the model's job password has 4 digits";
  // Takes the record by value, writes the text at the field's byte offset and returns the changed
  // copy, so each case is built in one expression.
  const auto with = [](MelvStatusJob job, size_t offset, const char *text) {
    std::strcpy(reinterpret_cast<char *>(&job) + offset, text);
    return job;
  };
  // Failures split into two errors. A 5-digit password, a letter in the job password, a colon in a
  // merge-file name, an overlay while a watermark is on, and job type 4 give 7. A hyphen in a user
  // id, a letter in a stored password and a quote in a document name give 11.
  const struct {
    const char *what;
    MelvStatusJob job;
    uint32_t watermark;
    int32_t result;
    int32_t error;
  } cases[] = {
      {"password of 4 digits", with(Job(2, 1, 0x3), offsetof(MelvStatusJob, szJobPassword), "1234"), 0, 0, 0},
      {"password of 5 digits", with(Job(2, 1, 0x81), offsetof(MelvStatusJob, szJobPassword8), "12345"), 0, -1, 7},
      {"password with a letter", with(Job(2, 1, 0x3), offsetof(MelvStatusJob, szJobPassword), "12a4"), 0, -1, 7},
      {"user id of other characters", with(Job(3, 8, 0x1), offsetof(MelvStatusJob, szUserId), "a-b"), 0, -1, 11},
      {"stored password with a letter", with(Job(3, 9, 0x801), offsetof(MelvStatusJob, szStoredPassword9), "12a45"),
       0, -1, 11},
      {"document name with a quote", with(Job(3, 10, 0x1001), offsetof(MelvStatusJob, szDocumentName10), "a\"b"), 0,
       -1, 11},
      {"merge file with a colon", with(Job(1, 5, 0x20), offsetof(MelvStatusJob, szMergeFileName), "a:b"), 0, -1, 7},
      {"overlay while a watermark is on", with(Job(1, 7, 0x40), offsetof(MelvStatusJob, szOverlayPath), "C:\\f.npo"), 1,
       -1, 7},
      {"type 4", Job(1, 4, 0), 0, -1, 7},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // Only the overlay case turns the watermark on; every case sets it, so none inherits the
    // previous case's value.
    put(h, item::kdmFuncSelectWaterMark, c.watermark);
    ApiSetLastError(session(h), 0);
    MelvStatusJob job = c.job;
    EXPECT_EQ(set(h, MELVDRV_STATUS_JOB_TYPE, &job), c.result);
    if (c.result == -1) {
      EXPECT_EQ(last(h), c.error);
    }
  }
}

// The value the job-control library in the driver folder holds for a code
// of the fixture's printer, as another program reads it.
std::u16string CompanionText(const std::u16string &library, DWORD code) {
  // Loads the library on its own, opens the fixture's printer through the interface table and
  // reads the code's text value. It returns (no library) if loading fails and (none) if no value
  // is read.
  HMODULE module = LoadLibraryW(library.c_str());
  if (!module) return u"(no library)";
  auto get = reinterpret_cast<PFN_JCGetInterface>(GetProcAddress(module, "JCGetInterface"));
  auto dispose = reinterpret_cast<PFN_JCDisposeInterface>(GetProcAddress(module, "JCDisposeInterface"));
  PVOID table = nullptr;
  std::u16string value = u"(none)";
  if (get && get(JC_INTERFACE_JOB_CONTROL, &table) == 0) {
    const auto *ops = static_cast<const JOBCONTROLOPS *>(table);
    HANDLE connection = nullptr;
    if (ops->Open(kFixturePrinter, &connection) == 0) {
      char16_t buffer[300] = {};
      DWORD needed = 0;
      // sizeof buffer is the size in bytes, 600 for 300 UTF-16 units.
      if (ops->GetValue(connection, code, JC_KIND_TEXT, buffer, sizeof buffer, &needed) == 0) value = buffer;
      ops->Close(connection);
    }
    // The connection is closed before the table is disposed, and the module is freed last.
    dispose(table);
  }
  FreeLibrary(module);
  return value;
}

TEST_F(JobRecords, AFiveDigitPasswordNeedsTheModelsEightDigitPasswords) {
  const struct {
    uint16_t length;  // of the job-password node; 0 none (4 digits)
    int32_t result;
  } cases[] = {{0, -1}, {4, -1}, {8, 0}};
  const std::u16string library = companion();
  const uint32_t h = enable_at(16);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.length);
    HandDescription &hand = describe(h);
    // The description is rebuilt for each case, with kdmPrnMethod a number from 0 to 10, so job
    // type 1 is accepted.
    hand.numeric(item::kdmPrnMethod, 0, 10, 0).keywordId = 1;  // any id: the node is described
    static StringLimits limits[2] = {{0, 4, kCharsetAscii, 0}, {0, 8, kCharsetAscii, 0}};
    // Length 0 gives the job password no node; 4 and 8 point at the matching static limits.
    if (c.length) available(item::kdmJOBPassword, kKindString).values = &limits[c.length == 8 ? 1 : 0];
    MelvStatusJob job = Job(2, 1, 0x81);
    std::strcpy(job.szJobPassword8, "12345");
    EXPECT_EQ(set(h, MELVDRV_STATUS_JOB_TYPE, &job), c.result) << last(h);
    // Only a taken set passes the password on, and then the job type and the user id ab12 are in
    // place as well.
    EXPECT_EQ(CompanionText(library, JC_CODE_JOB_PASSWORD), c.result == 0 ? u"12345" : u"(none)");
    if (c.result == 0) {
      EXPECT_EQ(item(h, item::kdmPrnMethod), 1u);
      EXPECT_EQ(CompanionText(library, JC_CODE_USER_ID), u"ab12");
    }
  }
}

TEST_F(JobRecords, TheUserIdGoesToTheCompanionAndAnEmptyOneClearsIt) {
  const std::u16string library = companion();
  const uint32_t h = enable_at(16);
  MelvStatusJob job{};
  job.dwVersion = 1;
  std::strcpy(job.szUserId, "ab12");
  ASSERT_EQ(set(h, MELVDRV_STATUS_USER_ID, &job), 0) << last(h);
  EXPECT_EQ(CompanionText(library, JC_CODE_USER_ID), u"ab12");
  MelvStatusJob read{};
  // Getting the user id returns the first layout's size, with the id and flags 1.
  ASSERT_EQ(get(h, MELVDRV_STATUS_USER_ID, &read, 1), MELVDRV_JOB_SIZE_V1);
  EXPECT_STREQ(read.szUserId, "ab12");
  EXPECT_EQ(read.dwFlags, 1u);
  // A zeroed record means job type 0 and an empty id; the set still succeeds and clears the
  // companion's id, which then reads empty or (none).
  job = {};
  job.dwVersion = 1;
  ASSERT_EQ(set(h, MELVDRV_STATUS_USER_ID, &job), 0) << "job type 0 takes no user id";
  const std::u16string cleared = CompanionText(library, JC_CODE_USER_ID);
  EXPECT_TRUE(cleared.empty() || cleared == u"(none)") << "the companion holds no user id any more";
}

}  // namespace
}  // namespace melv::test
