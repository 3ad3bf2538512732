// A compiled-description cache file and its data file from outside, as a
// load finds them: a valid cache of the model's description with bytes of
// the input laid over its header (or over its sections), or beside a data
// file the input changed. A load accepts exactly the pair it was made of,
// the cache tied to the very bytes of its description; any other header,
// section or description is refused, never trusted.
//
// The input: a byte for what it changes (bit 0: the description instead of
// the cache; bit 1: a section instead of the header), two for where, then
// the bytes laid there.
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/description/compiler.hpp"
#include "core/description/description_cache.hpp"
#include "core/description/image_builder.hpp"
#include "core/model_database.hpp"
#include "plat/files.h"
#include "plat/testing.h"

namespace {

constexpr const char16_t *kData = u"C:\\fuzz\\kestro.mdd";
constexpr const char16_t *kCache = u"C:\\fuzz\\kestro.BCS";

struct Pair {
  std::string description;
  std::string cache;
};

// The model's description and the cache file its compile writes, made once
// in a fresh state root.
const Pair &valid() {
  static const Pair pair = [] {
    Pair p;
    std::string root = (std::filesystem::temp_directory_path() / "melvfuzz.XXXXXX").string();
    if (::mkdtemp(root.data()) == nullptr) abort();
    PlatTestSetRoot(root.c_str());
    CreateDirectoryW(u"C:\\fuzz", nullptr);
    std::ifstream in(MELV_MODEL_DESCRIPTION, std::ios::binary);
    p.description.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    DescriptionCompiler *state = RulParseDescriptionBytes(p.description.data(), p.description.size(), nullptr);
    if (!state) abort();
    const uint64_t source = state->sourceHash;
    CompiledDescription *image = RulBuildImage(state);
    if (!image) abort();
    p.cache.resize(image->imageSize);
    if (!RulStoreCacheImage(image, p.cache.data(), source)) abort();
    CfgFree(image);
    return p;
  }();
  return pair;
}

bool put(const char16_t *path, const std::string &bytes) {
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool whole = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                     written == bytes.size();
  CloseHandle(file);
  return whole;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const Pair &pair = valid();
  if (size < 3) return 0;
  Pair given = pair;
  std::string &target = data[0] & 1 ? given.description : given.cache;
  const size_t span = data[0] & 1 ? target.size() : data[0] & 2 ? target.size() - kImageHeaderSize : kImageHeaderSize;
  const size_t from = data[0] & 1 || !(data[0] & 2) ? 0 : kImageHeaderSize;
  const size_t at = from + (static_cast<size_t>(data[1]) | static_cast<size_t>(data[2]) << 8) * 97 % span;
  const size_t length = std::min(size - 3, target.size() - at);
  std::memcpy(target.data() + at, data + 3, length);
  // The description first: a cache written after it is current.
  if (!put(kData, given.description) || !put(kCache, given.cache)) return 0;
  bool rejected = false;
  CompiledDescription *image = RulLoadCacheFile(kData, &rejected);
  const bool same = given.description == pair.description && given.cache == pair.cache;
  if ((image != nullptr) != same) __builtin_trap();
  CfgFree(image);
  return 0;
}
