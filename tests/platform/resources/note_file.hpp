// A minimal ELF object holding one resource image in its only note, as the
// layer's file reader expects it; for tests and the fuzz target that hand
// the reader images no compiler would write.
#pragma once

#include <elf.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "plat/resource_image.h"

namespace melv::test {

inline std::vector<uint8_t> note_file(const uint8_t *image, size_t size) {
  static constexpr char kName[] = PLAT_RESOURCE_NOTE_NAME;
  Elf64_Ehdr eh{};
  std::memcpy(eh.e_ident, ELFMAG, SELFMAG);
  eh.e_ident[EI_CLASS] = ELFCLASS64;
  eh.e_ident[EI_DATA] = ELFDATA2LSB;
  eh.e_type = ET_DYN;
  eh.e_phoff = sizeof eh;
  eh.e_phentsize = sizeof(Elf64_Phdr);
  eh.e_phnum = 1;
  Elf64_Phdr ph{};
  ph.p_type = PT_NOTE;
  ph.p_offset = sizeof eh + sizeof ph;
  ph.p_filesz = 24 + size;
  ph.p_align = 8;
  const uint32_t note[3] = {sizeof kName, static_cast<uint32_t>(size), PLAT_RESOURCE_NOTE_TYPE};
  // Header, program header, note header, name padded to 12, the image.
  std::vector<uint8_t> file(ph.p_offset + ph.p_filesz, 0);
  std::memcpy(file.data(), &eh, sizeof eh);
  std::memcpy(file.data() + sizeof eh, &ph, sizeof ph);
  std::memcpy(file.data() + ph.p_offset, note, sizeof note);
  std::memcpy(file.data() + ph.p_offset + 12, kName, sizeof kName);
  if (size > 0) std::memcpy(file.data() + ph.p_offset + 24, image, size);
  return file;
}

}  // namespace melv::test
