// The host's font objects: one for each distinct font a caller names (the
// same file or bytes, face, transform and simulations), so that a driver
// sees one font object, with one iUniq, for every string in a font.
//
// Bytes are compared whole the first time they come from an address; after
// that, bytes of the same size from the same address are compared at 64
// places spread over them, as a document printer hands the same font's
// buffer to every call of its glyphs (a whole comparison of a large font
// would cost more than the rest of the call).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "plat/driver_host.h"

namespace plathost {

class HostFonts {
 public:
  HostFonts() = default;
  ~HostFonts();
  HostFonts(const HostFonts &) = delete;
  HostFonts &operator=(const HostFonts &) = delete;

  // The font object of the description, made on first use; null with
  // ERROR_INVALID_PARAMETER for a font that cannot be opened (remembered,
  // so a damaged font is refused at once the next time) or
  // ERROR_NOT_ENOUGH_MEMORY.
  FONTOBJ *get(const PLATHOSTFONT &font);
  // Deletes every font object once there are more than a page needs; only
  // between pages, when no kept call refers to one.
  void trim();
  size_t size() const { return fonts_.size(); }

 private:
  struct Entry {
    std::string file;
    std::vector<BYTE> bytes;
    ULONG face;
    XFORML xform;
    FLONG simulations;
    FONTOBJ *object;  // null: the font could not be opened
    const BYTE *seen_at;  // where the caller's bytes were last found equal whole
  };
  static bool same(Entry &entry, const PLATHOSTFONT &font);
  void clear();

  std::unordered_multimap<uint64_t, std::unique_ptr<Entry>> fonts_;
};

}  // namespace plathost
