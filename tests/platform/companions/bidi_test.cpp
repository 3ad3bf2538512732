// The bidirectional manager as the device-option fetch meets it: loaded
// from the driver folder, a full query of a simulated printer answering the
// records the driver reads, the printer's states, and its argument checks.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "companion_helpers.hpp"
#include "companions.hpp"
#include "device_profile.hpp"
#include "fresh_root.hpp"
#include "plat/errors.h"
#include "spooler_helpers.hpp"

namespace {
namespace bidi_test {

using melv::test::attach_profile;
using melv::test::BidiManager;
using melv::test::fetch_device_record;
using melv::test::fetch_record;
using melv::test::project_profile;
using melv::test::words;

// The printer name passed to attach_profile and Open in every test.
constexpr const char16_t *kPrinter = u"Kestro A";

class BidiTest : public ::testing::Test {
 protected:
  // Every test starts with the test printer added and the bidi manager loaded; if either fails,
  // the test stops before its body runs.
  void SetUp() override {
    ASSERT_TRUE(melv::test::add_test_printer({}));
    ASSERT_TRUE(manager_.load());
  }
  // Opens the printer; the handle, null when open failed.
  HANDLE open(DWORD &connected) {
    HANDLE h = nullptr;
    connected = 0xFF;
    return api().Open(kPrinter, &h, &connected) ? h : nullptr;
  }
  // The last argument must not be null even though its value is not read here; the argument test
  // shows a null there refused.
  HANDLE query(HANDLE h, DWORD mask) {
    HANDLE reply = nullptr;
    ULONGLONG unused = 0;
    return api().Query(h, &reply, mask, &unused) ? reply : nullptr;
  }
  // Every call goes through the function table the manager filled in load.
  const NORVE_BIDI_API &api() const { return manager_.api; }

  BidiManager manager_;
};

TEST_F(BidiTest, AFullQueryNamesTheDuplexUnitTheFinisherAndTheTrays) {
  attach_profile(kPrinter, project_profile("duplex-lct-stapler"));
  DWORD connected = 0;
  HANDLE h = open(connected);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(connected, 1u);
  WCHAR model[BIDI_MODEL_CHARS] = {};
  ASSERT_TRUE(api().GetModelName(h, 0, model, BIDI_MODEL_CHARS));
  EXPECT_EQ(std::u16string(model), u"VARNEL strata 720N");
  HANDLE reply = query(h, BIDI_QUERY_FULL);
  ASSERT_NE(reply, nullptr);

  // The options are searched, not compared whole, so other entries may appear among them.
  const auto options = words(fetch_record(api(), reply, BIDI_RECORD_OPTIONS).bytes);
  EXPECT_NE(std::find(options.begin(), options.end(), 1u), options.end()) << "duplex unit";
  EXPECT_NE(std::find(options.begin(), options.end(), 132u), options.end()) << "stapling finisher";
  const auto trays = fetch_record(api(), reply, BIDI_RECORD_TRAYS);
  // Five trays; the paper, media and attribute records below each hold five words as well, in the
  // same order as the trays.
  EXPECT_EQ(trays.entries, 5);
  EXPECT_EQ(words(trays.bytes), (std::vector<uint32_t>{3, 4, 5, 7, 2}));
  EXPECT_EQ(words(fetch_record(api(), reply, BIDI_RECORD_TRAY_PAPER).bytes), (std::vector<uint32_t>{9, 23, 13, 9, 9}));
  EXPECT_EQ(words(fetch_record(api(), reply, BIDI_RECORD_TRAY_MEDIA).bytes), (std::vector<uint32_t>{1, 1, 3, 1, 1}));
  EXPECT_EQ(words(fetch_record(api(), reply, BIDI_RECORD_TRAY_ATTRIBUTES).bytes),
            (std::vector<uint32_t>{0, 0, BIDI_TRAY_COVER, 0, 0}));
  const auto memory = fetch_record(api(), reply, BIDI_RECORD_MEMORY);
  EXPECT_EQ(memory.entries, 1);
  EXPECT_EQ(words(memory.bytes), std::vector<uint32_t>{1024u * 1024u});  // kilobytes; >> 10 gives 1024
  // String records include their terminating NUL: "1.20" is 4 characters plus NUL, 5 bytes.
  EXPECT_EQ(fetch_record(api(), reply, BIDI_RECORD_SYSTEM_VERSION).bytes, std::string("1.20", 5));
  // Custom media were not asked for.
  EXPECT_EQ(fetch_record(api(), reply, BIDI_RECORD_MEDIA_COUNT).needed, 0u);

  // SubQuery adds the device records to the same reply. Before it they cannot be read, as the
  // argument test shows with ERROR_NOT_READY.
  ASSERT_TRUE(api().SubQuery(h, &reply, BIDI_KIND_DEVICE, 1));
  EXPECT_EQ(words(fetch_device_record(api(), reply, BIDI_DEVICE_MEMORY_TYPE).bytes), std::vector<uint32_t>{1});
  EXPECT_EQ(fetch_device_record(api(), reply, BIDI_DEVICE_EMULATION_VERSION).bytes, std::string("MELV 3.1", 9));
  EXPECT_EQ(fetch_device_record(api(), reply, BIDI_DEVICE_OTHER).bytes, std::string("KX-720N DF FS", 14));
  EXPECT_TRUE(api().Close(h));
  // The reply went with its handle.
  DWORD needed = 0;
  // GetRecord reports failure as -1, not FALSE.
  EXPECT_EQ(api().GetRecord(reply, BIDI_RECORD_TRAYS, nullptr, 0, &needed), -1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(BidiTest, TheMaskChoosesTheRecords) {
  attach_profile(kPrinter, project_profile("custom-media"));
  DWORD connected = 0;
  HANDLE h = open(connected);
  ASSERT_NE(h, nullptr);
  // Each mask is checked against three families of records. A record counts as present when its
  // needed size is not zero.
  const struct {
    DWORD mask;
    bool trays, version, media;
  } cases[] = {
      {BIDI_QUERY_VERSION, false, true, false},
      {BIDI_QUERY_FULL, true, true, false},
      {BIDI_QUERY_FULL_MEDIA, true, true, true},
  };
  for (const auto &c : cases) {
    HANDLE reply = query(h, c.mask);
    ASSERT_NE(reply, nullptr) << c.mask;
    EXPECT_EQ(fetch_record(api(), reply, BIDI_RECORD_TRAYS).needed != 0, c.trays) << c.mask;
    EXPECT_EQ(fetch_record(api(), reply, BIDI_RECORD_SYSTEM_VERSION).needed != 0, c.version) << c.mask;
    const auto count = fetch_record(api(), reply, BIDI_RECORD_MEDIA_COUNT);
    // The custom-media profile defines three media, and they appear only with
    // BIDI_QUERY_FULL_MEDIA.
    EXPECT_EQ(count.entries, c.media ? 3 : 0) << c.mask;
    if (!c.media) continue;
    EXPECT_EQ(words(fetch_record(api(), reply, BIDI_RECORD_MEDIA_CODES).bytes), (std::vector<uint32_t>{100, 101, 102}));
    const auto names = fetch_record(api(), reply, BIDI_RECORD_MEDIA_NAMES);
    EXPECT_EQ(names.entries, 3);
    // The names are packed back to back, each ending in NUL: 16 + 15 + 11 = 42 bytes.
    EXPECT_EQ(names.bytes, std::string("Heavy gloss 200\0Recycled, blue\0Letterhead\0", 42));
    EXPECT_EQ(fetch_record(api(), reply, BIDI_RECORD_MEDIA_CHARSETS).entries, 3);
  }
  api().Close(h);
}

TEST_F(BidiTest, ThePrintersStateDecidesOpenAndQuery) {
  const std::string base = project_profile("base");
  // Replaces the 10 characters of "Power = on" in the base profile with the given lines, so the
  // base text must contain that line.
  const auto with = [&](const std::string &printer_lines) {
    std::string text = base;
    text.replace(text.find("Power = on"), 10, printer_lines);
    return text;
  };
  const struct {
    const char *what;
    std::string profile;  // empty: none attached
    bool opens;
    DWORD open_error;
    DWORD connected;
    bool queries;
    DWORD query_error;
    bool reply;  // a reply comes even so
  } cases[] = {
      {"on", base, true, 0, 1, true, 0, true},
      {"off", with("Power = off"), true, 0, 0, false, ERROR_NOT_READY, false},
      {"unreachable", with("Power = unreachable"), false, ERROR_BAD_NETPATH, 0, false, 0, false},
      {"unreachable with its error", with("Power = unreachable\nOpenError = 14"), false, 14, 0, false, 0, false},
      {"no profile", "", false, ERROR_BAD_NETPATH, 0, false, 0, false},
      {"a damaged profile", "[Printer]\nModel = \n", false, ERROR_INVALID_DATA, 0, false, 0, false},
      {"answering 102", with("Power = on\nQueryError = 102"), true, 0, 1, false, ERROR_SEM_IS_SET, true},
      {"answering 56", with("Power = on\nQueryError = 56"), true, 0, 1, false, 56, false},
  };
  for (const auto &c : cases) {
    std::error_code ignored;
    // Removes every attached profile before each case, so "no profile" really has none and no case
    // inherits the last one's.
    std::filesystem::remove_all(melv::test::root() / "devices", ignored);
    if (!c.profile.empty()) attach_profile(kPrinter, c.profile);
    DWORD connected = 0xFF;
    HANDLE h = open(connected);
    ASSERT_EQ(h != nullptr, c.opens) << c.what;
    if (!c.opens) {
      EXPECT_EQ(GetLastError(), c.open_error) << c.what;
      continue;
    }
    EXPECT_EQ(connected, c.connected) << c.what;
    HANDLE reply = nullptr;
    ULONGLONG unused = 0;
    // The result is compared as a bool, since a successful BOOL need only be non-zero.
    EXPECT_EQ(api().Query(h, &reply, BIDI_QUERY_FULL, &unused) != FALSE, c.queries) << c.what;
    if (!c.queries) {
      EXPECT_EQ(GetLastError(), c.query_error) << c.what;
    }
    EXPECT_EQ(reply != nullptr, c.reply) << c.what;
    // A reply, even one from a failed query, must carry the base profile's two trays.
    if (reply != nullptr) {
      EXPECT_EQ(fetch_record(api(), reply, BIDI_RECORD_TRAYS).entries, 2) << c.what;
    }
    EXPECT_TRUE(api().Close(h)) << c.what;
  }
}

TEST_F(BidiTest, AnOpenHandleKeepsTheStateItOpenedWith) {
  attach_profile(kPrinter, project_profile("base"));
  DWORD connected = 0;
  HANDLE before = open(connected);
  ASSERT_NE(before, nullptr);
  // The profile is replaced between the two opens. The first handle must still answer with base's
  // two trays while the second sees booklet's three.
  attach_profile(kPrinter, project_profile("booklet"));
  HANDLE after = open(connected);
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(fetch_record(api(), query(before, BIDI_QUERY_FULL), BIDI_RECORD_TRAYS).entries, 2);
  EXPECT_EQ(fetch_record(api(), query(after, BIDI_QUERY_FULL), BIDI_RECORD_TRAYS).entries, 3);
  api().Close(before);
  api().Close(after);
}

TEST_F(BidiTest, BadArgumentsFailWithoutWritingPastABuffer) {
  attach_profile(kPrinter, project_profile("base"));
  DWORD connected = 0;
  // A second handle is opened and closed at once, to serve as a stale handle.
  HANDLE h = open(connected), closed = open(connected);
  ASSERT_NE(h, nullptr);
  api().Close(closed);
  HANDLE reply = query(h, BIDI_QUERY_FULL);
  ASSERT_NE(reply, nullptr);
  HANDLE version_only = query(h, BIDI_QUERY_VERSION);
  std::vector<BYTE> buffer(64, 0xEE);
  DWORD needed = 0, connected_out = 0;
  ULONGLONG unused = 0;
  HANDLE out = nullptr;
  WCHAR model[8];
  // Each call's error is captured as its case is built, before the next call can overwrite
  // GetLastError; success maps to 0.
  const auto failed = [](BOOL ok) { return ok ? 0u : GetLastError(); };
  const auto record_failed = [](LONG entries) { return entries >= 0 ? 0u : GetLastError(); };
  const struct {
    const char *what;
    DWORD error;
    DWORD expected;
  } cases[] = {
      {"open a printer the spooler lacks", failed(api().Open(u"Nobody", &out, &connected_out)), ERROR_INVALID_PRINTER_NAME},
      {"open without a name", failed(api().Open(nullptr, &out, &connected_out)), ERROR_INVALID_PARAMETER},
      {"open without the flag", failed(api().Open(kPrinter, &out, nullptr)), ERROR_INVALID_PARAMETER},
      {"close a closed handle", failed(api().Close(closed)), ERROR_INVALID_HANDLE},
      {"query a closed handle", failed(api().Query(closed, &out, BIDI_QUERY_FULL, &unused)), ERROR_INVALID_HANDLE},
      {"query mask 0", failed(api().Query(h, &out, 0, &unused)), ERROR_INVALID_PARAMETER},
      {"query an unknown bit", failed(api().Query(h, &out, BIDI_QUERY_FULL | 0x1, &unused)), ERROR_INVALID_PARAMETER},
      {"query without the unused word", failed(api().Query(h, &out, BIDI_QUERY_FULL, nullptr)), ERROR_INVALID_PARAMETER},
      {"sub-query of kind 14", failed(api().SubQuery(h, &reply, 14, 1)), ERROR_INVALID_PARAMETER},
      {"sub-query with 2", failed(api().SubQuery(h, &reply, BIDI_KIND_DEVICE, 2)), ERROR_INVALID_PARAMETER},
      {"sub-query of a reply of another handle", failed(api().SubQuery(closed, &reply, BIDI_KIND_DEVICE, 1)),
       ERROR_INVALID_HANDLE},
      {"model name, second argument", failed(api().GetModelName(h, 1, model, 8)), ERROR_INVALID_PARAMETER},
      {"model name in 8 characters", failed(api().GetModelName(h, 0, model, 8)), ERROR_INSUFFICIENT_BUFFER},
      {"record of no reply", record_failed(api().GetRecord(h, BIDI_RECORD_TRAYS, nullptr, 0, &needed)),
       ERROR_INVALID_HANDLE},
      {"record code 3", record_failed(api().GetRecord(reply, 3, nullptr, 0, &needed)), ERROR_INVALID_PARAMETER},
      {"record size without a buffer", record_failed(api().GetRecord(reply, BIDI_RECORD_TRAYS, nullptr, 8, &needed)),
       ERROR_INVALID_PARAMETER},
      {"record without its out size", record_failed(api().GetRecord(reply, BIDI_RECORD_TRAYS, buffer.data(), 64, nullptr)),
       ERROR_INVALID_PARAMETER},
      {"record in 7 bytes", record_failed(api().GetRecord(reply, BIDI_RECORD_TRAYS, buffer.data(), 7, &needed)),
       ERROR_INSUFFICIENT_BUFFER},
      {"device record before the sub-query",
       failed(api().GetKindRecord(reply, BIDI_KIND_DEVICE, BIDI_DEVICE_OTHER, nullptr, 0, &needed)), ERROR_NOT_READY},
      {"device record of kind 16", failed(api().GetKindRecord(version_only, 16, 2, nullptr, 0, &needed)),
       ERROR_INVALID_PARAMETER},
  };
  for (const auto &c : cases) EXPECT_EQ(c.error, c.expected) << c.what;
  // After all the cases, needed must be 8, the size of base's two-tray record, as reported by the
  // short-buffer call and left alone by the failing calls after it.
  EXPECT_EQ(needed, 8u);  // the short buffer was told the size
  // Every byte must still be 0xEE: the 7-byte request, below the 8 needed, wrote nothing.
  for (const BYTE b : buffer) ASSERT_EQ(b, 0xEE);
  api().Close(h);
}

TEST_F(BidiTest, AbsentDeviceRecordsAndTheDeniedSizeCall) {
  std::string text = project_profile("base");
  // Removes the memory-type line and the Other line, 9 and 16 characters long with their newlines,
  // and adds SizeCallDenied after the power line.
  text.replace(text.find("Type = 1\n"), 9, "");
  text.replace(text.find("Other = KX-720N\n"), 16, "");
  text.replace(text.find("Power = on"), 10, "Power = on\nSizeCallDenied = 1");
  attach_profile(kPrinter, text);
  DWORD connected = 0;
  HANDLE h = open(connected);
  HANDLE reply = query(h, BIDI_QUERY_VERSION);
  ASSERT_NE(reply, nullptr);
  ASSERT_TRUE(api().SubQuery(h, &reply, BIDI_KIND_DEVICE, 1));
  // No memory type: the call succeeds with 0 bytes.
  DWORD needed = 99;
  EXPECT_TRUE(api().GetKindRecord(reply, BIDI_KIND_DEVICE, BIDI_DEVICE_MEMORY_TYPE, nullptr, 0, &needed));
  EXPECT_EQ(needed, 0u);
  // A present record: the size call says "access denied" and still tells.
  EXPECT_FALSE(api().GetKindRecord(reply, BIDI_KIND_DEVICE, BIDI_DEVICE_EMULATION_VERSION, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(needed, 9u);
  // The full read still returns the 9-byte string, NUL included, despite the denied size call.
  EXPECT_EQ(fetch_device_record(api(), reply, BIDI_DEVICE_EMULATION_VERSION).bytes, std::string("MELV 3.1", 9));
  api().Close(h);
}

TEST_F(BidiTest, EveryCallIsRecorded) {
  attach_profile(kPrinter, project_profile("base"));
  DWORD connected = 0;
  HANDLE h = open(connected);
  HANDLE reply = query(h, BIDI_QUERY_FULL);
  fetch_record(api(), reply, BIDI_RECORD_OPTIONS);
  api().Close(h);
  // One line per call with its arguments and result. The GetRecord pair is a size query with 0
  // bytes, then the read with the 4 bytes it asked for.
  const std::vector<std::string> expected = {
      "NorveInitializeBidiApiV2W -> 1",
      "Open Kestro A connected 1 -> 1",
      "Query 0x2011C -> 1",
      "GetRecord 2 size 0 -> 1 needed 4",
      "GetRecord 2 size 4 -> 1 needed 4",
      "Close -> 1",
  };
  EXPECT_EQ(melv::test::companion_calls("nrvbma64.dll"), expected);
}

// A kept root's record of calls grows with every job: past a megabyte it
// starts again, the earlier record kept beside it, so two at most.
TEST_F(BidiTest, TheRecordOfCallsStaysBounded) {
  const std::filesystem::path record = melv::test::root() / "companions" / "nrvbma64.dll.calls";
  const std::string earlier_line = "Close -> 1\n";
  for (const bool full : {false, true}) {
    SCOPED_TRACE(full ? "a full record" : "a record below the limit");
    // Enough lines to pass the limit by a few bytes: 1048576 / 11 + 1 = 95326 lines, 1048586
    // bytes, when full; below it, 91 lines, 1001 bytes.
    const size_t lines = (full ? (size_t{1} << 20) : 1000) / earlier_line.size() + 1;
    std::filesystem::create_directories(record.parent_path());
    {
      std::ofstream out(record, std::ios::binary | std::ios::trunc);
      for (size_t i = 0; i < lines; ++i) out << earlier_line;
    }
    DWORD connected = 0;
    // Opening and closing adds exactly two lines, one for Open and one for Close.
    api().Close(open(connected));
    const std::vector<std::string> calls = melv::test::companion_calls("nrvbma64.dll");
    ASSERT_GE(calls.size(), 2u);
    // Below the limit the earlier lines stay and the two new ones follow them. Once the record is
    // full it starts over with only the two new calls.
    EXPECT_EQ(calls.size(), full ? 2u : lines + 2) << "the new calls alone once the record was full";
    const bool kept = std::filesystem::exists(record.string() + ".old");
    EXPECT_EQ(kept, full);
    if (full && kept) {
      // The kept record holds every earlier byte unchanged.
      EXPECT_EQ(std::filesystem::file_size(record.string() + ".old"), lines * earlier_line.size());
    }
  }
}

// A profile that is no regular file (a FIFO would hold the opener for
// good) answers at once as a damaged one does.
TEST_F(BidiTest, AProfileThatIsNoRegularFileIsNeverWaitedOn) {
  // A FIFO is placed where the printer's profile is read from. Opening must return at once, rather
  // than block on it.
  const std::filesystem::path profile = melv::bidi::device_profile_file(kPrinter);
  std::filesystem::create_directories(profile.parent_path());
  ASSERT_EQ(::mkfifo(profile.c_str(), 0600), 0);
  DWORD connected = 0;
  // Clears the error, so a value left by earlier calls cannot satisfy the check.
  SetLastError(0);
  EXPECT_EQ(open(connected), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
}

// Whatever stands at the record's name, a line goes into a record of the
// root's own: never through a link or into a file that has a name outside
// the root, whose bytes and mode stay as they were, and never waiting on a
// FIFO.
TEST_F(BidiTest, TheRecordOfCallsIsNeverWrittenThroughAnotherName) {
  attach_profile(kPrinter, project_profile("base"));
  const std::filesystem::path record = melv::test::root() / "companions" / "nrvbma64.dll.calls";
  // Made by appending to the root's name, so it lies beside the root and not inside it.
  const std::filesystem::path outside = melv::test::root().string() + ".outside";
  std::filesystem::create_directories(outside);
  const std::filesystem::path target = outside / "file";
  const std::string kept = "not a record\n";
  const struct {
    const char *what;
    // Captureless lambdas convert to these plain function pointers.
    void (*plant)(const std::filesystem::path &record, const std::filesystem::path &target);
  } cases[] = {
      {"a hard link to a file outside the root",
       [](const auto &r, const auto &t) { std::filesystem::create_hard_link(t, r); }},
      {"a link to a file outside the root",
       [](const auto &r, const auto &t) { std::filesystem::create_symlink(t, r); }},
      {"a FIFO", [](const auto &r, const auto &) { ASSERT_EQ(::mkfifo(r.c_str(), 0600), 0); }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::create_directories(record.parent_path());
    // Removes whatever the last case planted; for a link this removes the link, not its target.
    std::filesystem::remove(record);
    {
      std::ofstream out(target, std::ios::binary | std::ios::trunc);
      out << kept;
    }
    // A mode other than the usual one, so any change to it shows.
    std::filesystem::permissions(target, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                             std::filesystem::perms::group_read);
    c.plant(record, target);
    DWORD connected = 0;
    api().Close(open(connected));
    EXPECT_EQ(melv::test::read_file(target), kept);
    EXPECT_EQ(std::filesystem::status(target).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read);
    struct stat st {};
    // lstat does not follow a link, so a link still in place would fail the regular-file check.
    // One link means the name no longer shares its file with the target.
    ASSERT_EQ(::lstat(record.c_str(), &st), 0);
    ASSERT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_nlink, 1u);
    // Only this case's open and close appear; nothing carried over from the planted file.
    const std::vector<std::string> expected = {"Open Kestro A connected 1 -> 1", "Close -> 1"};
    EXPECT_EQ(melv::test::companion_calls("nrvbma64.dll"), expected);
  }
  // The outside folder is not under the root, so it is removed here.
  std::filesystem::remove_all(outside);
}

}  // namespace bidi_test
}  // namespace
