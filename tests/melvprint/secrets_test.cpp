// The tool never shows a secret: with a description whose job start writes
// the job's password as a PASSWORD line, the printer gets the password, and
// neither the progress, the summary nor the pictures hold it.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/item_ids.hpp"
#include "fresh_root.hpp"
#include "print_support.hpp"

namespace melv::test {
namespace {

namespace fs = std::filesystem;

bool Holds(const std::vector<uint8_t> &bytes, const std::string &text) {
  return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

TEST(MelvprintSecrets, ThePasswordReachesThePrinterOnly) {
  const std::string secret = "Zq7Secr";
  print::PrintRequest request;
  std::ostringstream ignored;
  const fs::path output = root() / "secret.melv";
  ASSERT_FALSE(print::ParseRequest({"--dpi", "600", "--pages", "2", "--out", output.string(), MELV_SAMPLE_PDF},
                                   request, ignored, ignored));
  request.description = MELV_PASSWORD_DESCRIPTION;
  request.texts.push_back({item::kdmJOBPassword, secret});
  const PrintRun run = PrintRequestRun(request);
  ASSERT_EQ(run.exit, 0) << run.err;
  const std::vector<uint8_t> stream = ReadBytes(output);
  EXPECT_TRUE(Holds(stream, "@PJL SET PASSWORD = \"" + secret + "\""))
      << "the printer receives it; the job starts " << std::string(stream.begin(), stream.begin() + 400);
  EXPECT_EQ(run.out.find(secret), std::string::npos) << run.out;
  EXPECT_EQ(run.err.find(secret), std::string::npos) << run.err;
  int pictures = 0;
  for (const auto &entry : fs::directory_iterator(output.string() + ".pages")) {
    ++pictures;
    EXPECT_FALSE(Holds(ReadBytes(entry.path()), secret)) << entry.path();
  }
  EXPECT_EQ(pictures, 1);
}

}  // namespace
}  // namespace melv::test
