// A page's bytes followed in the job's file as it grows: blocks of every
// size, headers that fall across the reader's chunks, a file written in
// parts.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "page_bytes.hpp"

namespace {

constexpr std::uint8_t kJobStart = 0xF0, kPageStart = 0xF4, kRecords = 0xF5, kPageEnd = 0xF1, kJobEnd = 0xF7;

void PutBlock(std::string &file, std::uint8_t code, std::uint32_t length) {
  file += static_cast<char>(code);
  file.append(3, '\0');
  for (int shift = 0; shift < 32; shift += 8) file += static_cast<char>((length >> shift) & 0xFF);
  file.append(length, 'x');
}

// A job of `pages` pages, each a page-start block, `records` records blocks
// of `length` bytes and a page-end block; each page's bytes.
std::string Job(int pages, int records, std::uint32_t length, std::vector<std::uint64_t> &bytes) {
  std::string file;
  PutBlock(file, kJobStart, 40);
  for (int page = 0; page < pages; ++page) {
    const std::size_t start = file.size();
    PutBlock(file, kPageStart, 12);
    for (int r = 0; r < records; ++r) PutBlock(file, kRecords, length + static_cast<std::uint32_t>(r % 7));
    PutBlock(file, kPageEnd, 4);
    bytes.push_back(file.size() - start);
  }
  PutBlock(file, kJobEnd, 0);
  return file;
}

class PageBytesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("page-bytes-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  // The spooler's working file of job 7.
  std::string working() const { return (folder_ / "~|00007.spooling").string(); }
  void write(const std::string &bytes) const { std::ofstream(working(), std::ios::binary) << bytes; }
  std::filesystem::path folder_;
};

TEST_F(PageBytesTest, EachPageIsFollowedWhateverTheSizeOfItsBlocks) {
  struct Case {
    const char *what;
    int pages, records;
    std::uint32_t length;
  };
  const Case cases[] = {
      {"blocks of a few bytes, headers across many reads", 3, 40'000, 3},
      {"blocks as a vector job's text makes them", 4, 200, 9'900},
      {"blocks near a read's size, a header at its end", 2, 30, 262'140},
      {"blocks larger than a read", 2, 3, 700'000},
      {"an empty page", 1, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint64_t> bytes;
    write(Job(c.pages, c.records, c.length, bytes));
    melv::print::PageBytes in_file(folder_.string(), 7);
    in_file.read();
    for (int page = 1; page <= c.pages; ++page) EXPECT_EQ(in_file.page(page), bytes[page - 1]) << "page " << page;
    EXPECT_EQ(in_file.page(c.pages + 1), std::nullopt);
  }
}

TEST_F(PageBytesTest, AFileReadAsItGrowsGivesEachPageOnceItsEndIsIn) {
  std::vector<std::uint64_t> bytes;
  const std::string job = Job(3, 500, 2'000, bytes);
  melv::print::PageBytes in_file(folder_.string(), 7);
  // Cut anywhere: within a header, a body, between blocks.
  for (std::size_t cut = 1; cut < job.size(); cut += job.size() / 37 + 3) {
    write(job.substr(0, cut));
    in_file.read();
    std::uint64_t ended = 40 + 8;  // the job-start block
    for (int page = 1; page <= 3; ++page) {
      ended += bytes[page - 1];
      EXPECT_EQ(in_file.page(page), ended <= cut ? std::optional<std::uint64_t>(bytes[page - 1]) : std::nullopt)
          << "cut at " << cut << ", page " << page;
    }
  }
  write(job);
  in_file.read();
  EXPECT_EQ(in_file.page(3), bytes[2]);
}

}  // namespace
