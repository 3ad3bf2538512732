// The helpers the layer and the tools share: the number syntax of every
// text input and the FNV-1a hash behind lock-file and store-file names.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "melv/fnv1a.hpp"
#include "melv/parse_number.hpp"

namespace {

TEST(ParseNumber, WholeTextsInRange) {
  struct Case {
    const char *text;
    std::optional<std::int32_t> as_int32;
    std::optional<std::uint16_t> as_uint16;
  };
  const Case cases[] = {
      {"0", 0, 0},
      {"010", 10, 10},  // no octal
      {"0x1F", 31, 31},
      {"0XfF", 255, 255},
      {"65535", 65535, 65535},
      {"65536", 65536, std::nullopt},
      {"-1", -1, std::nullopt},
      {"-0", 0, std::nullopt},
      {"-2147483648", INT32_MIN, std::nullopt},
      {"-2147483649", std::nullopt, std::nullopt},
      {"2147483647", 2147483647, std::nullopt},
      {"2147483648", std::nullopt, std::nullopt},
      {"-0x80000000", INT32_MIN, std::nullopt},
      {"", std::nullopt, std::nullopt},
      {"-", std::nullopt, std::nullopt},
      {"0x", std::nullopt, std::nullopt},
      {"+1", std::nullopt, std::nullopt},
      {" 1", std::nullopt, std::nullopt},
      {"1 ", std::nullopt, std::nullopt},
      {"12a", std::nullopt, std::nullopt},
      {"0x1g", std::nullopt, std::nullopt},
      {"99999999999999999999999", std::nullopt, std::nullopt},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(melv::parse_number<std::int32_t>(c.text), c.as_int32);
    EXPECT_EQ(melv::parse_number<std::uint16_t>(c.text), c.as_uint16);
  }
  // A range narrower than the type.
  EXPECT_EQ(melv::parse_number<int>("0", 1), std::nullopt);
  EXPECT_EQ(melv::parse_number<int>("1", 1, 3), 1);
  EXPECT_EQ(melv::parse_number<int>("4", 1, 3), std::nullopt);
  EXPECT_EQ(melv::parse_number<long long>("-1440", -1440, 1440), -1440);
  EXPECT_EQ(melv::parse_number<std::uint64_t>("0xFFFFFFFFFFFFFFFF"), UINT64_MAX);
  EXPECT_EQ(melv::parse_number<std::uint64_t>("0x10000000000000000"), std::nullopt);
}

TEST(Fnv1a, PublishedValuesAndUnitOrder) {
  // Reference values of 64-bit FNV-1a.
  EXPECT_EQ(melv::fnv1a(""), 0xcbf29ce484222325ull);
  EXPECT_EQ(melv::fnv1a("a"), 0xaf63dc4c8601ec8cull);
  EXPECT_EQ(melv::fnv1a("foobar"), 0x85944171f73967e8ull);
  // Continuing a hash is hashing the joined bytes.
  EXPECT_EQ(melv::fnv1a("bar", melv::fnv1a("foo")), melv::fnv1a("foobar"));
  // UTF-16 units hash as their bytes in memory, low byte first.
  EXPECT_EQ(melv::fnv1a_units(u"A\u0142"), melv::fnv1a(std::string_view("A\0\x42\x01", 4)));
}

}  // namespace
