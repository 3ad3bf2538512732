// Every fixture stream checks as its name says, and the fuzz target's seed
// corpus holds each of them byte for byte (MELVDUMP_WRITE_CORPUS=1 rewrites
// the corpus from the fixtures).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "collect.hpp"
#include "notation.hpp"

namespace melv::test {
namespace {

struct FixtureVerdict {
  const char *name;
  std::vector<dump::RawRange> raw;
  int exit;
};

const FixtureVerdict kFixtures[] = {
    {"one_page.melvhex", {}, 0},          {"split_odd.melvhex", {}, 0},
    {"block_past_end.melvhex", {}, dump::kExitTruncated},
    {"unknown_opcode.melvhex", {}, 1},
    {"glyph_overflow.melvhex", {}, 1},    {"devmode_after_reset.melvhex", {}, 1},
    {"raw_between_records.melvhex", {{88, 12}}, 0}, {"full_job.melvhex", {}, 0},
    {"pass_through.melvhex", {{64, 20}}, 0},
    {"pictures.melvhex", {}, 1},  // its last image claims far more than it holds
    {"font_boxes.melvhex", {}, 0},
};

TEST(MelvdumpFixtures, CheckAsNamed) {
  for (const FixtureVerdict &f : kFixtures) {
    SCOPED_TRACE(f.name);
    Collected got;
    EXPECT_EQ(exit_of(fixture(f.name), f.raw, got), f.exit) << got.messages();
  }
}

TEST(MelvdumpFixtures, FuzzCorpusHoldsEveryFixture) {
  const bool write = std::getenv("MELVDUMP_WRITE_CORPUS") != nullptr;
  std::size_t count = 0;
  for (const auto &entry : std::filesystem::directory_iterator(fixture_dir())) {
    const std::string name = entry.path().stem().string();
    SCOPED_TRACE(name);
    const std::vector<std::uint8_t> bytes = fixture(entry.path().filename().string().c_str());
    const std::filesystem::path seed = corpus_dir() / name;
    if (write) std::ofstream(seed, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::ifstream in(seed, std::ios::binary);
    const std::vector<std::uint8_t> stored{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(stored, bytes) << "fuzz/corpus/melvdump/" << name << " differs from its fixture";
    ++count;
  }
  EXPECT_EQ(count, std::size(kFixtures));
}

}  // namespace
}  // namespace melv::test
