// Finding and reading a module's resource image (plat/resource_image.h): in a
// loaded module through its program headers, or in a file on disk; then the
// lookup of one resource by type, name and language. Every read is checked
// against the image's bounds, since a file may be anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "plat/resource_image.h"
#include "plat/types.h"

namespace plat {

// One image: `base` is 8-aligned when it comes from a well-formed module.
struct ResourceImage {
  const uint8_t *base = nullptr;
  size_t size = 0;
  uint32_t entry_count = 0;

  // The entry at `index` (index < entry_count).
  PlatResourceEntry entry(uint32_t index) const;
  const uint8_t *entry_address(uint32_t index) const;
  // The entry an HRSRC names: its index, or false when the address is no
  // entry of this image.
  bool index_of(const void *address, uint32_t &index) const;
  // The entry's data, false when it lies outside the image.
  bool data(const PlatResourceEntry &entry, const uint8_t *&bytes, DWORD &size) const;
};

// The image held in a span of ELF notes read with that alignment; false when
// none is there or it is malformed.
bool image_in_notes(const uint8_t *notes, size_t size, size_t align, ResourceImage &out);

// The image of a loaded module (NULL or the image handle: the program).
// False with ERROR_RESOURCE_DATA_NOT_FOUND when it has none.
bool module_image(HMODULE module, ResourceImage &out, DWORD &error);

// A file's image, read without loading the file: the file stays mapped while
// this object lives.
class FileImage {
 public:
  FileImage() = default;
  ~FileImage();
  FileImage(const FileImage &) = delete;
  FileImage &operator=(const FileImage &) = delete;
  // False with the file functions' error, or ERROR_RESOURCE_DATA_NOT_FOUND
  // for a file without an image.
  bool open(const char16_t *platform_path, DWORD &error);
  const ResourceImage &image() const { return image_; }

 private:
  void *map_ = nullptr;
  size_t map_size_ = 0;
  ResourceImage image_;
};

// A type or name as the finder takes it: an id, or a text in upper case.
struct ResourceKey {
  bool is_text = false;
  uint16_t id = 0;
  std::u16string text;
};
// From a finder argument: an integer resource, "#123", or a text.
ResourceKey resource_key(const char16_t *argument);

// The entry index for type, name and language (the fallbacks of
// plat/resource.h); false with ERROR_RESOURCE_TYPE_NOT_FOUND,
// ERROR_RESOURCE_NAME_NOT_FOUND or ERROR_RESOURCE_LANG_NOT_FOUND.
bool find_entry(const ResourceImage &image, const ResourceKey &type, const ResourceKey &name, WORD language,
                uint32_t &index, DWORD &error);

}  // namespace plat
