// Cursor helpers and the decoding of one record on its own.
#include "record_cursor.hpp"

#include <algorithm>
#include <cstdio>

#include "opcodes.hpp"

namespace melv::dump {

// Prints at least two upper-case hex digits after "0x", so 10 gives "0x0A" and 0x1234 gives
// "0x1234"; the 16-byte buffer holds the widest 32-bit value (eight digits, the prefix and the
// terminator).
std::string hex(std::uint32_t n) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%02X", n);
  return text;
}

// Linear search that returns the first field with that name, or nullptr when none matches; a later
// field with the same name is never returned.
const Field *Record::field(const std::string &wanted) const {
  for (const Field &f : fields)
    if (f.name == wanted) return &f;
  return nullptr;
}

// Side i is the i32 at at + 4 * i, so a rectangle at 8 reads bytes 8 to 23 as left, top, right and
// bottom.
void RecordCursor::rect_fields(const RectNames &names, std::size_t at) {
  for (std::size_t i = 0; i < 4; ++i) field(names.sides[i], i32(at + 4 * i));
}

void RecordCursor::reserved_fault(std::size_t at) {
  fault("reserved byte " + num(at) + " is " + hex(bytes_[at]) + ", not 0");
}

// With a body, size() is the body's size, so the scan covers the whole body in reads of at most
// 4096 bytes; without one it scans bytes_. It stops after the first non-zero byte with a single
// fault, or when a read returns nothing.
void RecordCursor::padding_from(std::size_t at) {
  for (std::size_t i = at; i < size();) {
    const Bytes part = body_ != nullptr ? body_->read(i, std::min<std::size_t>(size() - i, 4096)) : bytes_.subspan(i);
    if (part.empty()) return;
    for (const std::uint8_t byte : part) {
      if (byte != 0) {
        fault("padding byte " + num(i) + " is " + hex(byte) + ", not 0");
        return;
      }
      ++i;
    }
  }
}

void RecordCursor::known_flags(const char *what, std::uint32_t flags, std::uint32_t known) {
  if ((flags & ~known) != 0) {
    fault(std::string(what) + " " + hex(flags) + " has undefined bits " + hex(flags & ~known));
  }
}

// Reserved bytes 1 and 3 are checked before the flag bits, so their faults come before any
// undefined-bit fault.
std::uint8_t RecordCursor::flags_in_byte2(const char *what, std::uint32_t known, const FlagName *names) {
  const std::uint8_t flags = u8(2);
  reserved(1, 1);
  reserved(3, 1);
  field("flags", flags, FieldFormat::hex, names);
  known_flags(what, flags, known);
  return flags;
}

// Decodes one record on its own; every problem it reports carries the same fixed position values,
// with the message as the only difference.
Record decode_record(Bytes record, std::vector<Problem> &problems) {
  Record out;
  auto report = [&](const std::string &message) {
    problems.push_back(Problem{Severity::fault, 0, std::nullopt, 0, 1, message});
  };
  if (record.empty()) {
    report("empty record");
    return out;
  }
  // Opcode and index are set before the lookup, so even an unknown opcode leaves them in the
  // returned record.
  out.opcode = record[0];
  out.index = 1;
  const OpcodeInfo *info = find_opcode(record[0]);
  if (!info) {
    report("unknown opcode " + std::to_string(record[0]));
    return out;
  }
  out.name = info->name;
  // record_length reads the length from the header bytes the opcode's rule needs, so shorter input
  // must stop here.
  if (record.size() < length_header_bytes(info->rule)) {
    report("record of " + std::to_string(record.size()) + " bytes is too short to hold its length");
    return out;
  }
  const std::uint64_t length = record_length(*info, record);
  if (auto why = unusable_length(*info, length)) {
    report(*why);
    return out;
  }
  // A mismatch is only reported; the cursor then gets the shorter of the two, e.g. a layout of 40
  // on 44 bytes decodes the first 40, and a layout of 48 on 44 bytes decodes all 44.
  if (length != record.size())
    report("length " + std::to_string(length) + " from its layout, but the record has " +
           std::to_string(record.size()) + " bytes");
  out.length = static_cast<std::uint32_t>(length);
  RecordCursor cursor(record.first(length < record.size() ? length : record.size()), out);
  info->decode(cursor);
  // The decoder's faults are appended after any length mismatch, in the order the decoder found
  // them.
  for (const std::string &f : cursor.faults()) report(f);
  return out;
}

}  // namespace melv::dump
