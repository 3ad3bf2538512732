// The checksum of a stored image: a cache file carries it in its header
// (CompiledDescription::checksum, offset 36), so a file that a bit flip, a
// run of zeros or stray bytes changed is refused as stale instead of
// silently changing the description the structural check accepts.
#pragma once

#include <cstddef>
#include <cstdint>

// The low 32 bits of XXH3-64 (libxxhash) of the image's `size` bytes, taken
// with the checksum field as 0; `size` is at least the header's size.
uint32_t RulImageChecksum(const void *image, size_t size);
