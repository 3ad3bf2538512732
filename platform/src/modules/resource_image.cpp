// Locating resource images in ELF notes, and the lookup inside one.
#include "resource_image.hpp"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string_view>

#include "files/host_files.hpp"
#include "modules.hpp"
#include "files/paths.hpp"
#include "plat/errors.h"
#include "plat/locale.h"
#include "text/unicode.hpp"

namespace plat {

namespace {

// memcpy reads the value unaligned, in host byte order.
uint32_t read_u32(const uint8_t *p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Rounds n up to a multiple of a, which must be nonzero: align_up(13, 4) is 16 and align_up(16, 4)
// is 16.
size_t align_up(size_t n, size_t a) { return (n + a - 1) / a * a; }

// Checks the header and that the entry table fits.
bool check_image(const uint8_t *base, size_t size, ResourceImage &out) {
  // The header is copied out, so `base` need not be aligned.
  PlatResourceImageHeader header;
  if (size < sizeof header) return false;
  std::memcpy(&header, base, sizeof header);
  if (header.magic != PLAT_RESOURCE_MAGIC || header.version != PLAT_RESOURCE_VERSION) return false;
  // From here on, every offset is checked against image_size, which must fit both the span and
  // PLAT_RESOURCE_MAX_IMAGE.
  if (header.image_size > size || header.image_size > PLAT_RESOURCE_MAX_IMAGE) return false;
  // The product is computed in 64 bits so that an entry_count as large as 0xFFFFFFFF cannot wrap
  // past the check.
  const uint64_t table_end = sizeof header + uint64_t{header.entry_count} * sizeof(PlatResourceEntry);
  if (table_end > header.image_size) return false;
  out.base = base;
  out.size = header.image_size;
  out.entry_count = header.entry_count;
  return true;
}

// A text of the image in upper case, false when it runs past the end.
bool image_text(const ResourceImage &image, uint32_t offset, std::u16string &out) {
  out.clear();
  // Reads 2-byte units up to a NUL, upper-casing each so the result compares with the already
  // folded key text. An offset at or past the end reads nothing and yields false.
  for (size_t at = offset; at + 2 <= image.size; at += 2) {
    char16_t c;
    std::memcpy(&c, image.base + at, sizeof c);
    if (c == 0) return true;
    out.push_back(fold_upper(c));
  }
  return false;
}

bool key_matches(const ResourceImage &image, uint32_t stored, const ResourceKey &key) {
  // When the text bit is set, the remaining bits are the offset of a text in the image; otherwise
  // the whole value is an id.
  const bool stored_text = (stored & PLAT_RESOURCE_TEXT_BIT) != 0;
  if (stored_text != key.is_text) return false;
  // key.id is 16 bits wide, so a stored id above 0xFFFF never matches.
  if (!stored_text) return stored == key.id;
  std::u16string text;
  return image_text(image, stored & ~PLAT_RESOURCE_TEXT_BIT, text) && text == key.text;
}

struct ModuleSearch {
  uintptr_t header = 0;  // the ELF header address wanted; 0: the program
  bool found = false;
  ResourceImage image;
};

// Returning 1 stops dl_iterate_phdr; returning 0 moves on to the next object.
int visit_object(struct dl_phdr_info *info, size_t, void *data) {
  auto *search = static_cast<ModuleSearch *>(data);
  if (search->header != 0) {
    uintptr_t header = 0;
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
      const ElfW(Phdr) &ph = info->dlpi_phdr[i];
      // An object's ELF header is where its PT_LOAD segment with file offset 0 is loaded.
      if (ph.p_type == PT_LOAD && ph.p_offset == 0) {
        header = info->dlpi_addr + ph.p_vaddr;
        break;
      }
    }
    if (header != search->header) return 0;
  }
  // The program is the first object visited; its search ends here too.
  search->found = true;
  // The first note segment holding an image wins. A matched object without an image still ends the
  // walk, with found set and no image.
  for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr) &ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_NOTE) continue;
    const auto *notes = reinterpret_cast<const uint8_t *>(info->dlpi_addr + ph.p_vaddr);
    if (image_in_notes(notes, ph.p_memsz, ph.p_align, search->image)) break;
  }
  return 1;
}

}  // namespace

PlatResourceEntry ResourceImage::entry(uint32_t index) const {
  PlatResourceEntry e;
  std::memcpy(&e, entry_address(index), sizeof e);
  return e;
}

const uint8_t *ResourceImage::entry_address(uint32_t index) const {
  // Index entry_count yields the address one past the table, which index_of uses as its upper
  // bound.
  return base + sizeof(PlatResourceImageHeader) + size_t{index} * sizeof(PlatResourceEntry);
}

bool ResourceImage::index_of(const void *address, uint32_t &index) const {
  if (base == nullptr || entry_count == 0) return false;
  const auto *p = static_cast<const uint8_t *>(address);
  const uint8_t *first = entry_address(0);
  // The address must lie inside the table and on an entry boundary; for example, an address 4
  // bytes into an entry is refused.
  if (p < first || p >= entry_address(entry_count)) return false;
  const size_t delta = static_cast<size_t>(p - first);
  if (delta % sizeof(PlatResourceEntry) != 0) return false;
  index = static_cast<uint32_t>(delta / sizeof(PlatResourceEntry));
  return true;
}

bool ResourceImage::data(const PlatResourceEntry &e, const uint8_t *&bytes, DWORD &length) const {
  // The sum is computed in 64 bits so that offset plus size cannot wrap.
  if (uint64_t{e.data_offset} + e.data_size > size) return false;
  bytes = base + e.data_offset;
  length = e.data_size;
  return true;
}

bool image_in_notes(const uint8_t *notes, size_t size, size_t align, ResourceImage &out) {
  // Only an alignment of 8 is kept; any other value, including 0, is read as 4.
  align = align == 8 ? 8 : 4;
  static constexpr char kName[] = PLAT_RESOURCE_NOTE_NAME;
  size_t at = 0;
  // Each note begins with 12 bytes: name size, descriptor size and type.
  while (at + 12 <= size) {
    const uint32_t name_size = read_u32(notes + at);
    const uint32_t desc_size = read_u32(notes + at + 4);
    const uint32_t type = read_u32(notes + at + 8);
    const size_t desc_at = align_up(at + 12 + name_size, align);
    // Comparing desc_size with size - desc_at avoids the overflow of desc_at + desc_size.
    if (desc_at > size || desc_size > size - desc_at) return false;
    // sizeof kName counts the NUL, so the stored name must match through its terminator.
    if (type == PLAT_RESOURCE_NOTE_TYPE && name_size == sizeof kName &&
        std::memcmp(notes + at + 12, kName, sizeof kName) == 0)
      return check_image(notes + desc_at, desc_size, out);
    at = align_up(desc_at + desc_size, align);
  }
  return false;
}

bool module_image(HMODULE module, ResourceImage &out, DWORD &error) {
  error = ERROR_RESOURCE_DATA_NOT_FOUND;
  out = ResourceImage{};
  // System modules have no ELF image.
  if (system_module_of(module) != nullptr) return false;
  ModuleSearch search;
  // A null or image handle leaves header at 0, which matches the first object visited, the
  // program.
  if (module != nullptr && module != image_module()) search.header = reinterpret_cast<uintptr_t>(module);
  dl_iterate_phdr(visit_object, &search);
  if (!search.found || search.image.base == nullptr) return false;
  out = search.image;
  return true;
}

FileImage::~FileImage() {
  if (map_ != nullptr) ::munmap(map_, map_size_);
}

bool FileImage::open(const char16_t *platform_path, DWORD &error) {
  PlatformPath path;
  HostPath host;
  if (!map_path(platform_path, path, host, error)) return false;
  if (!host.exists) {
    error = host.missing_error();
    return false;
  }
  // Non-blocking: a FIFO in a module's place must not hold the caller.
  const int fd = ::open(host.host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    error = error_from_errno(errno, ERROR_FILE_NOT_FOUND);
    return false;
  }
  struct stat st {};
  // A directory fails with ERROR_ACCESS_DENIED and any other non-regular file with
  // ERROR_RESOURCE_DATA_NOT_FOUND. If fstat itself fails, the zeroed `st` is not a directory.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    error = S_ISDIR(st.st_mode) ? ERROR_ACCESS_DENIED : ERROR_RESOURCE_DATA_NOT_FOUND;
    return false;
  }
  error = ERROR_RESOURCE_DATA_NOT_FOUND;
  const auto size = static_cast<size_t>(st.st_size);
  // A file smaller than a 64-bit ELF header cannot hold an image.
  if (size < sizeof(Elf64_Ehdr)) {
    ::close(fd);
    return false;
  }
  void *map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  if (map == MAP_FAILED) return false;
  // The mapping is kept from here, so the destructor unmaps it on every later false return.
  map_ = map;
  map_size_ = size;
  const auto *bytes = static_cast<const uint8_t *>(map);
  Elf64_Ehdr eh;
  std::memcpy(&eh, bytes, sizeof eh);
  // Only 64-bit little-endian ELF files whose program headers have the standard size are read.
  if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64 ||
      eh.e_ident[EI_DATA] != ELFDATA2LSB || eh.e_phentsize != sizeof(Elf64_Phdr))
    return false;
  if (eh.e_phoff > size || uint64_t{eh.e_phnum} * sizeof(Elf64_Phdr) > size - eh.e_phoff) return false;
  for (unsigned i = 0; i < eh.e_phnum; ++i) {
    Elf64_Phdr ph;
    std::memcpy(&ph, bytes + eh.e_phoff + i * sizeof ph, sizeof ph);
    // The file is not loaded, so notes are read at their file offsets and sizes rather than their
    // addresses.
    if (ph.p_type != PT_NOTE || ph.p_offset > size || ph.p_filesz > size - ph.p_offset) continue;
    if (image_in_notes(bytes + ph.p_offset, ph.p_filesz, ph.p_align, image_)) return true;
  }
  return false;
}

ResourceKey resource_key(const char16_t *argument) {
  ResourceKey key;
  const auto raw = reinterpret_cast<uintptr_t>(argument);
  // Values below 0x10000 are integer resources rather than pointers.
  if ((raw >> 16) == 0) {
    key.id = static_cast<uint16_t>(raw);
    return key;
  }
  const std::u16string_view text = wide_view(argument);
  // A "#" followed by 1 to 5 digits is an id: "#123" gives 123. "#70000" (above 0xFFFF) and "#12a"
  // become texts.
  if (text.size() >= 2 && text.size() <= 6 && text[0] == u'#') {
    uint32_t n = 0;
    bool digits = true;
    for (char16_t c : text.substr(1)) {
      if (c < u'0' || c > u'9') digits = false;
      else n = n * 10 + (c - u'0');
    }
    if (digits && n <= 0xFFFF) {
      key.id = static_cast<uint16_t>(n);
      return key;
    }
  }
  key.is_text = true;
  key.text = fold_upper(text);
  return key;
}

bool find_entry(const ResourceImage &image, const ResourceKey &type, const ResourceKey &name, WORD language,
                uint32_t &index, DWORD &error) {
  bool type_seen = false;
  bool name_seen = false;
  bool first_seen = false;
  uint32_t first = 0;
  uint32_t user = 0, neutral = 0;
  bool have_user = false, have_neutral = false;
  // Only a neutral primary language enables the fallbacks; any other language needs an exact
  // match, and the first one in table order is taken.
  const bool fallback = PRIMARYLANGID(language) == LANG_NEUTRAL;
  const WORD user_language = fallback ? GetUserDefaultLangID() : 0;
  for (uint32_t i = 0; i < image.entry_count; ++i) {
    const PlatResourceEntry e = image.entry(i);
    if (!key_matches(image, e.type, type)) continue;
    type_seen = true;
    if (!key_matches(image, e.name, name)) continue;
    name_seen = true;
    if (!fallback) {
      if (e.language == language) {
        index = i;
        return true;
      }
      continue;
    }
    if (!first_seen) {
      first_seen = true;
      first = i;
    }
    if (!have_user && e.language == user_language) {
      have_user = true;
      user = i;
    }
    if (!have_neutral && e.language == 0) {
      have_neutral = true;
      neutral = i;
    }
  }
  if (fallback && first_seen) {
    // The order of preference is the user's default language, then language 0, then the first
    // matching entry in table order.
    index = have_user ? user : have_neutral ? neutral : first;
    return true;
  }
  // The error tells how far matching got: no such type, no such name for it, or no entry in that
  // language.
  error = !type_seen ? ERROR_RESOURCE_TYPE_NOT_FOUND
          : !name_seen ? ERROR_RESOURCE_NAME_NOT_FOUND
                       : ERROR_RESOURCE_LANG_NOT_FOUND;
  return false;
}

}  // namespace plat
