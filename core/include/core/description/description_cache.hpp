// The compiled-description cache: the process list of compiled images (one
// per data file, kept until the library unloads) and the cache file beside
// the data file that lets later processes load the image instead of
// compiling the description.
//
// The cache file is the stored image byte for byte (image_builder.hpp),
// with the checksum of the whole file in the header's field at offset 36
// (image_checksum.hpp). It is used while it is not older than the data
// file, its checksum holds, its FileVersion equals the data file's, the data
// file's equals the driver's expected version (DriverConstants slot 57,
// "9.00", compared without regard to case), and RulCheckImage accepts it;
// otherwise it is stale: deleted, the description compiled, and the new
// image written when the data file's version is the expected one (a file
// written before checksums, with 0 there, is stale once). Everything from
// the list look-up to the append runs under the named mutex.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/description/records.hpp"
#include "core/settings_context.hpp"

// Path buffers of the cache, in UTF-16 units with the NUL. A data-file path
// whose cache path does not fit gets no cache file (it is compiled).
inline constexpr size_t kCachePathCapacity = 264;

// The printer's compiled description, shared and kept in the process list
// until RulFreeDescriptionCache; null when the printer has no data file, it
// cannot be compiled or memory fails.
CompiledDescription *RulLoadCompiledDescription(SettingsContext *context);
// Frees every image and entry of the process list (at unload).
void RulFreeDescriptionCache();

// The process list, keyed on the whole data-file path (compared exactly).
CompiledDescription *RulFindCachedDescription(const char16_t *path);
// Appends an image under a path; 0 when memory fails (the image stays the
// caller's).
int RulAddCachedDescription(CompiledDescription *image, const char16_t *path);

// The cache-file path: the data file's name with the text after its last
// dot replaced by "BCS", or ".BCS" appended to a name without a dot (a dot
// in a folder name does not count). 0 when it does not fit `capacity`.
int RulMakeCachePath(char16_t *buffer, size_t capacity, const char16_t *path);
// The stored image of the data file's cache file when it is current (not
// older than the data file), of the size its header states, its checksum
// holds over the image and the data file's bytes (the checksum field is 0
// in the result) and RulCheckImage accepts
// it; not fixed up. The checksum is taken over the bytes the load copies,
// with no second read. Null otherwise; `rejected` (when given) is
// set when a current cache file was there but refused.
CompiledDescription *RulLoadCacheFile(const char16_t *path, bool *rejected);
// RulLoadCacheFile, then fixed up from the fields its check met
// (RulFixUpCheckedDescription), with no second walk: the image as a load
// hands it on.
CompiledDescription *RulLoadFixedUpCacheFile(const char16_t *path, bool *rejected);
void RulDeleteCacheFile(const char16_t *path);
// Writes the stored image, with its checksum, as the cache file: into a
// temporary "~BCS<hex>.tmp" beside it, flushed, then renamed over it with
// MoveFileExW (MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) → 1. A
// failed write deletes its temporary (0); the old file stays. Callers hold
// the named mutex, so cache temporaries found in the folder are dead
// writers' and are deleted first. No file for an image no larger than its
// header (0): every load refuses one. `source` is the RulDescriptionHash
// of the description's bytes the image was compiled from
// (DescriptionCompiler::sourceHash), which the checksum ties it to.
int RulWriteCacheFile(const CompiledDescription *image, const char16_t *path, uint64_t source);
// The cache file's bytes for a stored image, as RulWriteCacheFile writes
// them (the image with its checksum, tied to `source`), into `out`, which
// holds image->imageSize bytes; 0 for an image no larger than its header.
// For building a cache file ahead of time beside a data file that is
// shipped.
int RulStoreCacheImage(const CompiledDescription *image, void *out, uint64_t source);
// Compiles the data file into a fixed-up image, writing the cache file
// first when mayWrite is 1, the image's FileVersion is the expected one and
// the image is larger than its header.
CompiledDescription *RulCompileDescription(SettingsContext *context, const char16_t *path, int mayWrite);

// Descriptions compiled by this library instance so far (for tests and
// benchmarks: a load from the cache file does not count).
uint32_t RulCountDescriptionCompiles();
