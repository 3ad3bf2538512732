// The checksum of a stored image: a cache file carries it in its header
// (CompiledDescription::checksum, offset 36), so a file that a bit flip, a
// run of zeros or stray bytes changed is refused as stale instead of
// silently changing the description the structural check accepts. It is
// seeded with the hash of the description's bytes the image was compiled
// from, so it also ties the file to that exact description: a valid cache
// of another description (same version, a newer time, as installs that
// keep file times make) fails it as a damaged one does. The file's layout
// has room for no more: the header's only free field holds this checksum,
// and a reader that knows only the layout reads the file as before.
#pragma once

#include <cstddef>
#include <cstdint>

// The hash of a description's bytes: XXH3-64 (libxxhash).
uint64_t RulDescriptionHash(const void *bytes, size_t size);

// The low 32 bits of XXH3-64 of the image's `size` bytes, taken with the
// checksum field as 0 and seeded with the RulDescriptionHash of the
// description compiled; `size` is at least the header's size.
uint32_t RulImageChecksum(const void *image, size_t size, uint64_t description);
