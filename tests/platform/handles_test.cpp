// The typed handle table.
#include <gtest/gtest.h>

#include "plat/errors.h"
#include "plat/handles.h"

namespace {

// Every test in this file shares this counter, so a test that reads it resets it first.
int destroyed = 0;
void count_destroy(void *) { ++destroyed; }

TEST(Handles, CloseRunsTheDestroyCallbackOnce) {
  destroyed = 0;
  int object = 5;
  // The table stores &object under the mutex kind and passes it to count_destroy on close.
  HANDLE h = PlatHandleCreate(PLAT_HANDLE_MUTEX, &object, count_destroy);
  ASSERT_NE(h, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(PlatHandleObject(h, PLAT_HANDLE_MUTEX), &object);
  EXPECT_EQ(PlatHandleObject(h, PLAT_HANDLE_ANY), &object);
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_EQ(destroyed, 1);
  // The slot is gone after the first close, so the callback cannot run a second time.
  EXPECT_FALSE(CloseHandle(h)) << "a handle closes once";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(destroyed, 1);
}

TEST(Handles, WrongKindIsRefused) {
  int object = 0;
  HANDLE file = PlatHandleCreate(PLAT_HANDLE_FILE, &object, nullptr);
  // Asking for a different kind fails as if the handle were unknown.
  EXPECT_EQ(PlatHandleObject(file, PLAT_HANDLE_MAPPING), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // A kind mismatch in PlatHandleClose leaves the handle open, so the matching close below still
  // succeeds.
  EXPECT_FALSE(PlatHandleClose(file, PLAT_HANDLE_TOKEN));
  EXPECT_TRUE(PlatHandleClose(file, PLAT_HANDLE_FILE));

  // Kinds with their own close call are not closed by CloseHandle.
  for (PlatHandleKind kind : {PLAT_HANDLE_FIND, PLAT_HANDLE_REGKEY, PLAT_HANDLE_PRINTER, PLAT_HANDLE_SURFACE,
                              PLAT_HANDLE_PALETTE, PLAT_HANDLE_ENGINE_DEVICE}) {
    HANDLE h = PlatHandleCreate(kind, &object, nullptr);
    // CloseHandle fails for these kinds and leaves them open, as the kind lookup and the close
    // after it show.
    EXPECT_FALSE(CloseHandle(h)) << kind;
    EXPECT_EQ(PlatHandleKindOf(h), kind);
    EXPECT_TRUE(PlatHandleClose(h, kind));
  }
}

TEST(Handles, StaleHandleNeverNamesANewObject) {
  int a = 1, b = 2;
  HANDLE first = PlatHandleCreate(PLAT_HANDLE_EVENT, &a, nullptr);
  ASSERT_TRUE(CloseHandle(first));
  // The new value differs from the old one even though the slot is reused, so the stale value
  // looks up nothing.
  HANDLE second = PlatHandleCreate(PLAT_HANDLE_EVENT, &b, nullptr);  // reuses the slot
  EXPECT_NE(first, second);
  EXPECT_EQ(PlatHandleObject(first, PLAT_HANDLE_EVENT), nullptr);
  EXPECT_EQ(PlatHandleObject(second, PLAT_HANDLE_EVENT), &b);
  CloseHandle(second);
}

TEST(Handles, NonHandlesAreRefused) {
  // Null, INVALID_HANDLE_VALUE and values the table never issued are all refused.
  for (HANDLE h : {static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE, reinterpret_cast<HANDLE>(uintptr_t{0x1234}),
                   reinterpret_cast<HANDLE>(uintptr_t{0xFFFFFFFF00})}) {
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(PlatHandleObject(h, PLAT_HANDLE_ANY), nullptr);
  }
  // Creating a handle of kind PLAT_HANDLE_ANY yields null; that kind serves only for lookups.
  EXPECT_EQ(PlatHandleCreate(PLAT_HANDLE_ANY, nullptr, nullptr), nullptr);
}

TEST(Handles, LiveCountFollowsCreateAndClose) {
  const LONG before = PlatHandleCount();
  // A handle with no object and no destroy callback still counts as live.
  HANDLE h = PlatHandleCreate(PLAT_HANDLE_TOKEN, nullptr, nullptr);
  EXPECT_EQ(PlatHandleCount(), before + 1);
  CloseHandle(h);
  EXPECT_EQ(PlatHandleCount(), before);
}

}  // namespace
