// The command: arguments, the dump's text, PJL secrets, pages and errors.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "cli.hpp"
#include "collect.hpp"
#include "fresh_root.hpp"
#include "notation.hpp"
#include "pjl.hpp"
#include "print.hpp"

namespace melv::test {
namespace {

// Runs the command in memory: `stdin_bytes` feeds a "-" file argument, and the Verdict holds the
// exit code and everything written to stdout and stderr.
Verdict run(const std::vector<std::string> &args, const std::string &stdin_bytes = "") {
  return run_command(args, stdin_bytes);
}

// Turns notation into the stream's bytes, copied into a std::string, so a block header can be
// joined directly to raw text or passed as standard input.
std::string stream_text(std::string_view notation) {
  const std::vector<std::uint8_t> bytes = bytes_of(notation);
  return std::string(bytes.begin(), bytes.end());
}

// One page, as the offsets in the dump test show. Each block has an 8-byte header. The job text is
// 50 bytes: 19 for the UEL line and 31 for the JOBPASSWORD line. The records block is 20 bytes: a
// 16-byte page-start record (4+4+4+2+2) and a 4-byte page-end record.
const char kSecretJob[] =
    R"(F3 000000 u32:50 "\x1b%-12345X@PJL JOB\r\n@PJL SET JOBPASSWORD = \"1234\"\r\n"
       F4 000000 u32:0 F0 000000 u32:0
       F5 000000 u32:20 60 000000 u32:4760 u32:6814 u16:600 u16:600 61 000000
       F1 000000 u32:0)";

// Each malformed command line must fail with exit 2. The error must start with "melvdump: ",
// contain the case's message and point to --help.
TEST(MelvdumpCli, UsageErrors) {
  struct Case {
    std::vector<std::string> args;
    const char *message;
  };
  // Messages are matched as substrings, so shorter entries check only a prefix. The huge LEN
  // cannot fit 64 bits. The two 0x8000… values each fit, but their sum passes 2^64. The range 0:20
  // covers bytes 0–19, so a range at 0x10 (16) lies inside it.
  const Case cases[] = {
      {{}, "no FILE given"},
      {{"a", "b"}, "only one FILE may be given"},
      {{"--bogus", "a"}, "unknown option '--bogus'"},
      {{"--check=yes", "a"}, "option '--check' takes no value"},
      {{"--page", "0", "a"}, "--page needs a page number from 1, not '0'"},
      {{"--page", "x", "a"}, "--page needs a page number from 1"},
      {{"--page", "-3", "a"}, "--page needs a page number from 1"},
      {{"a", "--page"}, "option '--page' needs a value"},
      {{"--raw", "10", "a"}, "--raw needs OFFSET:LEN with LEN above 0, not '10'"},
      {{"--raw", "10:0", "a"}, "--raw needs OFFSET:LEN with LEN above 0"},
      {{"--raw", "10:99999999999999999999", "a"}, "--raw needs OFFSET:LEN"},
      {{"--raw", "0x8000000000000000:0x8000000000000001", "a"}, "--raw needs OFFSET:LEN"},
      {{"--raw", "0:20", "--raw=0x10:4", "a"}, "--raw ranges at 0 and 16 overlap"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message);
    const Verdict v = run(c.args);
    EXPECT_EQ(v.exit, 2);
    // rfind at position 0 is a starts-with test.
    EXPECT_EQ(v.err.rfind("melvdump: ", 0), 0u) << v.err;
    EXPECT_NE(v.err.find(c.message), std::string::npos) << v.err;
    EXPECT_NE(v.err.find("melvdump --help"), std::string::npos);
  }
}

TEST(MelvdumpCli, ArgumentForms) {
  dump::CliOptions options;
  std::ostringstream out, err;
  // Options after the file, values joined by '=' or following, and "--".
  ASSERT_FALSE(dump::parse_arguments({"--check", "-r", "--pjl", "--page=2", "--raw", "0x20:8", "--raw=100:1",
                                      "--show-secrets", "--", "-file"},
                                     options, out, err))
      << err.str();
  // A false return from parse_arguments is what these asserts take as a clean parse; any message
  // would be in `err`.
  EXPECT_TRUE(options.check);
  EXPECT_TRUE(options.print.records);
  EXPECT_TRUE(options.print.pjl);
  EXPECT_TRUE(options.print.show_secrets);
  EXPECT_EQ(options.print.page, 2);
  ASSERT_EQ(options.decode.raw.size(), 2u);
  // Offsets and lengths accept hexadecimal, so 0x20 is 32.
  EXPECT_EQ(options.decode.raw[0].offset, 32u);
  EXPECT_EQ(options.decode.raw[0].length, 8u);
  EXPECT_EQ(options.decode.raw[1].offset, 100u);
  // After "--", "-file" is taken as the file name and not as an option.
  EXPECT_EQ(options.file, "-file");
  dump::CliOptions later;
  // Options may also follow the file, with their value in the next argument.
  ASSERT_FALSE(dump::parse_arguments({"file", "--check", "--page", "3"}, later, out, err)) << err.str();
  EXPECT_EQ(later.file, "file");
  EXPECT_TRUE(later.check);
  EXPECT_EQ(later.print.page, 3);
  // --help succeeds: the usage text goes to stdout and stderr stays empty.
  const Verdict v = run({"--help"});
  EXPECT_EQ(v.exit, 0);
  EXPECT_EQ(v.out.rfind("usage: melvdump", 0), 0u);
  EXPECT_EQ(v.err, "");
}

// A file that cannot be read exits 3. The message carries the system's reason text after "cannot
// read: ".
TEST(MelvdumpCli, UnreadableFile) {
  struct Case {
    std::string path;
    const char *reason;
  };
  // The second case reads the fresh root directory itself, which exists but is not a regular file.
  const Case cases[] = {{(root() / "missing.melv").string(), "No such file or directory"},
                        {root().string(), "Is a directory"}};
  for (const Case &c : cases) {
    const Verdict v = run({c.path});
    EXPECT_EQ(v.exit, 3);
    EXPECT_EQ(v.err, "melvdump: " + c.path + ": cannot read: " + c.reason + "\n");
  }
}

TEST(MelvdumpCli, DumpOfBlocksRecordsAndText) {
  // "-" reads standard input, which the output calls "(standard input)".
  const Verdict v = run({"--records", "--pjl", "-"}, stream_text(kSecretJob));
  EXPECT_EQ(v.exit, 0) << v.err;
  // Offsets follow from the 8-byte headers: 0+8+50=58, 58+8=66, 66+8=74. The records start at
  // 74+8=82, the second record at 82+16=98, and the last block at 98+4=102. Opcodes 0x60 and 0x61
  // print as 96 and 97.
  EXPECT_EQ(v.out,
            "         0  0xF3 job text              50 bytes  job-start text, page 1\n"
            "            | \\x1b%-12345X@PJL JOB\\r\\n\n"
            "            | @PJL SET JOBPASSWORD = ********\\r\\n\n"
            "        58  0xF4 page-start text        0 bytes  page-start text, page 1\n"
            "        66  0xF0 marker                 0 bytes  marker, page 1\n"
            "        74  0xF5 records               20 bytes  display-list records, page 1\n"
            "            record 1 at 82: 96 page start, 16 bytes\n"
            "                width 4760, height 6814, x resolution 600, y resolution 600\n"
            "            record 2 at 98: 97 page end, 4 bytes\n"
            "       102  0xF1 page-end text          0 bytes  page-end text, page 1\n"
            "(standard input): valid (1 page, 5 blocks, 2 records)\n");
  EXPECT_EQ(v.err, "");
  // With --show-secrets the password prints as written, quotes included.
  const Verdict shown = run({"--pjl", "--show-secrets", "-"}, stream_text(kSecretJob));
  EXPECT_NE(shown.out.find("@PJL SET JOBPASSWORD = \"1234\"\\r\\n"), std::string::npos);
}

// --check prints only the summary line on stdout; faults go to stderr.
TEST(MelvdumpCli, CheckPrintsOnlyTheVerdict) {
  Verdict v = run({"--check", "-"}, stream_text(kSecretJob));
  EXPECT_EQ(v.exit, 0);
  EXPECT_EQ(v.out, "(standard input): valid (1 page, 5 blocks, 2 records)\n");
  // The text block ends at 8+3=11, the page-start text at 19 and the marker at 27. The stream
  // stops there without page-end text, so the error names offset 27 and the exit code is 4.
  v = run({"--check", "-"}, stream_text("F3 000000 u32:3 \"JOB\" F4 000000 u32:0 F0 000000 u32:0"));
  EXPECT_EQ(v.exit, 4);
  EXPECT_EQ(v.out, "(standard input): truncated, 1 truncation and 0 structural faults (1 page, 3 blocks, 0 records)\n");
  EXPECT_EQ(v.err,
            "melvdump: (standard input): offset 27: page 1: truncated: the stream ends inside page 1 "
            "(no page-end text)\n");
}

TEST(MelvdumpCli, OnePageOnly) {
  // The second page repeats the layout, with a page-start record of width 100 and height 200 so
  // its output can be told apart.
  const std::string two_pages = std::string(kSecretJob) + " F4 000000 u32:0 F0 000000 u32:0 F5 000000 u32:20 "
                                "60 000000 u32:100 u32:200 u16:300 u16:300 61 000000 F1 000000 u32:0";
  Verdict v = run({"--records", "--page", "2", "-"}, stream_text(two_pages));
  EXPECT_EQ(v.exit, 0);
  // With --page 2, nothing about page 1 is printed.
  EXPECT_EQ(v.out.find("page 1"), std::string::npos) << v.out;
  EXPECT_NE(v.out.find("width 100, height 200"), std::string::npos) << v.out;
  // Asking for a page past the end is a usage error (exit 2) naming the missing page.
  v = run({"--page", "3", "-"}, stream_text(two_pages));
  EXPECT_EQ(v.exit, 2);
  EXPECT_EQ(v.err, "melvdump: (standard input): the stream has no page 3\n");
}

TEST(MelvdumpCli, FieldTexts) {
  // The {0, nullptr} entry ends the name table.
  static constexpr dump::FlagName kNames[] = {{0x02, "first"}, {0x08, "last"}, {0, nullptr}};
  using F = dump::FieldFormat;
  struct Case {
    dump::Field field;
    const char *text;
  };
  // Sixteenths divide by 16: 160→10, -24→-1.5, 161→10.0625, -2147483648→-134217728. The flags 0x0A
  // are 0x02|0x08, so both names print. No name matches 0x20, so only its hex shows. In text, a
  // quote stays as it is, but bytes above 0x7F print as \x escapes.
  const Case cases[] = {
      {{"flags", 0x0A, F::hex, kNames, {}}, "flags 10 (0x0A: first, last)"},
      {{"flags", 0x20, F::hex, kNames, {}}, "flags 32 (0x20)"},
      {{"rop3", 0xCC, F::hex, nullptr, {}}, "rop3 204 (0xCC)"},
      {{"x", 160, F::sixteenths, nullptr, {}}, "x 10"},
      {{"x", -24, F::sixteenths, nullptr, {}}, "x -1.5"},
      {{"x", 161, F::sixteenths, nullptr, {}}, "x 10.0625"},
      {{"x", -2147483648LL, F::sixteenths, nullptr, {}}, "x -134217728"},
      {{"colour", 0x112233, F::colour, nullptr, {}}, "colour 0x112233"},
      {{"width", -7, F::dec, nullptr, {}}, "width -7"},
      {{"face name", 0, F::text, nullptr, "A\"b\xc3\xa9"}, "face name \"A\"b\\xc3\\xa9\""},
  };
  for (const Case &c : cases) EXPECT_EQ(dump::format_field(c.field), c.text);
}

// A secret's value becomes ******** up to the line end, and a trailing space stays. The value
// "PASSWORD", a COMMENT, a name joined to SET, and an empty value are not masked. Control bytes
// and backslashes are escaped for display.
TEST(MelvdumpCli, SecretsInPjlLines) {
  struct Case {
    const char *line;
    const char *shown;
  };
  const Case cases[] = {
      {"@PJL SET JOBPASSWORD = \"1234\"\r\n", "@PJL SET JOBPASSWORD = ********\\r\\n"},
      {"@pjl set userpass=abc\r\n", "@pjl set userpass=********\\r\\n"},
      {"  @PJL SET ENCRYPTKEY = 0x1F2E \r\n", "  @PJL SET ENCRYPTKEY = ******** \\r\\n"},
      {"@PJL SET HOLDPIN = 0042\n", "@PJL SET HOLDPIN = ********\\n"},
      {"@PJL SET LPARM:PCL PASSWORD = 9\r\n", "@PJL SET LPARM:PCL PASSWORD = ********\\r\\n"},
      {"@PJL SET JOBNAME = \"PASSWORD\"\r\n", "@PJL SET JOBNAME = \"PASSWORD\"\\r\\n"},
      {"@PJL COMMENT PASSWORD = 1\r\n", "@PJL COMMENT PASSWORD = 1\\r\\n"},
      {"@PJL SETPASSWORD = 1\r\n", "@PJL SETPASSWORD = 1\\r\\n"},
      {"@PJL SET PASSWORD =\r\n", "@PJL SET PASSWORD =\\r\\n"},
      {"\x1b%-12345X\tA\\B\xff", "\\x1b%-12345X\\tA\\\\B\\xff"},
      // Commands as the printer reads them: after control bytes, without
      // '@', control bytes inside passed over.
      {"\x01\x7f@PJL SET PASSWORD = qzxw\r\n", "\\x01\\x7f@PJL SET PASSWORD = ********\\r\\n"},
      {"PJL SET PASSWORD = qzxw\r\n", "PJL SET PASSWORD = ********\\r\\n"},
      {"  pjl job password=qzxw name=\"a\"\n", "  pjl job password=******** name=\"a\"\\n"},
      {"@PJL SET PASS\x02WORD = qz\x03xw\r\n", "@PJL SET PASS\\x02WORD = ********\\r\\n"},
      {"@PJL SET PASSWORD = qz\rxw\n", "@PJL SET PASSWORD = ********\\n"},
      {"@PJL COMMENT x\x1b@PJL SET PIN = qzxw\n", "@PJL COMMENT x\\x1b@PJL SET PIN = ********\\n"},
      {"@PJL COMMENT x\r@PJL SET PIN = qzxw\r", "@PJL COMMENT x\\r@PJL SET PIN = ********\\r"},
      {"@PJL ECHO PIN = 1 PJL SET PIN = 2\n", "@PJL ECHO PIN = 1 PJL SET PIN = 2\\n"},
      {"@PJLX SET PIN = 1\n", "@PJLX SET PIN = 1\\n"},
      {"@\x01PJL SET PIN = qzxw\n", "@\\x01PJL SET PIN = ********\\n"},
      {"@P\x01JL SET PIN = qzxw\n", "@P\\x01JL SET PIN = ********\\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    const std::string line = c.line;
    const std::vector<std::string> lines =
        dump::pjl_display_lines(dump::Bytes(reinterpret_cast<const std::uint8_t *>(line.data()), line.size()), false);
    // Each case text is a single line, so exactly one display line must come back.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], c.shown);
  }
}

// The text blocks are one text to the printer: a command may start in one
// block and its value run on into the next, after a NUL, or without '@'.
// No part of a secret shows, in any block.
TEST(MelvdumpCli, SecretsOverTheTextAsThePrinterReadsIt) {
  using namespace std::string_literals;
  struct Case {
    const char *form;
    // Each text becomes its own 0xF3 block, so the masker has to carry state from one block to the
    // next.
    std::vector<std::string> blocks;  // 0xF3 texts, in order
    std::vector<std::string> shown;   // the display lines of all of them
  };
  // Each block that holds part of a secret shows its own ********. In the last case, the first
  // block's line is kMaxCarriedLine characters past "@PJL COMMENT ". Because of that, the plain
  // "qzxw" that runs on into the next block is still masked up to its newline.
  const Case cases[] = {
      {"a value split over two blocks",
       {"@PJL SET JOBPASSWORD = \"qz", "xw\"\r\n@PJL JOB\r\n"},
       {"@PJL SET JOBPASSWORD = ********", "********\\r\\n", "@PJL JOB\\r\\n"}},
      {"a name split over two blocks",
       {"@PJL JOB NAME = \"Q\" PASS", "WORD = qzxw\r\n"},
       {"@PJL JOB NAME = \"Q\" PASS", "WORD = ********\\r\\n"}},
      {"the command word split from its prefix", {"@PJ", "L SET HOLDPIN = qzxw\n"}, {"@PJ", "L SET HOLDPIN = ********\\n"}},
      {"a value over three blocks",
       {"@PJL SET PIN = q", "z", "xw\n"},
       {"@PJL SET PIN = ********", "********", "********\\n"}},
      {"a NUL before @PJL", {"\0@PJL SET PASSWORD = qzxw\r\n"s}, {"\\x00@PJL SET PASSWORD = ********\\r\\n"}},
      {"a NUL ending a block before the command",
       {"@PJL JOB\r\n\0"s, "PJL SET PASSWORD = qzxw\r\n"},
       {"@PJL JOB\\r\\n", "\\x00", "PJL SET PASSWORD = ********\\r\\n"}},
      {"a finished line does not run on",
       {"@PJL SET PASSWORD = qzxw\n", "@PJL SET JOBNAME = x\n"},
       {"@PJL SET PASSWORD = ********\\n", "@PJL SET JOBNAME = x\\n"}},
      {"a line carried past its limit is masked to its end",
       {"@PJL COMMENT " + std::string(dump::PjlMasker::kMaxCarriedLine, 'a'), "qzxw\n@PJL JOB\n"},
       {"@PJL COMMENT " + std::string(dump::PjlMasker::kMaxCarriedLine, 'a'), "********\\n", "@PJL JOB\\n"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.form);
    std::string job;
    // Adds each text's 8-byte header with the text's exact length, then the rest of a valid page.
    for (const std::string &text : c.blocks) job += stream_text("F3 000000 u32:" + std::to_string(text.size())) + text;
    job += stream_text("F4 000000 u32:0 F0 000000 u32:0 F5 000000 u32:20 60 000000 u32:4760 u32:6814 u16:600 "
                       "u16:600 61 000000 F1 000000 u32:0");
    const Verdict v = run({"--pjl", "-"}, job);
    std::vector<std::string> shown;
    std::istringstream lines(v.out);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("            | ", 0) == 0) shown.push_back(line.substr(14));
    EXPECT_EQ(shown, c.shown);
    // No fragment of the secret may appear anywhere in the output, not only on the display lines.
    EXPECT_EQ(v.out.find("qz"), std::string::npos);
    EXPECT_EQ(v.out.find("xw"), std::string::npos);
    // With --show-secrets the fragment does appear, so the absence checks above are not empty.
    EXPECT_NE(run({"--pjl", "--show-secrets", "-"}, job).out.find("xw"), std::string::npos);
  }
}

// Every PJL command form that assigns a secret: the value is masked by
// default and shown with --show-secrets; the user code is an accounting
// code and stays in clear.
TEST(MelvdumpCli, SecretsOfEveryCommandForm) {
  struct Case {
    const char *form;
    const char *text;
    const char *masked;  // its display line by default
    const char *value;   // what --show-secrets shows
  };
  // The user code case stays unmasked in both runs. Every other case names a password, PIN, key,
  // PWD or SECRET, after whatever bytes come before "@PJL" on the line.
  const Case cases[] = {
      {"JOB option list", "@PJL JOB NAME = \"Q\" PASSWORD = 1234\r\n",
       "@PJL JOB NAME = \"Q\" PASSWORD = ********\\r\\n", "PASSWORD = 1234"},
      {"DEFAULT", "@PJL DEFAULT PASSWORD=4321\r\n", "@PJL DEFAULT PASSWORD=********\\r\\n", "PASSWORD=4321"},
      {"after the UEL escape", "\x1b%-12345X@PJL SET JOBPASSWORD = \"77\"\r\n",
       "\\x1b%-12345X@PJL SET JOBPASSWORD = ********\\r\\n", "JOBPASSWORD = \"77\""},
      {"a second command on a CR-only line", "@PJL JOB\r@PJL SET HOLDPIN = 0042\r",
       "@PJL JOB\\r@PJL SET HOLDPIN = ********\\r", "HOLDPIN = 0042"},
      {"PWD in the name", "@PJL SET USERPWD = abc\r\n", "@PJL SET USERPWD = ********\\r\\n", "USERPWD = abc"},
      {"SECRET in the name", "@pjl set jobsecret = s3\n", "@pjl set jobsecret = ********\\n", "jobsecret = s3"},
      {"ENTER with an option", "@PJL ENTER LANGUAGE = MELV KEY = 9\r\n",
       "@PJL ENTER LANGUAGE = MELV KEY = ********\\r\\n", "KEY = 9"},
      {"EOJ option list", "@PJL EOJ NAME = \"Q\" PASSWORD = 5 \r\n",
       "@PJL EOJ NAME = \"Q\" PASSWORD = ******** \\r\\n", "PASSWORD = 5 "},
      {"any option list, quoted", "@PJL RDYMSG DISPLAY = \"hi\" PIN = \"1 2\"\r\n",
       "@PJL RDYMSG DISPLAY = \"hi\" PIN = ********\\r\\n", "PIN = \"1 2\""},
      {"the user code", "@PJL SET USERCODE = 1234\r\n", "@PJL SET USERCODE = 1234\\r\\n", "USERCODE = 1234"},
      // Whatever stands before "@PJL" on the line, the printer reads the command.
      {"after a printer reset", "\x1b" "E@PJL SET PASSWORD = 11\r\n", "\\x1bE@PJL SET PASSWORD = ********\\r\\n",
       "PASSWORD = 11"},
      {"after a reset and the UEL escape", "\x1b" "E\x1b%-12345X@PJL SET PASSWORD = 12\r\n",
       "\\x1bE\\x1b%-12345X@PJL SET PASSWORD = ********\\r\\n", "PASSWORD = 12"},
      {"after an escape with parameters", "\x1b&l0S@PJL SET HOLDPIN = 13\r\n",
       "\\x1b&l0S@PJL SET HOLDPIN = ********\\r\\n", "HOLDPIN = 13"},
      {"after a byte above 0x7F", "\x80@PJL SET PASSWORD = 14\r\n", "\\x80@PJL SET PASSWORD = ********\\r\\n",
       "PASSWORD = 14"},
      {"after bytes 0xFF 0xFE", "\xff\xfe@pjl set pin = 15\n", "\\xff\\xfe@pjl set pin = ********\\n", "pin = 15"},
      {"after a letter and spaces", "x  @PJL JOB PASSWORD = 16\r\n", "x  @PJL JOB PASSWORD = ********\\r\\n",
       "PASSWORD = 16"},
      {"after another command's text", "@PJL JOB NAME = \"a\"@PJL SET PASSWORD = 17\n",
       "@PJL JOB NAME = \"a\"@PJL SET PASSWORD = ********\\n", "PASSWORD = 17"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.form);
    const std::string text = c.text;
    const std::string job = stream_text("F3 000000 u32:" + std::to_string(text.size())) + text +
                            stream_text("F4 000000 u32:0 F0 000000 u32:0 F5 000000 u32:20 60 000000 u32:4760 "
                                        "u32:6814 u16:600 u16:600 61 000000 F1 000000 u32:0");
    const Verdict masked = run({"--pjl", "-"}, job);
    EXPECT_EQ(masked.exit, 0) << masked.err;
    // The whole display line is matched, prefix and newline included, so masking must cover
    // exactly the value and keep the rest.
    EXPECT_NE(masked.out.find(std::string("            | ") + c.masked + "\n"), std::string::npos) << masked.out;
    const Verdict shown = run({"--pjl", "--show-secrets", "-"}, job);
    EXPECT_EQ(shown.exit, 0) << shown.err;
    EXPECT_NE(shown.out.find(c.value), std::string::npos) << shown.out;
    // When secrets are shown, the mask string must not appear at all.
    EXPECT_EQ(shown.out.find("********"), std::string::npos) << shown.out;
  }
}

}  // namespace
}  // namespace melv::test
