// The compiled-description cache: the process list, the cache file beside
// the data file, when it is used, rebuilt, deleted or left alone, hostile
// cache files, and two processes at once.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>


#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/context.hpp"
#include "core/description/description_cache.hpp"
#include "core/description/dump.hpp"
#include "core/description/image_check.hpp"
#include "core/model_database.hpp"
#include "child_process.hpp"
#include "file_helpers.hpp"
#include "fixture/printer_fixture.hpp"
#include "fresh_root.hpp"
#include "plat/clock.h"
#include "plat/errors.h"
#include "plat/files.h"
#include "plat/testing.h"

namespace {

using melv::test::get_file;
using melv::test::PrinterFixture;
using melv::test::put_file;

void append(void *context, const char *text, size_t length) { static_cast<std::string *>(context)->append(text, length); }

std::string dump(const CompiledDescription *image) {
  std::string out;
  const DumpSink sink{append, &out};
  DescriptionView view;
  RulViewImage(&view, image);
  EXPECT_EQ(RulDumpDescription(&view, &sink), 1);
  return out;
}

uint64_t u64(const std::string &bytes, size_t at) {
  uint64_t v = 0;
  std::memcpy(&v, bytes.data() + at, sizeof v);
  return v;
}
void put64(std::string &bytes, size_t at, uint64_t v) { std::memcpy(bytes.data() + at, &v, sizeof v); }
void put32(std::string &bytes, size_t at, uint32_t v) { std::memcpy(bytes.data() + at, &v, sizeof v); }

class DescriptionCache : public PrinterFixture {
 protected:
  std::u16string data() const { return driver_folder() + u"melv.mdd"; }
  std::u16string cache() const { return driver_folder() + u"melv.BCS"; }

  // Opens a full context and destroys it again; the description it had.
  const CompiledDescription *open() {
    SettingsContext *context = CfgOpenContext(printer_, printer_, nullptr, kModeCommandString);
    EXPECT_NE(context, nullptr);
    if (!context) return nullptr;
    const CompiledDescription *description = context->description;
    CfgDestroyContext(context, kReleaseDestroy);
    return description;
  }
  // Compiles the description opening a context caused (0 or 1).
  uint32_t compiles_of_open() {
    const uint32_t before = RulCountDescriptionCompiles();
    EXPECT_NE(open(), nullptr);
    return RulCountDescriptionCompiles() - before;
  }
  // What a later process finds: an empty process list.
  static void new_process() { RulFreeDescriptionCache(); }

  FILETIME time_of(const std::u16string &path) {
    FILETIME t{};
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    GetFileTime(h, nullptr, nullptr, &t);
    CloseHandle(h);
    return t;
  }
  void set_time(const std::u16string &path, FILETIME t, int64_t seconds = 0) {
    uint64_t ticks = (uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime;
    ticks += static_cast<uint64_t>(seconds * 10000000);
    t.dwLowDateTime = static_cast<DWORD>(ticks);
    t.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    HANDLE h = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &t));
    CloseHandle(h);
  }
  // Puts cache bytes with the data file's last-write time (current).
  void put_current_cache(const std::string &bytes) {
    ASSERT_TRUE(put_file(cache().c_str(), bytes));
    set_time(cache(), time_of(data()));
  }
  bool cache_exists() { return GetFileAttributesW(cache().c_str()) != INVALID_FILE_ATTRIBUTES; }
  // Temporaries of cache writes in the driver folder.
  int cache_temporaries() {
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((driver_folder() + u"~BCS*.tmp").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return 0;
    int n = 0;
    do ++n;
    while (FindNextFileW(find, &found));
    FindClose(find);
    return n;
  }
  // The data file with its FileVersion line replaced (or removed).
  void put_data_version(const std::string &line) {
    std::string text = get_file(data().c_str());
    const size_t at = text.find("*FileVersion: 9.00");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, std::strlen("*FileVersion: 9.00"), line);
    ASSERT_TRUE(put_file(data().c_str(), text));
  }
};

TEST_F(DescriptionCache, TheFirstOpenCompilesAndWritesTheCacheLaterOnesShareTheImage) {
  const uint32_t before = RulCountDescriptionCompiles();
  const CompiledDescription *first = open();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(RulCountDescriptionCompiles(), before + 1);
  const std::string file = get_file(cache().c_str());
  ASSERT_GT(file.size(), 15952u);
  EXPECT_EQ(std::memcmp(file.data(), u"9.00", 10), 0);  // UTF-16 with its NUL
  uint32_t stated = 0;
  std::memcpy(&stated, file.data() + 32, 4);
  EXPECT_EQ(stated, file.size());
  EXPECT_EQ(RulCheckImage(file.data(), file.size()), nullptr);
  EXPECT_EQ(std::u16string(first->fileVersion), u"9.00");
  EXPECT_NE(first->nodeList, nullptr);
  // A second context of the process gets the same image, even without the file.
  EXPECT_EQ(open(), first);
  ASSERT_TRUE(DeleteFileW(cache().c_str()));
  EXPECT_EQ(open(), first);
  EXPECT_FALSE(cache_exists());
  EXPECT_EQ(RulCountDescriptionCompiles(), before + 1);
}

// A load looks each file up once: the data file is opened once for its
// time and its version, and the cache file opened, queried and read once.
TEST_F(DescriptionCache, ALoadOpensTheDataFileAndTheCacheFileOnceEach) {
  open();
  new_process();
  set_time(cache(), time_of(data()));
  LONG before = PlatTestFileSystemCalls();
  CompiledDescription *image = RulLoadCacheFile(data().c_str(), nullptr);
  const LONG load = PlatTestFileSystemCalls() - before;
  ASSERT_NE(image, nullptr);
  CfgFree(image);
  // Each file: its path looked up, opened (the layer's open queries the
  // file once itself, and the open file once: only a regular file is
  // read), one query of size and time, closed; and each read in one call
  // (the data file for the hash the cache file is tied to).
  EXPECT_LE(load, 14);
}

// The image a later process loads from the cache file is the description
// the first one compiled, and two compiles write the same bytes.
TEST_F(DescriptionCache, ALoadedImageDumpsAsTheCompiledOneAndCompilesAreByteIdentical) {
  const std::string compiled = dump(open());
  const std::string file = get_file(cache().c_str());
  new_process();
  EXPECT_EQ(compiles_of_open(), 0u);
  EXPECT_EQ(dump(open()), compiled);
  new_process();
  ASSERT_TRUE(DeleteFileW(cache().c_str()));
  EXPECT_EQ(compiles_of_open(), 1u);
  EXPECT_EQ(get_file(cache().c_str()), file);
}

TEST_F(DescriptionCache, ACacheIsUsedWhileItIsNotOlderThanTheDataFile) {
  open();
  new_process();
  set_time(cache(), time_of(data()));
  EXPECT_EQ(compiles_of_open(), 0u);
  new_process();
  set_time(cache(), time_of(data()), -1);
  EXPECT_EQ(compiles_of_open(), 1u);
  const FILETIME cacheTime = time_of(cache()), dataTime = time_of(data());
  EXPECT_GE(CompareFileTime(&cacheTime, &dataTime), 0);
  new_process();
  EXPECT_EQ(compiles_of_open(), 0u);
}

TEST_F(DescriptionCache, VersionsDecideWhetherACacheIsKeptOrWritten) {
  open();
  const std::string valid = get_file(cache().c_str());
  // A cache of another version is replaced.
  std::string patched = valid;
  std::memcpy(patched.data(), u"8.00", 8);
  put_current_cache(patched);
  new_process();
  EXPECT_EQ(compiles_of_open(), 1u);
  EXPECT_EQ(get_file(cache().c_str()), valid);
  // A data file of another version, or none, is compiled in every process
  // and its current cache file deleted.
  const std::string original = get_file(data().c_str());
  for (const std::string line : {"*FileVersion: 9.01", "*% no version"}) {
    SCOPED_TRACE(line);
    put_data_version(line);
    put_current_cache(valid);
    new_process();
    EXPECT_EQ(compiles_of_open(), 1u);
    EXPECT_FALSE(cache_exists());
    new_process();
    EXPECT_EQ(compiles_of_open(), 1u);
    EXPECT_FALSE(cache_exists());
    ASSERT_TRUE(put_file(data().c_str(), original));
  }
}

// Hostile or broken cache files: each is refused, the description compiled
// and the file replaced by a valid one; no crash, no hang.
TEST_F(DescriptionCache, BadCacheFilesAreRefusedAndReplaced) {
  open();
  const std::string valid = get_file(cache().c_str());
  ASSERT_GT(valid.size(), 16000u);
  const size_t size = valid.size();
  const uint64_t nodeList = u64(valid, 40), exclusives = u64(valid, 15936), jobStart = u64(valid, 15880);
  ASSERT_NE(nodeList, 0u);
  ASSERT_NE(exclusives, 0u);
  ASSERT_NE(jobStart, 0u);
  size_t tagged = 0;  // a TAGGED field in use of an Exclusive record
  for (size_t r = exclusives; r && !tagged; r = u64(valid, r))
    if (u64(valid, r + 24)) tagged = r + 24;
  ASSERT_NE(tagged, 0u);
  const uint64_t element = u64(valid, jobStart + 8);  // the first element of JobStart
  ASSERT_NE(element, 0u);
  const struct {
    const char *name;
    std::function<void(std::string &)> spoil;
  } cases[] = {
      {"exactly the header", [](std::string &b) { b.resize(15952), put32(b, 32, 15952); }},
      {"size one byte off", [](std::string &b) { put32(b, 32, static_cast<uint32_t>(b.size() + 1)); }},
      {"truncated mid-section", [](std::string &b) { b.resize(b.size() / 2); }},
      {"truncated with its size", [](std::string &b) { b.resize(b.size() / 2), put32(b, 32, static_cast<uint32_t>(b.size())); }},
      {"empty", [](std::string &b) { b.clear(); }},
      {"a link past the end", [size](std::string &b) { put64(b, 40, size + 16); }},
      {"a TAGGED link without its bit", [tagged](std::string &b) { put64(b, tagged, u64(b, tagged) - 1); }},
      {"a node list going round", [nodeList](std::string &b) { put64(b, nodeList, nodeList); }},
      {"a command block inside itself",
       [element, jobStart](std::string &b) { put64(b, element + 8, 3), put64(b, element + 16, jobStart); }},
      {"a text without its terminator",
       [size](std::string &b) { put64(b, 15864, size - 2), b[size - 2] = 'A', b[size - 1] = 'A'; }},
      {"a condition without its end", [tagged](std::string &b) {
         const uint64_t entry = u64(b, tagged) >> 4;  // first Item rule entry
         const uint64_t judge = u64(b, entry + 8) >> 4;
         if (judge) std::memset(b.data() + judge, 0x01, 8);
         else put64(b, tagged, 0x11);
       }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = valid;
    c.spoil(bytes);
    if (!bytes.empty()) {
      EXPECT_NE(RulCheckImage(bytes.data(), bytes.size()), nullptr);
    }
    put_current_cache(bytes);
    new_process();
    EXPECT_EQ(compiles_of_open(), 1u);
    EXPECT_EQ(get_file(cache().c_str()), valid);
  }
}

TEST_F(DescriptionCache, ACacheFileThatCannotBeWrittenLeavesContextsWorking) {
  // The write goes to a temporary, renamed over the cache path: a failed
  // rename or write leaves neither a cache file nor a temporary.
  const std::u16string cachePath = cache();
  const struct {
    const char *function;
    const char16_t *path;
    DWORD error;
  } failures[] = {
      {PLAT_CALL_MOVE_FILE, cachePath.c_str(), ERROR_ACCESS_DENIED},
      {PLAT_CALL_WRITE_FILE, nullptr, ERROR_DISK_FULL},  // the first write of an open is the cache's
  };
  for (const auto &f : failures) {
    SCOPED_TRACE(f.function);
    new_process();
    PlatTestFailCall(f.function, 1, f.path, f.error);
    EXPECT_EQ(compiles_of_open(), 1u);
    PlatTestFailCall(f.function, 0, nullptr, 0);
    EXPECT_FALSE(cache_exists());
    EXPECT_EQ(cache_temporaries(), 0);
  }
  // A read-only cache file of another version can be neither deleted nor
  // replaced: every process compiles, and works.
  new_process();
  open();
  std::string old = get_file(cache().c_str());
  std::memcpy(old.data(), u"8.00", 8);
  put_current_cache(old);
  ASSERT_TRUE(SetFileAttributesW(cache().c_str(), FILE_ATTRIBUTE_READONLY));
  for (int process = 0; process < 2; ++process) {
    new_process();
    EXPECT_EQ(compiles_of_open(), 1u);
  }
  EXPECT_EQ(get_file(cache().c_str()), old);
}

// Damage the structural check cannot see (a text, an operator, a CR
// changed) is caught by the checksum: every damaged file is stale.
TEST_F(DescriptionCache, DamagedCacheFilesAreStaleCompiledAgainAndRewritten) {
  const std::string good = dump(open());
  const std::string valid = get_file(cache().c_str());
  const size_t size = valid.size();
  // One flipped bit anywhere: 1,000 places spread over the whole file.
  for (uint32_t i = 0; i < 1000; ++i) {
    std::string bytes = valid;
    const size_t at = (i * 2654435761u) % size;
    bytes[at] = static_cast<char>(bytes[at] ^ (1 << (i % 8)));
    put_current_cache(bytes);
    bool rejected = false;
    CompiledDescription *image = RulLoadCacheFile(data().c_str(), &rejected);
    EXPECT_EQ(image, nullptr) << "bit " << i % 8 << " of byte " << at;
    EXPECT_TRUE(rejected) << "bit " << i % 8 << " of byte " << at;
    CfgFree(image);
  }
  // Each kind of damage through an open: compiled again, the same
  // description, the good bytes written back.
  const size_t text = valid.find("TRAY1");
  ASSERT_NE(text, std::string::npos);
  const struct {
    const char *name;
    std::function<void(std::string &)> spoil;
  } cases[] = {
      {"a bit of the header", [](std::string &b) { b[100] ^= 0x10; }},
      {"a bit of the body", [size](std::string &b) { b[size - 100] ^= 0x01; }},
      {"TRAY1 made TREY1", [text](std::string &b) { b[text + 2] ^= 0x04; }},
      {"8 random bytes", [size](std::string &b) { std::memcpy(b.data() + size / 2, "\x5e\xa1\x07\xfc\x33\x90\x42\xd8", 8); }},
      {"64 zero bytes", [size](std::string &b) { std::memset(b.data() + size * 3 / 4, 0, 64); }},
      {"cut, with its size", [](std::string &b) { b.resize(b.size() - 64), put32(b, 32, static_cast<uint32_t>(b.size())); }},
      {"cut", [](std::string &b) { b.resize(b.size() - 1); }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = valid;
    c.spoil(bytes);
    put_current_cache(bytes);
    new_process();
    EXPECT_EQ(compiles_of_open(), 1u);
    EXPECT_EQ(dump(open()), good);
    EXPECT_EQ(get_file(cache().c_str()), valid);
  }
}

// A file written before checksums (0 in the field) is stale once.
// A valid cache compiled from another description of the same version,
// with a time that makes it current (as installs that keep file times
// make), is refused for the description at hand, and the description is
// compiled and its own cache written.
TEST_F(DescriptionCache, ACacheOfAnotherDescriptionIsRefusedAndRebuilt) {
  const std::string original = get_file(data().c_str());
  open();
  const std::string own = get_file(cache().c_str());
  const std::string own_dump = dump(RulFindCachedDescription(data().c_str()));
  const struct {
    const char *name;
    std::string other;  // the other description's text
  } cases[] = {
      {"another default paper", [&] {
         std::string text = original;
         const size_t at = text.find("*DefaultMVX_dmPaperSize: IDS_PAPER_A4");
         EXPECT_NE(at, std::string::npos);
         text.replace(at, std::strlen("*DefaultMVX_dmPaperSize: IDS_PAPER_A4"), "*DefaultMVX_dmPaperSize: IDS_PAPER_LETTER");
         return text;
       }()},
      {"a comment more, compiling to the same image", original + "*% a note\r\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(put_file(data().c_str(), c.other));
    new_process();
    ASSERT_EQ(compiles_of_open(), 1u);
    const std::string foreign = get_file(cache().c_str());
    ASSERT_FALSE(foreign.empty());
    ASSERT_TRUE(put_file(data().c_str(), original));
    set_time(data(), time_of(cache()), -10);
    put_current_cache(foreign);
    set_time(cache(), time_of(data()), 10);
    new_process();
    bool rejected = false;
    EXPECT_EQ(RulLoadCacheFile(data().c_str(), &rejected), nullptr);
    EXPECT_TRUE(rejected);
    EXPECT_EQ(compiles_of_open(), 1u);
    EXPECT_EQ(dump(RulFindCachedDescription(data().c_str())), own_dump);
    EXPECT_EQ(get_file(cache().c_str()), own) << "rebuilt from the description at hand";
    new_process();
    EXPECT_EQ(compiles_of_open(), 0u);
  }
}

TEST_F(DescriptionCache, ACacheWithoutItsChecksumIsRewrittenOnce) {
  open();
  const std::string valid = get_file(cache().c_str());
  std::string unsummed = valid;
  put32(unsummed, 36, 0);
  ASSERT_NE(unsummed, valid);
  put_current_cache(unsummed);
  new_process();
  EXPECT_EQ(compiles_of_open(), 1u);
  EXPECT_EQ(get_file(cache().c_str()), valid);
  new_process();
  EXPECT_EQ(compiles_of_open(), 0u);
}

// Every load refuses a file no larger than the header, so none is written.
TEST_F(DescriptionCache, AnImageNoLargerThanItsHeaderGetsNoCacheFile) {
  ASSERT_TRUE(put_file(data().c_str(), "*FileVersion: 9.00\r\n"));
  for (int process = 0; process < 2; ++process) {
    new_process();
    EXPECT_EQ(compiles_of_open(), 1u);
    EXPECT_FALSE(cache_exists());
  }
}

// A writer killed half-way through the cache file leaves the old file under
// the cache's name; the next writer removes its temporary.
TEST_F(DescriptionCache, AWriterKilledMidWriteLeavesTheOldCacheFile) {
  open();
  const std::string old = get_file(cache().c_str());
  set_time(cache(), time_of(data()), -10);  // older than the data file: stale
  melv::test::Child writer(MELV_DESCRIPTION_CHILD, {"crash-write"});
  const int status = writer.finish();
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status << writer.err();
  EXPECT_EQ(get_file(cache().c_str()), old);
  EXPECT_EQ(cache_temporaries(), 1);
  new_process();
  EXPECT_EQ(compiles_of_open(), 1u);
  EXPECT_EQ(get_file(cache().c_str()), old);  // the same description again
  EXPECT_EQ(cache_temporaries(), 0);
  new_process();
  EXPECT_EQ(compiles_of_open(), 0u);
}

TEST_F(DescriptionCache, AnOpenWaitsForAnotherProcessHoldingTheMutex) {
  melv::test::Child holder(MELV_TSE_CHILD, {"hold", "400"});
  ASSERT_TRUE(holder.wait_for(5));
  ASSERT_EQ(holder.out(), "held\n");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_NE(open(), nullptr);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
  EXPECT_EQ(holder.finish(), 0);
}

// Two processes opening the printer at once: one compiles and writes, the
// other loads what it wrote.
TEST_F(DescriptionCache, TwoProcessesAtOnceLeaveOneValidCacheFile) {
  melv::test::Child a(MELV_DESCRIPTION_CHILD, {});
  melv::test::Child b(MELV_DESCRIPTION_CHILD, {});
  ASSERT_EQ(a.finish(), 0) << a.err();
  ASSERT_EQ(b.finish(), 0) << b.err();
  const std::string outs = a.out() + b.out();
  EXPECT_TRUE(outs == "1 1\n0 1\n" || outs == "0 1\n1 1\n") << outs;
  const std::string file = get_file(cache().c_str());
  EXPECT_EQ(RulCheckImage(file.data(), file.size()), nullptr);
  EXPECT_EQ(compiles_of_open(), 0u);
}

TEST_F(DescriptionCache, TheCachePathReplacesTheExtensionOfTheFileNameOnly) {
  const struct {
    const char16_t *data;
    const char16_t *cache;
  } cases[] = {
      {u"C:\\drv\\melv.mdd", u"C:\\drv\\melv.BCS"},
      {u"C:\\drv\\melv.x.mdd", u"C:\\drv\\melv.x.BCS"},
      {u"C:\\drv.d\\melv", u"C:\\drv.d\\melv.BCS"},  // not C:\drv.BCS
      {u"C:\\drv\\melv.", u"C:\\drv\\melv.BCS"},
      {u"C:\\drv\\", nullptr},                      // no file name
  };
  for (const auto &c : cases) {
    char16_t buffer[kCachePathCapacity];
    EXPECT_EQ(RulMakeCachePath(buffer, kCachePathCapacity, c.data), c.cache ? 1 : 0);
    if (c.cache) {
      EXPECT_EQ(std::u16string(buffer), c.cache);
    }
  }
  std::u16string longest = u"C:\\" + std::u16string(kCachePathCapacity - 8, u'a');
  char16_t buffer[kCachePathCapacity];
  EXPECT_EQ(RulMakeCachePath(buffer, kCachePathCapacity, (longest + u".m").c_str()), 1);
  EXPECT_EQ(RulMakeCachePath(buffer, kCachePathCapacity, (longest + u"a.m").c_str()), 0);
}

// The list keys on the whole path: data files with the same tail in other
// folders, and short paths, each have their own entry.
TEST_F(DescriptionCache, TheProcessListKeysOnTheWholePath) {
  auto *a = static_cast<CompiledDescription *>(CfgAlloc(sizeof(CompiledDescription)));
  auto *b = static_cast<CompiledDescription *>(CfgAlloc(sizeof(CompiledDescription)));
  auto *c = static_cast<CompiledDescription *>(CfgAlloc(sizeof(CompiledDescription)));
  ASSERT_TRUE(RulAddCachedDescription(a, u"C:\\one\\abcdefgh.dat"));
  ASSERT_TRUE(RulAddCachedDescription(b, u"C:\\two\\abcdefgh.dat"));
  ASSERT_TRUE(RulAddCachedDescription(c, u"C:\\a.m"));
  EXPECT_EQ(RulFindCachedDescription(u"C:\\one\\abcdefgh.dat"), a);
  EXPECT_EQ(RulFindCachedDescription(u"C:\\two\\abcdefgh.dat"), b);
  EXPECT_EQ(RulFindCachedDescription(u"C:\\a.m"), c);
  EXPECT_EQ(RulFindCachedDescription(u"C:\\three\\abcdefgh.dat"), nullptr);
  const LONG live = PlatTestLiveBlocks();
  RulFreeDescriptionCache();
  EXPECT_EQ(PlatTestLiveBlocks(), live - 6);
  EXPECT_EQ(RulFindCachedDescription(u"C:\\one\\abcdefgh.dat"), nullptr);
}

// Every allocation of a load fails in turn, from the cache file and while
// compiling: the open fails or works, and nothing leaks.
TEST_F(DescriptionCache, EveryAllocationOfALoadMayFail) {
  open();
  const std::string valid = get_file(cache().c_str());
  for (const bool fromCache : {true, false}) {
    SCOPED_TRACE(fromCache ? "from the cache file" : "compiling");
    int n = 1;
    for (;; ++n) {
      ASSERT_LT(n, 100000);
      new_process();
      if (fromCache) {
        put_current_cache(valid);
      } else {
        DeleteFileW(cache().c_str());
      }
      const LONG live = PlatTestLiveBlocks();
      const LONG before = PlatTestAllocationCount();
      PlatTestFailAllocation(n, FALSE);
      SettingsContext *context = CfgOpenContext(printer_, printer_, nullptr, kModeCommandString);
      PlatTestFailAllocation(0, FALSE);
      const bool failed = PlatTestAllocationCount() - before >= n;
      if (context) CfgDestroyContext(context, kReleaseDestroy);
      new_process();
      ASSERT_EQ(PlatTestLiveBlocks(), live);
      if (!failed) {
        ASSERT_NE(context, nullptr);
        break;
      }
      n += n / 16;  // the compile allocates often: every failure point is not needed
    }
    EXPECT_GT(n, 5);
  }
}

}  // namespace
