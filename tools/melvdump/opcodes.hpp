// The 24 display-list opcodes: name, how a record's length follows from its
// own layout, its smallest well-formed length and its decoder.
#pragma once

#include <cstdint>
#include <optional>

#include "record_cursor.hpp"

namespace melv::dump {

enum class LengthRule : std::uint8_t {
  fixed,      // a fixed size (49-55, 96, 97)
  byte1,      // byte 1 (48)
  pattern,    // 6 + the u16 at 4, padded to 4 (64)
  u16_at_14,  // the u16 at 14 (80, 86)
  u32_at_4,   // the u32 at 4 (all others)
};

struct OpcodeInfo {
  std::uint8_t opcode;
  const char *name;
  LengthRule rule;
  std::uint32_t min_length;  // the fixed size for LengthRule::fixed
  void (*decode)(RecordCursor &);
};

// The row of `opcode`, or null for an unknown opcode.
const OpcodeInfo *find_opcode(std::uint8_t opcode);

// Bytes of a record's start needed before its length is known.
std::size_t length_header_bytes(LengthRule rule);

// The record's length from its layout; `head` holds at least
// length_header_bytes(rule) bytes.
std::uint64_t record_length(const OpcodeInfo &info, Bytes head);

// Why a length from the layout cannot be used to find the next record, or
// nullopt when it can.
std::optional<std::string> unusable_length(const OpcodeInfo &info, std::uint64_t length);

}  // namespace melv::dump
