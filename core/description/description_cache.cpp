// The compiled-description cache: the process list and the cache file.
//
// Decisions of this file:
// - The list keys on the whole data-file path, not on a few characters of
//   its tail: two data files with the same tail in different folders must
//   not share one description, and every image, whatever its path's length,
//   is kept in the list and freed at unload.
// - The list entry (with its copy of the path) is allocated before the image
//   is loaded or compiled, so an image the context uses is always one the
//   list owns; without memory for the entry the load fails.
// - A cache file that a current load finds invalid (its checksum or
//   RulCheckImage) is deleted like one of a wrong version.
// - The file is written as a temporary beside it, flushed and renamed over
//   it in one step; a failed write deletes its temporary, and temporaries of
//   dead writers are deleted by the next writer.
// - A cache file is tied to the exact bytes of the description it was
//   compiled from: its checksum (the header's field at offset 36, the one
//   the layout leaves free) is seeded with the hash of those bytes, and a
//   load checks it against the data file's bytes. A valid cache of another
//   description of the same version and a newer time (what installs that
//   keep file times make) is refused like a damaged one, deleted and
//   rebuilt. The layout stays as it was, so the file reads as before with
//   any reader of the layout; the header has no room for a hash of its own.
#include "core/description/description_cache.hpp"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "core/description/compiler.hpp"
#include "core/description/data_file.hpp"
#include "core/description/image_builder.hpp"
#include "core/description/image_check.hpp"
#include "core/description/image_checksum.hpp"
#include "core/model_database.hpp"
#include "core/system_services.hpp"
#include "plat/clock.h"
#include "plat/files.h"
#include "plat/format.h"
#include "plat/sync.h"
#include "plat/text.h"

namespace {

struct DescriptionCacheEntry {
  DescriptionCacheEntry *next;
  CompiledDescription *image;
  char16_t *path;  // in the same block, after the entry
};

// The list of this library instance. Only touched under the named mutex,
// and at unload.
constinit DescriptionCacheEntry *g_first = nullptr;
constinit DescriptionCacheEntry *g_last = nullptr;
constinit std::atomic<uint32_t> g_compiles{0};

// FileVersion texts: at most 14 characters and a NUL.
constexpr int kVersionCapacity = 15;

size_t WideLength(const char16_t *text) {
  size_t n = 0;
  while (text[n]) ++n;
  return n;
}

DescriptionCacheEntry *RulNewCacheEntry(const char16_t *path) {
  const size_t bytes = (WideLength(path) + 1) * sizeof(char16_t);
  DescriptionCacheEntry *entry = static_cast<DescriptionCacheEntry *>(CfgAlloc(sizeof(DescriptionCacheEntry) + bytes));
  if (!entry) return nullptr;
  entry->path = reinterpret_cast<char16_t *>(entry + 1);
  std::memcpy(entry->path, path, bytes);
  return entry;
}

void Append(DescriptionCacheEntry *entry, CompiledDescription *image) {
  entry->image = image;
  entry->next = nullptr;
  if (g_last) {
    g_last->next = entry;
  } else {
    g_first = entry;
  }
  g_last = entry;
}

bool SameVersion(const char16_t *a, const char16_t *b) { return lstrcmpiW(a, b) == 0; }

// The data file, opened once for a load: its last-write time (the cache
// file's staleness is judged against it) and, when asked, its FileVersion.
class DataFile {
 public:
  explicit DataFile(const char16_t *path)
      : handle_(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr)) {
    BY_HANDLE_FILE_INFORMATION info{};
    open_ = handle_ != INVALID_HANDLE_VALUE && GetFileInformationByHandle(handle_, &info);
    written_ = info.ftLastWriteTime;
    size_ = (uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  }
  ~DataFile() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  DataFile(const DataFile &) = delete;
  DataFile &operator=(const DataFile &) = delete;

  bool open() const { return open_; }
  const FILETIME &written() const { return written_; }
  // The hash of the file's bytes (RulDescriptionHash); false when they
  // cannot be read.
  bool Hash(uint64_t *hash) const {
    if (!open_) return false;
    if (size_ == 0) {
      *hash = RulDescriptionHash(nullptr, 0);
      return true;
    }
    // Read in one call from the start: the handle is fresh.
    void *bytes = size_ < kImageSizeLimit ? CfgAllocUnfilled(static_cast<size_t>(size_)) : nullptr;
    DWORD read = 0;
    const bool whole = bytes && ReadFile(handle_, bytes, static_cast<DWORD>(size_), &read, nullptr) && read == size_;
    if (whole) *hash = RulDescriptionHash(bytes, read);
    CfgFree(bytes);
    return whole;
  }
  void ReadVersion(char16_t *version) const {
    if (open_) RulReadOpenFileVersion(handle_, version);
  }

 private:
  HANDLE handle_;
  bool open_ = false;
  FILETIME written_{};
  uint64_t size_ = 0;
};

// The cache file's bytes, read with one open, one query of its size and
// time, and one read; null when it is missing, older than the data file
// (equal times count as current), empty or cannot be read. `rejected` is
// set when a current file is refused for its size: not larger than the
// header, not the size its header states, or one no image can have (read
// only to be refused by the check of the whole image).
CompiledDescription *ReadCacheFile(const char16_t *cachePath, const FILETIME &dataWritten, bool *rejected) {
  HANDLE file =
      CreateFileW(cachePath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  BY_HANDLE_FILE_INFORMATION info{};
  CompiledDescription *image = nullptr;
  if (GetFileInformationByHandle(file, &info) && CompareFileTime(&info.ftLastWriteTime, &dataWritten) >= 0) {
    const DWORD size = info.nFileSizeLow;
    if (info.nFileSizeHigh == 0 && size == 0) {
      CloseHandle(file);
      return nullptr;  // nothing to read, as nothing can be mapped
    }
    const bool sizable = info.nFileSizeHigh == 0 && size > kImageHeaderSize && size < kImageSizeLimit;
    image = sizable ? static_cast<CompiledDescription *>(CfgAllocUnfilled(size)) : nullptr;
    DWORD read = 0;
    if (image && (!ReadFile(file, image, size, &read, nullptr) || read != size)) {
      CfgFree(image);
      image = nullptr;
    } else if (!sizable || (image && image->imageSize != size)) {
      CfgFree(image);
      image = nullptr;
      if (rejected) *rejected = true;
    }
  }
  CloseHandle(file);
  return image;
}

// The checked stored image of the cache file, or null (see RulLoadCacheFile);
// `links` (when given) what the check met, for the fix-up.
CompiledDescription *LoadCacheFile(const char16_t *path, const DataFile &data, bool *rejected,
                                   ImageLinkMap *links = nullptr) {
  if (rejected) *rejected = false;
  char16_t cachePath[kCachePathCapacity];
  if (!data.open() || !RulMakeCachePath(cachePath, kCachePathCapacity, path)) return nullptr;
  CompiledDescription *image = ReadCacheFile(cachePath, data.written(), rejected);
  uint64_t source = 0;
  if (image && !data.Hash(&source)) {
    CfgFree(image);
    return nullptr;
  }
  // The checksum over the bytes just read and the description's; a stored
  // image keeps 0 there.
  const bool intact = image && RulImageChecksum(image, image->imageSize, source) == image->checksum;
  if (image) image->checksum = 0;
  if (image && (!intact || RulCheckImageLinks(image, image->imageSize, links))) {
    CfgFree(image);
    image = nullptr;
    if (rejected) *rejected = true;
  }
  return image;
}

// Cache temporaries: "~BCS<8 hex digits>.tmp" in the cache file's folder.
constexpr char16_t kTemporaryPrefix[] = u"~BCS";
constexpr char16_t kTemporaryPattern[] = u"~BCS*.tmp";
constexpr int kTemporaryAttempts = 16;

// The length of the folder part of a path, with its last backslash.
size_t FolderLength(const char16_t *path) {
  size_t folder = 0;
  for (size_t i = 0; path[i]; ++i)
    if (path[i] == u'\\') folder = i + 1;
  return folder;
}

// `name` appended to the folder of `path` in `out` (MAX_PATH); false when
// it does not fit.
bool InFolderOf(const char16_t *path, const char16_t *name, char16_t *out) {
  const size_t folder = FolderLength(path);
  const size_t length = WideLength(name);
  if (folder + length + 1 > MAX_PATH) return false;
  std::memcpy(out, path, folder * sizeof(char16_t));
  std::memcpy(out + folder, name, (length + 1) * sizeof(char16_t));
  return true;
}

// Every cache writer holds the named mutex, so a cache temporary found by
// one is a dead writer's: it goes.
void RemoveAbandonedCacheTemporaries(const char16_t *cachePath) {
  char16_t pattern[MAX_PATH], leftover[MAX_PATH];
  if (!InFolderOf(cachePath, kTemporaryPattern, pattern)) return;
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW(pattern, &found);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && InFolderOf(cachePath, found.cFileName, leftover))
      DeleteFileW(leftover);
  } while (FindNextFileW(find, &found));
  FindClose(find);
}

// A new temporary beside the cache file, named after this process and a
// counter; a name that exists is passed over.
HANDLE CreateCacheTemporary(const char16_t *cachePath, char16_t *temporary) {
  static std::atomic<uint32_t> counter{0};
  for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
    char16_t name[24];
    const uint32_t unique = (GetCurrentProcessId() << 12) ^ counter.fetch_add(1, std::memory_order_relaxed);
    wsprintfW(name, u"%s%08X.tmp", kTemporaryPrefix, unique);
    if (!InFolderOf(cachePath, name, temporary)) return INVALID_HANDLE_VALUE;
    HANDLE file = CreateFileW(temporary, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  return INVALID_HANDLE_VALUE;
}

bool WriteAll(HANDLE file, const void *bytes, uint32_t size) {
  DWORD written = 0;
  return WriteFile(file, bytes, size, &written, nullptr) && written == size;
}

}  // namespace

CompiledDescription *RulFindCachedDescription(const char16_t *path) {
  if (!path) return nullptr;
  for (const DescriptionCacheEntry *entry = g_first; entry; entry = entry->next)
    if (std::u16string_view(entry->path) == std::u16string_view(path)) return entry->image;
  return nullptr;
}

int RulAddCachedDescription(CompiledDescription *image, const char16_t *path) {
  if (!image || !path) return 0;
  DescriptionCacheEntry *entry = RulNewCacheEntry(path);
  if (!entry) return 0;
  Append(entry, image);
  return 1;
}

void RulFreeDescriptionCache() {
  for (DescriptionCacheEntry *entry = g_first; entry;) {
    DescriptionCacheEntry *next = entry->next;
    CfgFree(entry->image);
    CfgFree(entry);
    entry = next;
  }
  g_first = g_last = nullptr;
}

int RulMakeCachePath(char16_t *buffer, size_t capacity, const char16_t *path) {
  if (!buffer || !capacity) return 0;
  buffer[0] = 0;
  if (!path) return 0;
  const size_t length = WideLength(path);
  size_t name = 0;  // start of the file name
  for (size_t i = 0; i < length; ++i)
    if (path[i] == u'\\' || path[i] == u'/') name = i + 1;
  size_t stem = length;  // where ".BCS" goes
  for (size_t i = length; i > name; --i) {
    if (path[i - 1] == u'.') {
      stem = i - 1;
      break;
    }
  }
  static constexpr char16_t kExtension[] = u".BCS";
  constexpr size_t kExtensionLength = 4;
  if (stem == name || stem + kExtensionLength + 1 > capacity) return 0;  // no file name, or too long
  std::memcpy(buffer, path, stem * sizeof(char16_t));
  std::memcpy(buffer + stem, kExtension, sizeof kExtension);
  return 1;
}

CompiledDescription *RulLoadCacheFile(const char16_t *path, bool *rejected) {
  if (rejected) *rejected = false;
  if (!path) return nullptr;
  const DataFile data(path);
  return LoadCacheFile(path, data, rejected);
}

CompiledDescription *RulLoadFixedUpCacheFile(const char16_t *path, bool *rejected) {
  if (rejected) *rejected = false;
  if (!path) return nullptr;
  const DataFile data(path);
  ImageLinkMap links{};
  CompiledDescription *image = LoadCacheFile(path, data, rejected, &links);
  RulFixUpCheckedDescription(image, links);
  RulFreeImageLinkMap(&links);
  return image;
}

void RulDeleteCacheFile(const char16_t *path) {
  char16_t cachePath[kCachePathCapacity];
  if (RulMakeCachePath(cachePath, kCachePathCapacity, path)) DeleteFileW(cachePath);
}

int RulWriteCacheFile(const CompiledDescription *image, const char16_t *path, uint64_t source) {
  char16_t cachePath[kCachePathCapacity];
  char16_t temporary[MAX_PATH];
  if (!image || image->imageSize <= kImageHeaderSize || !RulMakeCachePath(cachePath, kCachePathCapacity, path))
    return 0;
  RemoveAbandonedCacheTemporaries(cachePath);
  HANDLE file = CreateCacheTemporary(cachePath, temporary);
  if (file == INVALID_HANDLE_VALUE) return 0;
  const uint32_t checksum = RulImageChecksum(image, image->imageSize, source);
  const auto *bytes = reinterpret_cast<const uint8_t *>(image);
  constexpr uint32_t kAt = offsetof(CompiledDescription, checksum);
  constexpr uint32_t kAfter = kAt + sizeof checksum;
  const bool written = WriteAll(file, bytes, kAt) && WriteAll(file, &checksum, sizeof checksum) &&
                       WriteAll(file, bytes + kAfter, image->imageSize - kAfter) && FlushFileBuffers(file);
  CloseHandle(file);
  // One rename puts the whole file in place: a writer that dies before it
  // leaves the old cache file, never a cut one.
  if (written && MoveFileExW(temporary, cachePath, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return 1;
  DeleteFileW(temporary);
  return 0;
}

int RulStoreCacheImage(const CompiledDescription *image, void *out, uint64_t source) {
  if (!image || !out || image->imageSize <= kImageHeaderSize) return 0;
  std::memcpy(out, image, image->imageSize);
  const uint32_t checksum = RulImageChecksum(image, image->imageSize, source);
  std::memcpy(static_cast<uint8_t *>(out) + offsetof(CompiledDescription, checksum), &checksum, sizeof checksum);
  return 1;
}

CompiledDescription *RulCompileDescription(SettingsContext *context, const char16_t *path, int mayWrite) {
  g_compiles.fetch_add(1, std::memory_order_relaxed);
  DescriptionCompiler *state = RulParseDescription(path);
  const uint64_t source = state ? state->sourceHash : 0;
  CompiledDescription *image = RulBuildImage(state);
  if (!image) return nullptr;
  const char16_t *expected = CfgGetConstantText(context, ConstantSlot::DescriptionVersion);
  // An image no larger than its header is refused by every load: no file
  // for it, or each process would write it and delete it again.
  if (mayWrite && expected && SameVersion(image->fileVersion, expected) && image->imageSize > kImageHeaderSize)
    RulWriteCacheFile(image, path, source);
  return RulFixUpDescription(image);
}

CompiledDescription *RulLoadCompiledDescription(SettingsContext *context) {
  if (!context) return nullptr;
  CfgLockTseMutex(context);
  CompiledDescription *image = nullptr;
  char16_t *path = RulGetDataFilePath(context->secondPrinter ? context->secondPrinter : context->printer);
  if (path) image = RulFindCachedDescription(path);
  DescriptionCacheEntry *entry = path && !image ? RulNewCacheEntry(path) : nullptr;
  if (entry) {
    bool rejected = false;
    int mayWrite = 1;
    ImageLinkMap links{};
    {
      // The data file is looked up once for the cache file's staleness and
      // its own version.
      const DataFile data(path);
      image = LoadCacheFile(path, data, &rejected, &links);
      if (image || rejected) {
        char16_t version[kVersionCapacity + 1] = {};
        data.ReadVersion(version);
        const char16_t *expected = CfgGetConstantText(context, ConstantSlot::DescriptionVersion);
        mayWrite = expected && SameVersion(version, expected) ? 1 : 0;
        if (image && (!mayWrite || !SameVersion(image->fileVersion, version))) {
          CfgFree(image);
          image = nullptr;
        }
        if (!image) RulDeleteCacheFile(path);
      }
    }
    if (image) {
      RulFixUpCheckedDescription(image, links);
    } else {
      image = RulCompileDescription(context, path, mayWrite);
    }
    RulFreeImageLinkMap(&links);
    if (image) {
      Append(entry, image);
    } else {
      CfgFree(entry);
    }
  }
  CfgFree(path);
  CfgUnlockTseMutex(context);
  return image;
}

uint32_t RulCountDescriptionCompiles() { return g_compiles.load(std::memory_order_relaxed); }
