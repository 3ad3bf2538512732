// The bytes of the image (and so of the cache file) every description of the
// project builds stay what they were: each image's size and FNV-1a hash are
// kept in fixtures/image_hashes.txt. A change of the image layout is a change
// of the stored cache files that three libraries read, so it must be made on
// purpose, with that file.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include "core/description/image_builder.hpp"
#include "core/model_database.hpp"
#include "melv/fnv1a.hpp"

namespace {

std::string host_file(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// "size hash" of the image a description text builds.
std::string image_line(const std::string &text) {
  CompiledDescription *image = RulBuildImage(RulParseDescriptionBytes(text.data(), text.size(), nullptr));
  if (!image) return "no image";
  const std::string bytes(reinterpret_cast<const char *>(image), image->imageSize);
  CfgFree(image);
  char line[48];
  std::snprintf(line, sizeof line, "%zu %016llx", bytes.size(), static_cast<unsigned long long>(melv::fnv1a(bytes)));
  return line;
}

// name -> "size hash", as kept.
std::map<std::string, std::string> kept_lines() {
  std::map<std::string, std::string> kept;
  std::istringstream in(host_file(std::filesystem::path(MELV_DESCRIPTION_FIXTURES) / "image_hashes.txt"));
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    const size_t space = line.find(' ');
    kept[line.substr(0, space)] = line.substr(space + 1);
  }
  return kept;
}

TEST(ImageBytes, EveryDescriptionBuildsTheKeptBytes) {
  std::map<std::string, std::string> texts = {{"model", host_file(MELV_MODEL_DESCRIPTION)}};
  for (const auto &seed : std::filesystem::directory_iterator(MELV_DESCRIPTION_SEEDS))
    texts["seed/" + seed.path().filename().string()] = host_file(seed.path());
  for (const char *fixture : {"rules.mdd", "declarations.mdd", "mismatched.mdd"})
    texts[std::string("fixture/") + fixture] = host_file(std::filesystem::path(MELV_DESCRIPTION_FIXTURES) / fixture);
  const std::map<std::string, std::string> kept = kept_lines();
  for (const auto &[name, text] : texts) {
    const auto it = kept.find(name);
    if (it == kept.end()) {
      ADD_FAILURE() << "image_hashes.txt has no line for\n" << name << " " << image_line(text);
      continue;
    }
    EXPECT_EQ(image_line(text), it->second) << name;
  }
  EXPECT_EQ(kept.size(), texts.size()) << "image_hashes.txt names a description that is gone";
}

}  // namespace
