// The text tests' view of a page: the text records (80 to 87) a device
// wrote, each named by its opcode with "+path" for a device-font character
// carrying an outline and "+ref" for a glyph bitmap that refers to a held
// glyph, and DrvTextOut called as the engine calls it.
#pragma once

#include <string>
#include <vector>

#include "gr64/ddi_entries.hpp"
#include "text_fixture.hpp"
#include "vector_fixture.hpp"

namespace melv::test {

inline std::vector<std::string> TextRecords(const VectorDevice &device, const std::vector<dump::Record> &records) {
  std::vector<std::string> out;
  for (const dump::Record &r : records) {
    if (r.opcode < 80 || r.opcode > 87) continue;
    const std::vector<uint8_t> bytes = device.bytes(r);
    std::string name = std::to_string(r.opcode);
    if (r.opcode == 81 && bytes[2] == 1) name += "+path";
    if ((r.opcode == 83 || r.opcode == 87) && (bytes[2] & 0x40) != 0) name += "+ref";
    out.push_back(name);
  }
  return out;
}

// The text records of the given opcode.
inline std::vector<const dump::Record *> RecordsOf(const std::vector<dump::Record> &records, int opcode) {
  std::vector<const dump::Record *> out;
  for (const dump::Record &r : records)
    if (r.opcode == opcode) out.push_back(&r);
  return out;
}

inline uint16_t U16At(const std::vector<uint8_t> &bytes, size_t at) {
  return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}
inline int32_t I32At(const std::vector<uint8_t> &bytes, size_t at) {
  return static_cast<int32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t{bytes[at + 3]} << 24);
}

// The UTF-16 face name of record 80 (from byte 24) or 86 (from 32).
inline std::u16string FontRecordName(const std::vector<uint8_t> &bytes) {
  std::u16string name;
  for (size_t at = bytes[0] == 86 ? 32 : 24; at + 1 < bytes.size() && U16At(bytes, at) != 0; at += 2)
    name += static_cast<char16_t>(U16At(bytes, at));
  return name;
}

// DrvTextOut in black on the device's surface.
inline BOOL DrawText(VectorDevice &device, const TestString &string, const TestFont &font, RECTL *extra = nullptr,
                     RECTL *opaqueRect = nullptr, BRUSHOBJ *opaque = nullptr) {
  BRUSHOBJ black{0, nullptr, 0};
  return DrvTextOut(device.surface(), string.get(), font.get(), nullptr, extra, opaqueRect, &black, opaque, nullptr,
                    0x0D0D);
}

}  // namespace melv::test
