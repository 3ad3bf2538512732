// Printer-data values from the command line, and how stored values show.
#include <gtest/gtest.h>

#include "values.hpp"

namespace {

using melv::spool::DataValue;

// Builds the bytes a stored string holds: each UTF-16 unit's two bytes as they lie in memory, then
// two zero bytes for the terminator, so the empty string gives two zero bytes.
std::string utf16le(std::u16string_view text) {
  std::string out(reinterpret_cast<const char *>(text.data()), text.size() * 2);
  return out + std::string(2, '\0');
}

TEST(Values, ArgumentsAsTypedValues) {
  struct Case {
    const char *argument;
    uint32_t type;
    std::string bytes;
  };
  // A dword is four bytes, least significant first: 2048 is 0x800, giving 00 08 00 00. The sz
  // prefix keeps a following dword: as plain text, and an argument with no known prefix, colon or
  // not, is stored whole as type 1.
  const Case cases[] = {
      {"dword:2048", 4, std::string("\x00\x08\x00\x00", 4)},
      {"dword:0xFFFFFFFF", 4, std::string("\xff\xff\xff\xff", 4)},
      {"binary:0a0B00", 3, std::string("\x0a\x0b\x00", 3)},
      {"binary:", 3, std::string()},
      {"sz:dword:1", 1, utf16le(u"dword:1")},
      {"C:\\_melv", 1, utf16le(u"C:\\_melv")},
      {"", 1, utf16le(u"")},
      {"caf\xc3\xa9", 1, utf16le(u"caf\u00e9")},
  };
  for (const Case &c : cases) {
    DataValue value;
    std::string error;
    ASSERT_TRUE(melv::spool::parse_value(c.argument, value, error)) << c.argument;
    EXPECT_EQ(value.type, c.type) << c.argument;
    EXPECT_EQ(value.bytes, c.bytes) << c.argument;
  }
  // 4294967296 is 2^32, one past the largest dword; each refusal's error must name the argument it
  // refused.
  for (const char *bad : {"dword:", "dword:4294967296", "dword:12ab", "dword:-1", "binary:abc", "binary:zz"}) {
    DataValue value;
    std::string error;
    EXPECT_FALSE(melv::spool::parse_value(bad, value, error)) << bad;
    EXPECT_NE(error.find(bad), std::string::npos) << error;
  }
}

TEST(Values, StoredValuesShowByType) {
  const std::u16string multi(u"a\0b\"\0\0", 6);
  struct Case {
    uint32_t type;
    std::string bytes;
    const char *shown;
  };
  // Bytes that do not fit their type, such as a two-byte dword or a one-byte string, show as type
  // N binary with their hex; the multi_sz case holds 6 units, 12 bytes.
  const Case cases[] = {
      {1, utf16le(u"x \"y\"\n"), "sz \"x \\\"y\\\"\\x0a\""},
      {2, utf16le(u"%windir%"), "expand_sz \"%windir%\""},
      {4, std::string("\x05\x00\x00\x00", 4), "dword 5 (0x00000005)"},
      {4, std::string("\x05\x00", 2), "type 4 binary 0500"},
      {3, std::string("\x00\xff", 2), "binary 00ff"},
      {7, std::string(reinterpret_cast<const char *>(multi.data()), 12), "multi_sz \"a\" \"b\\\"\""},
      {11, std::string(8, '\x01'), "type 11 binary 0101010101010101"},
      {1, std::string("\x41", 1), "type 1 binary 41"},
  };
  for (const Case &c : cases) EXPECT_EQ(melv::spool::format_value(c.type, c.bytes), c.shown);
}

}  // namespace
