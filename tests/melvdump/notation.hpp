// Hand-written bytes for the melvdump tests: hex pairs ("F3", "000000"),
// little-endian numbers ("u16:600", "u32:4760", "i32:-5"), quoted text with
// \r \n \t \" \\ \xNN escapes, "zero:N", "fill:N:XX", and # comments.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace melv::test {

std::vector<std::uint8_t> bytes_of(std::string_view notation);

// A fixture file of tests/melvdump/fixtures/ in that notation, as bytes.
std::vector<std::uint8_t> fixture(const char *name);

// The source tree's fixture folder and the fuzz target's seed corpus.
std::filesystem::path fixture_dir();
std::filesystem::path corpus_dir();

}  // namespace melv::test
