// A failed print never looks like a result: each failure ends with one
// message and its exit code, and leaves no output file, no rejected stream
// and no job file in the port folder.
#include <gtest/gtest.h>

#include <fstream>

#include "fresh_root.hpp"
#include "plat/fault_names.h"
#include "plat/testing.h"
#include "print_support.hpp"

namespace melv::test {
namespace {

namespace fs = std::filesystem;

void WriteHalfSample(const fs::path &file) {
  const std::vector<uint8_t> bytes = ReadBytes(MELV_SAMPLE_PDF);
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size() / 2));
}

TEST(MelvprintFailures, EachEndsWithOneMessageAndNoOutput) {
  write_file("a-file", "x");
  WriteHalfSample(root() / "half.pdf");
  const std::string out = (root() / "out.melv").string();
  struct Case {
    const char *name;
    std::vector<std::string> args;
    int exit;
    const char *message;  // a part of the one message
    const char *fault = nullptr;  // melvout's write fault at write 10
  };
  const Case cases[] = {
      {"a missing PDF", {"--out", out, (root() / "missing.pdf").string()}, 3, "missing.pdf: cannot read"},
      {"an output folder that cannot be written",
       {"--out", (root() / "a-file/out.melv").string(), MELV_SAMPLE_PDF}, 3, "a-file/out.melv"},
      {"the sample cut to half its length", {"--out", out, (root() / "half.pdf").string()}, 1, "not a readable PDF"},
      {"an encrypted PDF without its password", {"--out", out, MELV_ENCRYPTED_PDF}, 1, "encrypted"},
      {"a resolution the description lacks", {"--out", out, "--dpi", "300", MELV_SAMPLE_PDF}, 1,
       "the driver reported 600 x 600 dpi"},
      {"melvout writing short", {"--out", out, "--dpi", "600", "--color", "--pages", "2", MELV_SAMPLE_PDF}, 1,
       "page 2: ", PLAT_FAULT_MELVOUT_WRITE_SHORT},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    if (c.fault != nullptr) PlatTestSetFault(c.fault, 10);
    const PrintRun run = RunMelvprint(c.args);
    if (c.fault != nullptr) PlatTestSetFault(c.fault, 0);
    EXPECT_EQ(run.exit, c.exit) << run.err;
    const std::vector<std::string> messages = ToolMessages(run.err);
    ASSERT_EQ(messages.size(), 1u) << run.err;
    EXPECT_NE(messages[0].find(c.message), std::string::npos) << messages[0];
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(out + ".rejected"));
    EXPECT_FALSE(fs::exists(out + ".pages"));
    EXPECT_TRUE(PortJobFiles().empty()) << "an aborted job leaves no job file";
  }
}

TEST(MelvprintFailures, BadArgumentsAreUsageErrors) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"a.pdf", "b.pdf"},
      {"--grey", "--color", MELV_SAMPLE_PDF},
      {"--dpi", "fine", MELV_SAMPLE_PDF},
      {"--pages", "3-2", MELV_SAMPLE_PDF},
      {"--pages", "2-4", MELV_SAMPLE_PDF},
      {"--pictures", "p", "--no-pictures", MELV_SAMPLE_PDF},
  };
  for (const auto &args : cases) {
    SCOPED_TRACE(args.empty() ? "no PDF" : args.front() + " " + args.back());
    const PrintRun run = RunMelvprint(args);
    EXPECT_EQ(run.exit, 2) << run.err;
    EXPECT_EQ(ToolMessages(run.err).size(), 1u) << run.err;
  }
}

}  // namespace
}  // namespace melv::test
