// Job-type records: the layouts of code 10 by version, the password length
// of the model deciding which layouts it takes, and the user id.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "core/description/records.hpp"
#include "core/item_ids.hpp"
#include "numeric/capability_dispatch.hpp"
#include "status_fixture.hpp"

namespace melv::test {
namespace {

namespace item = melv::item;

using JobRecords = StatusFixture;

TEST_F(JobRecords, Version0IsServedAtTheFirstLayoutWithItsSizeAndStamp) {
  const uint32_t h = enable_at(16);
  MelvStatusJob job;
  std::memset(&job, 0x5A, sizeof job);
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
  static StringLimits eight{0, 8, kCharsetAscii, 0};
  describe(h);
  available(item::kdmJOBPassword, kKindString).values = &eight;
  ASSERT_EQ(ApiGetCaps(h, 83, nullptr), 8);
  MelvStatusJob job{};
  job.dwVersion = 1;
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
    std::memcpy(job.szUserId, c.id, std::min<size_t>(std::strlen(c.id), sizeof job.szUserId));
    EXPECT_EQ(set(h, MELVDRV_STATUS_USER_ID, &job), c.result);
    if (c.result == 0) {
      char held[10] = {};
      std::memcpy(held, reinterpret_cast<const char *>(CfgGetItemValue(context(h), item::kdmUserID)), 9);
      EXPECT_STREQ(held, c.id);
    }
  }
}

}  // namespace
}  // namespace melv::test
