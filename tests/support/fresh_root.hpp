// Each test gets its own empty platform state root; these helpers reach it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace melv::test {

// The state root of the running test.
std::filesystem::path root();

// Writes platform.ini into the test's root (replacing it) and makes the layer
// read it again at its next call.
void write_platform_ini(std::string_view text);

// Writes a file relative to the root, creating its folders.
void write_file(const std::filesystem::path &relative, std::string_view bytes);

// The host file a platform path maps to (empty when the layer refuses it).
std::filesystem::path host_path(std::u16string_view platform_path);

// A host file's bytes (empty when it cannot be read).
std::string read_file(const std::filesystem::path &path);

// UTF-16 helpers for assertions.
std::u16string wide(std::string_view utf8);
std::string narrow(std::u16string_view utf16);

}  // namespace melv::test
