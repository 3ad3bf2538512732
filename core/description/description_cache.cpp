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
// - A cache file that a current load finds invalid (RulCheckImage) is
//   deleted like one of a wrong version; a partially written one is deleted
//   at once.
#include "core/description/description_cache.hpp"

#include <atomic>
#include <cstring>
#include <string_view>

#include "core/description/compiler.hpp"
#include "core/description/data_file.hpp"
#include "core/description/image_builder.hpp"
#include "core/description/image_check.hpp"
#include "core/model_database.hpp"
#include "core/system_services.hpp"
#include "plat/clock.h"
#include "plat/files.h"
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
  }
  ~DataFile() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  DataFile(const DataFile &) = delete;
  DataFile &operator=(const DataFile &) = delete;

  bool open() const { return open_; }
  const FILETIME &written() const { return written_; }
  void ReadVersion(char16_t *version) const {
    if (open_) RulReadOpenFileVersion(handle_, version);
  }

 private:
  HANDLE handle_;
  bool open_ = false;
  FILETIME written_{};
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

// The checked stored image of the cache file, or null (see RulLoadCacheFile).
CompiledDescription *LoadCacheFile(const char16_t *path, const DataFile &data, bool *rejected) {
  if (rejected) *rejected = false;
  char16_t cachePath[kCachePathCapacity];
  if (!data.open() || !RulMakeCachePath(cachePath, kCachePathCapacity, path)) return nullptr;
  CompiledDescription *image = ReadCacheFile(cachePath, data.written(), rejected);
  if (image && RulCheckImage(image, image->imageSize)) {
    CfgFree(image);
    image = nullptr;
    if (rejected) *rejected = true;
  }
  return image;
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

void RulDeleteCacheFile(const char16_t *path) {
  char16_t cachePath[kCachePathCapacity];
  if (RulMakeCachePath(cachePath, kCachePathCapacity, path)) DeleteFileW(cachePath);
}

int RulWriteCacheFile(const CompiledDescription *image, const char16_t *path) {
  char16_t cachePath[kCachePathCapacity];
  if (!image || !RulMakeCachePath(cachePath, kCachePathCapacity, path)) return 0;
  HANDLE file = CreateFileW(cachePath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  DWORD written = 0;
  const BOOL wrote = WriteFile(file, image, image->imageSize, &written, nullptr);
  CloseHandle(file);
  if (wrote && written == image->imageSize) return 1;
  // The next load would refuse it for its size; leave nothing half-written.
  DeleteFileW(cachePath);
  return 0;
}

CompiledDescription *RulCompileDescription(SettingsContext *context, const char16_t *path, int mayWrite) {
  g_compiles.fetch_add(1, std::memory_order_relaxed);
  CompiledDescription *image = RulBuildImage(RulParseDescription(path));
  if (!image) return nullptr;
  const char16_t *expected = CfgGetConstantText(context, ConstantSlot::DescriptionVersion);
  if (mayWrite && expected && SameVersion(image->fileVersion, expected)) RulWriteCacheFile(image, path);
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
    {
      // The data file is looked up once for the cache file's staleness and
      // its own version.
      const DataFile data(path);
      image = LoadCacheFile(path, data, &rejected);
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
      RulFixUpDescription(image);
    } else {
      image = RulCompileDescription(context, path, mayWrite);
    }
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
