// melvspool run as a program in the test's state root: what `add` stores is
// what the spooler calls report, list/data/remove work, and bad input gets a
// clear message and a non-zero exit code.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "commands.hpp"
#include "fresh_root.hpp"
#include "full_disk.hpp"
#include "plat/devmode.h"
#include "plat/spooler.h"

namespace {
namespace melvspool_test {

// Fixture folder with the test driver's driver.ini and its files; MELV_SPOOL_FIXTURES is a
// build-time path, so the tests read it in place and never write to it.
const std::string kDriverDir = std::string(MELV_SPOOL_FIXTURES) + "/driver";

// Runs the built tool as a separate program and returns its exit code, standard output and
// standard error, so each call sees the spooler state only as stored on disk.
melv::test::Finished melvspool(std::vector<std::string> args) {
  return melv::test::run_program(MELV_SPOOL_TOOL, std::move(args));
}

// A device mode of 220 + 1016 bytes with a recognisable private part.
std::string devmode_bytes() {
  // Value-initialised, so every field not set below is zero; dmSize comes out as sizeof DEVMODEW,
  // the 220 that the tests' messages and the 1236 total expect.
  DEVMODEW dm{};
  dm.dmSpecVersion = DM_SPECVERSION;
  dm.dmSize = sizeof dm;
  dm.dmDriverExtra = 1016;
  dm.dmFields = DM_PAPERSIZE;
  dm.dmPaperSize = DMPAPER_A3;
  std::string bytes(reinterpret_cast<const char *>(&dm), sizeof dm);
  // static_cast<char> keeps only the low byte, so i * 7 wraps past 127; the pattern is only
  // compared back byte for byte, never read as numbers.
  for (int i = 0; i < 1016; ++i) bytes += static_cast<char>(i * 7);
  return bytes;
}

// A path under the state root's host folder, where the tests put files the tool reads as plain
// host files; host_dir("") is the host folder itself.
std::string host_dir(const std::string &name) { return (melv::test::root() / "host" / name).string(); }

// Two-call query: the first call with no buffer must fail with ERROR_INSUFFICIENT_BUFFER and set
// `needed`; any other outcome, including an unexpected success, yields an empty vector, which
// callers assert against.
std::vector<BYTE> query(HANDLE h, bool driver) {
  DWORD needed = 0;
  const auto call = [&](LPBYTE block, DWORD size) {
    // Level 3 driver info or level 2 printer info; both write `needed` into the same captured
    // variable.
    return driver ? GetPrinterDriverW(h, nullptr, 3, block, size, &needed) : GetPrinterW(h, 2, block, size, &needed);
  };
  if (call(nullptr, 0) || GetLastError() != ERROR_INSUFFICIENT_BUFFER) return {};
  std::vector<BYTE> block(needed);
  if (!call(block.data(), needed)) return {};
  return block;  // moved: the records point into this very block
}

// Turns a null field into the marker text so a missing string fails the comparison with a readable
// value instead of building a string from a null pointer.
std::u16string text(LPCWSTR p) { return p == nullptr ? u"<null>" : std::u16string(p); }

// A job of one page of `bytes` printed on a printer.
void print_page(const char16_t *printer, const char16_t *document, std::string bytes) {
  // The ASSERT macros in a void helper return only from this helper, so a failed step still lets
  // the calling test go on.
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW(printer, &h, nullptr));
  // DOC_INFO_1W takes non-const pointers; the spooler only reads the name, and output file and
  // datatype are left null.
  DOC_INFO_1W doc{const_cast<LPWSTR>(document), nullptr, nullptr};
  ASSERT_NE(StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
  DWORD written = 0;
  ASSERT_TRUE(WritePrinter(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written));
  ASSERT_TRUE(EndPagePrinter(h));
  ASSERT_TRUE(EndDocPrinter(h));
  ClosePrinter(h);
}

// Checks that what `add` stores is what GetPrinterW level 2 and GetPrinterDriverW level 3 return
// to a caller of the spooler API, and that the driver's files land in the x64 version-3 driver
// folder.
TEST(Melvspool, WhatAddStoresIsWhatTheSpoolerReports) {
  melv::test::write_file("host/dm.bin", devmode_bytes());
  // --attributes 0x800 must come back as PRINTER_ATTRIBUTE_ENABLE_BIDI, which has that value.
  const auto added = melvspool({"add", "Kestro A", "--driver-dir", kDriverDir, "--devmode", host_dir("dm.bin"),
                                "--attributes", "0x800"});
  ASSERT_EQ(added.code(), 0) << added.err;
  EXPECT_EQ(added.out, "added printer 'Kestro A' with driver 'Kestro MELV Test Driver'\n");
  ASSERT_EQ(melvspool({"add", "Plain", "--driver-dir", kDriverDir}).code(), 0);

  // This process is a standard user (the default identity): reading needs no more.
  HANDLE h = nullptr;
  // Opens with PRINTER_READ only.
  PRINTER_DEFAULTSW read{nullptr, nullptr, PRINTER_READ};
  ASSERT_TRUE(OpenPrinterW(u"Kestro A", &h, &read));
  // `printer` must outlive `info`: the string and device-mode pointers copied into `info` point
  // into this block.
  const std::vector<BYTE> printer = query(h, false);
  ASSERT_FALSE(printer.empty());
  PRINTER_INFO_2W info;
  // memcpy rather than a cast, since a vector of bytes gives no alignment promise for
  // PRINTER_INFO_2W.
  std::memcpy(&info, printer.data(), sizeof info);
  EXPECT_EQ(text(info.pDriverName), u"Kestro MELV Test Driver");
  EXPECT_EQ(info.Attributes, PRINTER_ATTRIBUTE_ENABLE_BIDI);
  ASSERT_NE(info.pDevMode, nullptr);
  // 1236 is 220 bytes of public part plus the 1016 private bytes, so the whole device mode has to
  // come back unchanged, not only its public part.
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(info.pDevMode), 1236), devmode_bytes());

  const std::vector<BYTE> driver = query(h, true);
  ASSERT_FALSE(driver.empty());
  DRIVER_INFO_3W d;
  std::memcpy(&d, driver.data(), sizeof d);
  // The spooler reports paths as Windows paths; host_path maps them back to the files under the
  // state root.
  const std::u16string folder = u"C:\\Windows\\system32\\spool\\drivers\\x64\\3\\";
  EXPECT_EQ(text(d.pDriverPath), folder + u"melvgr.dll");
  EXPECT_EQ(text(d.pDataFile), folder + u"kestro.mdd");
  EXPECT_EQ(text(d.pConfigFile), folder + u"melvui.dll");
  EXPECT_EQ(text(d.pHelpFile), folder + u"melvuius.hlp");
  // A driver whose graphics driver is melvgr.dll also gets the job-control
  // library it loads, from the build.
  const std::u16string dependents = folder + u"melvexc.dll" + u'\0' + folder + u"devdata.dll" + u'\0' + folder +
                                    u"NRVJC64.DLL" + u'\0' + u'\0';
  // The dependent files form a list of strings, each ending in a NUL, closed by one more NUL, so
  // the comparison spans the whole list including both final NULs.
  EXPECT_EQ(std::u16string(d.pDependentFiles, dependents.size()), dependents);
  // Every file taken from the fixture folder has to be copied byte for byte.
  for (const char *file : {"melvgr.dll", "kestro.mdd", "melvui.dll", "melvuius.hlp", "melvexc.dll", "devdata.dll"})
    EXPECT_EQ(melv::test::read_file(melv::test::host_path(folder + melv::test::wide(file))),
              melv::test::read_file(kDriverDir + "/" + file))
        << file;
  // NRVJC64.DLL is not in the fixture folder, so only its presence is checked, not its content.
  EXPECT_FALSE(melv::test::read_file(melv::test::host_path(folder + u"NRVJC64.DLL")).empty());
  ClosePrinter(h);

  // Added as "Plain" and opened as "plain": printer names match without regard to case.
  ASSERT_TRUE(OpenPrinterW(u"plain", &h, &read));
  const std::vector<BYTE> plain = query(h, false);
  ASSERT_FALSE(plain.empty());
  std::memcpy(&info, plain.data(), sizeof info);
  // A printer added without --devmode reports a null device mode rather than an empty one.
  EXPECT_EQ(info.pDevMode, nullptr);
  ClosePrinter(h);
}

TEST(Melvspool, ListDataAndRemove) {
  // Each test starts from a state root with no printers, so the first list is empty.
  ASSERT_EQ(melvspool({"list"}).out, "no printers\n");
  ASSERT_EQ(melvspool({"add", "Kestro A", "--driver-dir", kDriverDir}).code(), 0);
  // In C++ source "\\\\srv" is the two-backslash server name; --attributes 2048 is decimal for the
  // 0x800 that the list shows.
  ASSERT_EQ(melvspool({"add", "Remote", "--driver-dir", kDriverDir, "--server", "\\\\srv", "--share", "KA", "--port",
                       "LPT1:", "--attributes", "2048"})
                .code(),
            0);
  // A printer with --server is listed under its full \\server\name; printers without --port get
  // nul:.
  EXPECT_EQ(melvspool({"list"}).out,
            "Kestro A: driver \"Kestro MELV Test Driver\", port nul:, attributes 0x00000000, no device mode\n"
            "\\\\srv\\Remote: driver \"Kestro MELV Test Driver\", port LPT1:, attributes 0x00000800, server \\\\srv, "
            "share KA, no device mode\n");

  struct Step {
    std::vector<std::string> args;
    std::string out;
  };
  // Steps run in order and build on one another: the delete and the full listing depend on the
  // values set before them, and `remove` must leave the remote printer.
  const Step steps[] = {
      {{"data", "Kestro A", "Logging", "dword:0x10"}, "set 'Logging' of printer 'Kestro A' to dword 16 (0x00000010)\n"},
      {{"data", "Kestro A", "Tray1", "binary:54524159"}, "set 'Tray1' of printer 'Kestro A' to binary 54524159\n"},
      {{"data", "Kestro A", "HelpFileName", "melvuijp.hlp"},
       "set 'HelpFileName' of printer 'Kestro A' to sz \"melvuijp.hlp\"\n"},
      {{"data", "Kestro A", "DsSpooler\\shortServerName", "sz:srv"},
       "set 'DsSpooler\\shortServerName' of printer 'Kestro A' to sz \"srv\"\n"},
      {{"data", "kestro a", "logging"}, "dword 16 (0x00000010)\n"},
      {{"data", "Kestro A", "DsSpooler\\printerName"}, "sz \"Kestro A\"\n"},
      {{"data", "Kestro A"},
       "DsSpooler\\printerName = sz \"Kestro A\"\n"
       "DsSpooler\\shortServerName = sz \"srv\"\n"
       "PrinterDriverData\\Logging = dword 16 (0x00000010)\n"
       "PrinterDriverData\\Tray1 = binary 54524159\n"
       "PrinterDriverData\\HelpFileName = sz \"melvuijp.hlp\"\n"},
      {{"data", "Kestro A", "Tray1", "--delete"}, "deleted 'Tray1' of printer 'Kestro A'\n"},
      {{"data", "\\\\srv\\Remote", "DsSpooler\\shortServerName"}, "sz \"srv\"\n"},
      {{"remove", "Kestro A"}, "removed printer 'Kestro A'\n"},
      {{"list"},
       "\\\\srv\\Remote: driver \"Kestro MELV Test Driver\", port LPT1:, attributes 0x00000800, server \\\\srv, "
       "share KA, no device mode\n"},
  };
  // A failing step is reported with its command and the tool's error text, and the loop goes on
  // with the later steps.
  for (const Step &step : steps) {
    const auto ran = melvspool(step.args);
    EXPECT_EQ(ran.code(), 0) << step.args[0] << ": " << ran.err;
    EXPECT_EQ(ran.out, step.out);
  }
  // What the tool set is what the driver reads.
  HANDLE h = nullptr;
  // Tray1 was set only on Kestro A, so the remote printer has no such value: the GetPrinterDataW
  // call here reports ERROR_FILE_NOT_FOUND, which shows that printer data is kept per printer.
  ASSERT_TRUE(OpenPrinterW(u"\\\\srv\\Remote", &h, nullptr));
  DWORD needed = 0;
  EXPECT_EQ(GetPrinterDataW(h, u"Tray1", nullptr, nullptr, 0, &needed), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  ClosePrinter(h);
}

// One printer's record damaged outside the spooler: that printer is named
// and its record set aside whole; the others list, print and keep their data.
TEST(Melvspool, ADamagedPrinterIsNamedAndTheOthersListPrintAndKeepTheirData) {
  // A and C get values before B is damaged, so the test can show their data survives the damage to
  // B.
  for (const char *name : {"A", "B", "C"}) ASSERT_EQ(melvspool({"add", name, "--driver-dir", kDriverDir}).code(), 0);
  ASSERT_EQ(melvspool({"data", "A", "Logging", "dword:0x10"}).code(), 0);
  ASSERT_EQ(melvspool({"data", "C", "Tray1", "binary:54524159"}).code(), 0);
  const std::filesystem::path file = melv::test::root() / "spooler/printers/B.printer";
  std::string damaged = melv::test::read_file(file);
  // The port is stored as a quoted "nul:"; port + 1 skips the opening quote so the change hits the
  // first letter.
  const size_t port = damaged.find("\"nul:\"");
  ASSERT_NE(port, std::string::npos);
  damaged[port + 1] = 'N';  // still well formed: only the file's check tells
  melv::test::write_file("spooler/printers/B.printer", damaged);

  const auto listed = melvspool({"list"});
  EXPECT_EQ(listed.code(), 0) << listed.err;
  EXPECT_EQ(listed.out,
            "A: driver \"Kestro MELV Test Driver\", port nul:, attributes 0x00000000, no device mode\n"
            "C: driver \"Kestro MELV Test Driver\", port nul:, attributes 0x00000000, no device mode\n");
  // A damaged printer is reported on standard error, yet `list` still exits 0 and shows the other
  // printers.
  EXPECT_NE(listed.err.find("the spooler's record of printer \"B\" is damaged"), std::string::npos) << listed.err;
  // The damaged record is moved aside whole, with its bytes unchanged, as B.printer.damaged.
  EXPECT_EQ(melv::test::read_file(file.string() + ".damaged"), damaged);
  const auto of_b = melvspool({"data", "B"});
  // Exit 3 is used both for a damaged printer and for one that never existed; only the message
  // tells them apart.
  EXPECT_EQ(of_b.code(), 3) << "a printer that cannot be read, as every tool says";
  EXPECT_NE(of_b.err.find("damaged"), std::string::npos) << of_b.err;
  const auto of_d = melvspool({"data", "D"});
  EXPECT_EQ(of_d.code(), 3);
  EXPECT_EQ(of_d.err.find("damaged"), std::string::npos) << of_d.err;

  EXPECT_EQ(melvspool({"data", "A", "Logging"}).out, "dword 16 (0x00000010)\n");
  EXPECT_EQ(melvspool({"data", "C", "Tray1"}).out, "binary 54524159\n");
  print_page(u"C", u"Still printing", "page");
  // Job numbers start at 1 for each printer, so C's first job is job 1.
  EXPECT_NE(melvspool({"jobs", "C"}).out.find("job 1: printed"), std::string::npos);
}

// A folder in the place of a printer's record is a damaged record: set
// aside (so said) and the name is free for `add`; where it cannot be set
// aside (every name for it taken), the tools say so, and `add` says why it
// cannot add the printer.
TEST(Melvspool, AFolderInPlaceOfARecordIsSetAsideOrSaidSo) {
  struct Case {
    const char *what;
    // With 99, every name from .damaged up to .damaged.99 is taken, so the record cannot be moved
    // aside.
    int set_aside_before;  // records of the name set aside earlier
    std::string said;
    int added;
    std::string add_said;
  };
  // Each case first adds B, then replaces its record file with an empty folder of the same name.
  const std::filesystem::path record = melv::test::root() / "spooler/printers/B.printer";
  // The record named by its file, and how the tool's one line begins.
  const std::string named = "melvspool: " + record.string() + ": the spooler's record of printer B is damaged";
  const Case cases[] = {
      {"set aside", 0, named + ", set aside as " + record.string() + ".damaged with the settings saved in it: add the printer again", 0, ""},
      {"no room to set it aside", 99, named + " and cannot be set aside: move it aside and ", 3,
       "melvspool: cannot add printer 'B': the spooler's record of this printer is damaged and cannot be set aside"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(melvspool({"add", "B", "--driver-dir", kDriverDir}).code(), 0);
    std::filesystem::remove(record);
    std::filesystem::create_directory(record);
    // The first name is B.printer.damaged; later ones get .2, .3 and so on, which matches the
    // names the tool tries.
    for (int n = 1; n <= c.set_aside_before; ++n)
      melv::test::write_file("spooler/printers/B.printer.damaged" + (n == 1 ? std::string() : "." + std::to_string(n)),
                             "x");
    const auto jobs = melvspool({"jobs", "B"});
    EXPECT_EQ(jobs.code(), 3);
    std::string tool_lines;
    std::istringstream lines(jobs.err);
    // Only lines that start with the tool's prefix count; the check below requires exactly one
    // such line, so the damage is reported once, not once per lookup.
    for (std::string line; std::getline(lines, line);)
      if (line.starts_with("melvspool: ")) tool_lines += line + "\n";
    EXPECT_EQ(tool_lines.substr(0, c.said.size()), c.said) << jobs.err;
    EXPECT_EQ(std::count(tool_lines.begin(), tool_lines.end(), '\n'), 1) << jobs.err;
    const auto added = melvspool({"add", "B", "--driver-dir", kDriverDir});
    EXPECT_EQ(added.code(), c.added) << added.err;
    EXPECT_EQ(added.err.substr(0, c.add_said.size()), c.add_said) << added.err;
    // Clears the folder record and every file set aside, so the next case starts with an empty
    // printers folder.
    std::filesystem::remove_all(record);
    for (const auto &entry : std::filesystem::directory_iterator(record.parent_path()))
      std::filesystem::remove_all(entry.path());
  }
}

// The device mode may come from the standard input.
TEST(Melvspool, DevmodeFromTheStandardInput) {
  std::istringstream in(devmode_bytes());
  std::ostringstream out, err;
  // Runs the tool's entry point in this process, with streams in place of standard input and
  // output; "-" as --devmode makes it read the device mode from `in`.
  ASSERT_EQ(melv::spool::run({"add", "From stdin", "--driver-dir", kDriverDir, "--devmode", "-"}, in, out, err), 0)
      << err.str();
  std::istringstream none;
  std::ostringstream listed;
  // `err` is reused; it is printed only if the add fails.
  ASSERT_EQ(melv::spool::run({"list"}, none, listed, err), 0);
  EXPECT_NE(listed.str().find("From stdin: driver \"Kestro MELV Test Driver\", port nul:, attributes 0x00000000, "
                              "device mode 1236 bytes"),
            std::string::npos)
      << listed.str();
}

// Table-driven check of refusals. In this table, usage mistakes exit 2, input that was read but
// refused exits 1, and printers or files that cannot be found or read exit 3.
TEST(Melvspool, BadInputGetsAClearMessageAndANonZeroExit) {
  ASSERT_EQ(melvspool({"add", "Kestro A", "--driver-dir", kDriverDir}).code(), 0);
  melv::test::write_file("host/broken/driver.ini", "[Driver]\nName = x\nDriverPath = ../x.dll\n");
  // The `missing` folder lacks c.dll while its a.dll and b.mdd exist, so the error has to name the
  // ConfigFile.
  melv::test::write_file("host/missing/driver.ini",
                         "[Driver]\nName = x\nDriverPath = a.dll\nDataFile = b.mdd\nConfigFile = c.dll\n");
  melv::test::write_file("host/missing/a.dll", "a");
  melv::test::write_file("host/missing/b.mdd", "b");
  // A source folder of another driver, and ones of damaged files: emptied,
  // a library cut short (the first 4 KiB of this program, whose section
  // table lies at its end), a FIFO for driver.ini, which nothing waits on.
  const std::string ini = "[Driver]\nName = y\nDriverPath = a.dll\nDataFile = b.mdd\nConfigFile = c.dll\n";
  // The three folders start out alike and valid, with driver name y. `other` stays valid so that
  // adding it under the existing name Kestro A fails on the name alone.
  for (const char *folder : {"other", "empty", "cut"}) {
    melv::test::write_file(std::string("host/") + folder + "/driver.ini", ini);
    for (const char *file : {"a.dll", "b.mdd", "c.dll"})
      melv::test::write_file(std::string("host/") + folder + "/" + file, file);
  }
  melv::test::write_file("host/empty/b.mdd", "");
  // The first 4 KiB of the running test program, as a library whose headers point past the end of
  // the file.
  std::string head(4096, '\0');
  std::ifstream("/proc/self/exe", std::ios::binary).read(head.data(), 4096);
  melv::test::write_file("host/cut/c.dll", head);
  std::filesystem::create_directories(host_dir("fifo"));
  // A FIFO with no writer; opening it for reading in the ordinary way would block, so the tool
  // must refuse it without waiting.
  ASSERT_EQ(::mkfifo((host_dir("fifo") + "/driver.ini").c_str(), 0600), 0);
  std::string short_devmode = devmode_bytes();
  // 1000 bytes, against the 1236 that dmSize plus dmDriverExtra claim.
  short_devmode.resize(1000);
  melv::test::write_file("host/short.bin", short_devmode);
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string message;
  };
  const Case cases[] = {
      {{}, 2, "which command?"},
      {{"frobnicate"}, 2, "unknown command 'frobnicate'"},
      {{"list", "extra"}, 2, "list takes no arguments"},
      {{"data", "Nope"}, 3, "Nope: no such printer"},
      {{"remove", "Nope"}, 3, "Nope: no such printer"},
      {{"data", "Kestro A", "Missing"}, 1, "no value 'Missing' of printer 'Kestro A'"},
      {{"data", "Kestro A", "x", "dword:zz"}, 2, "bad value 'dword:zz'"},
      {{"data", "Kestro A", "x", "binary:123"}, 2, "bad value 'binary:123'"},
      {{"data", "Kestro A", "Trailing\\", "1"}, 2, "'Trailing\\' is not a printer-data key"},
      {{"data", "Kestro A", "", "1"}, 2, "'' is not a printer-data key"},
      {{"data", "Kestro A", "x", "1", "--delete"}, 2, "data: melvspool data NAME [KEY [VALUE | --delete]]"},
      {{"add", "New"}, 2, "--driver-dir DIR is required"},
      {{"add", "New", "--driver-dir", kDriverDir, "--bogus", "1"}, 2, "unknown option '--bogus'"},
      {{"add", "New", "--driver-dir", kDriverDir, "--driver-dir", kDriverDir}, 2, "--driver-dir is given twice"},
      {{"add", "New", "--driver-dir"}, 2, "option '--driver-dir' needs a value"},
      {{"add", "New", "--driver-dir", kDriverDir, "--attributes", "lots"}, 2, "bad value for --attributes: 'lots'"},
      {{"add", "New", "--driver-dir", kDriverDir, "--server", "a\\b"}, 2, "bad value for --server"},
      {{"add", "a,b", "--driver-dir", kDriverDir}, 2, "'a,b' is not a valid printer name"},
      {{"add", "Kestro A", "--driver-dir", host_dir("other")}, 1,
       "a printer named 'Kestro A' exists already (its driver is 'Kestro MELV Test Driver')"},
      {{"add", "New", "--driver-dir", host_dir("empty")}, 1,
       host_dir("empty") + "/b.mdd: it is empty, and no file of a driver is"},
      {{"add", "New", "--driver-dir", host_dir("cut")}, 1,
       host_dir("cut") + "/c.dll: it is cut short: a library of 4096 bytes whose headers reach byte "},
      {{"add", "New", "--driver-dir", host_dir("fifo")}, 3,
       host_dir("fifo") + "/driver.ini: cannot read: Illegal seek (not a regular file)"},
      {{"add", "New", "--driver-dir", host_dir("nowhere")}, 3,
       host_dir("nowhere") + "/driver.ini: cannot read: No such file or directory"},
      {{"add", "New", "--driver-dir", host_dir("broken")}, 1,
       host_dir("broken") + "/driver.ini:3: DriverPath: '../x.dll' is not a plain file name in the folder"},
      {{"add", "New", "--driver-dir", host_dir("missing")}, 3,
       host_dir("missing") + "/c.dll: cannot read: No such file or directory"},
      {{"add", "New", "--driver-dir", kDriverDir, "--devmode", host_dir("short.bin")}, 1,
       "has dmSize 220 + dmDriverExtra 1016 = 1236 bytes, but the file is 1000"},
      {{"add", "New", "--driver-dir", kDriverDir, "--devmode", host_dir("")}, 3, "cannot read: Is a directory"},
  };
  for (const Case &c : cases) {
    const auto ran = melvspool(c.args);
    EXPECT_EQ(ran.code(), c.code) << (c.args.empty() ? "" : c.args[0]) << ": " << ran.err;
    // rfind with position 0 checks that the error text starts with the tool's prefix.
    EXPECT_EQ(ran.err.rfind("melvspool: ", 0), 0u) << ran.err;
    EXPECT_NE(ran.err.find(c.message), std::string::npos) << ran.err;
    // No refusal writes anything to standard output.
    EXPECT_EQ(ran.out, "");
  }
  // None of the refused adds left a printer behind.
  EXPECT_EQ(melvspool({"list"}).out.find("New"), std::string::npos);
  const auto help = melvspool({"--help"});
  EXPECT_EQ(help.code(), 0);
  // --help is the one call with no command that exits 0; it prints usage to standard output.
  EXPECT_EQ(help.out.rfind("usage: melvspool add NAME --driver-dir DIR", 0), 0u);
}

// Printer data that cannot be stored for lack of space: the system's
// words, exit 3 as for any file that cannot be written, and the printers'
// records as they were.
TEST(Melvspool, DataOnAFullDiskSaysWhyAndKeepsTheRecord) {
  ASSERT_EQ(melvspool({"add", "Kestro A", "--driver-dir", kDriverDir}).code(), 0);
  ASSERT_EQ(melvspool({"data", "Kestro A", "Logging", "dword:0x10"}).code(), 0);
  const std::filesystem::path printers = melv::test::root() / "spooler/printers";
  // A snapshot of each regular file in the printers folder, name to content, taken after a value
  // is stored, so there is a record with data to protect.
  std::map<std::string, std::string> before;
  for (const auto &entry : std::filesystem::directory_iterator(printers))
    if (entry.is_regular_file()) before[entry.path().filename().string()] = melv::test::read_file(entry.path());
  ASSERT_FALSE(before.empty());
  // Three kinds of change: overwrite a value, delete it, and add a new one.
  const std::vector<std::string> changes[] = {{"Logging", "dword:0x20"}, {"Logging", "--delete"}, {"New", "sz:x"}};
  for (const std::vector<std::string> &change : changes) {
    SCOPED_TRACE(change[0] + " " + change[1]);
    std::vector<std::string> args = {"data", "Kestro A"};
    args.insert(args.end(), change.begin(), change.end());
    // The run's file map is compared with the snapshot below, so a changed record or any temporary
    // file left beside it fails the case.
    const melv::test::FullDiskRun run = melv::test::run_on_full_disk(printers.string(), before, 0, MELV_SPOOL_TOOL, args);
    // GTEST_SKIP ends the whole test, so the remaining changes are not tried either.
    if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
    ASSERT_EQ(run.failed, "");
    EXPECT_EQ(run.code, 3) << run.err;
    EXPECT_EQ(run.err, "melvspool: cannot change '" + change[0] + "' of printer 'Kestro A': No space left on device\n");
    EXPECT_EQ(run.files, before) << "the records as they were, no temporary beside them";
  }
  // After all three failed runs, the value first stored is still 16.
  EXPECT_EQ(melvspool({"data", "Kestro A", "Logging"}).out, "dword 16 (0x00000010)\n");
}

// A form that cannot be stored for lack of space: the same, and the
// server's forms as they were.
TEST(Melvspool, FormAddOnAFullDiskSaysWhyAndKeepsTheForms) {
  ASSERT_EQ(melvspool({"form", "add", "Kept", "100", "150"}).code(), 0);
  const std::filesystem::path spooler = melv::test::root() / "spooler";
  std::map<std::string, std::string> before;
  for (const auto &entry : std::filesystem::directory_iterator(spooler))
    if (entry.is_regular_file()) before[entry.path().filename().string()] = melv::test::read_file(entry.path());
  // The first form add is what creates the `forms` file at the spooler folder's top level.
  ASSERT_EQ(before.count("forms"), 1u);
  const melv::test::FullDiskRun run =
      melv::test::run_on_full_disk(spooler.string(), before, 0, MELV_SPOOL_TOOL, {"form", "add", "New", "90", "120"});
  if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
  ASSERT_EQ(run.failed, "");
  EXPECT_EQ(run.code, 3) << run.err;
  EXPECT_EQ(run.err, "melvspool: cannot add form 'New': No space left on device\n");
  EXPECT_EQ(run.files, before) << "the forms as they were, no temporary beside them";
}

}  // namespace melvspool_test
}  // namespace

namespace {
namespace melvspool_test {

// The driver's files are read as regular files of at most the tools'
// limit, never waited on: a FIFO, a device or a folder among them, or a
// file past the limit, stops the add at once with nothing installed; an ini
// file the driver would find nothing in is named, rather than its set-up
// left undone without a word.
TEST(Melvspool, AddReadsTheDriversFilesAsRegularFilesOnly) {
  const std::filesystem::path dir = melv::test::root() / "host/driver";
  // Rebuilds the folder for each case: a copy of the fixture without its driver.ini, a driver.ini
  // that lists extra.ini as a dependent file, and then `make`, which creates extra.ini in the form
  // under test.
  const auto with_file = [&](const std::function<void(const std::filesystem::path &)> &make) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    for (const auto &entry : std::filesystem::directory_iterator(kDriverDir))
      if (entry.path().filename() != "driver.ini")
        std::filesystem::copy_file(entry.path(), dir / entry.path().filename());
    melv::test::write_file("host/driver/driver.ini",
                           "[Driver]\nName = Kestro Files Test\nDriverPath = melvgr.dll\nDataFile = kestro.mdd\n"
                           "ConfigFile = melvui.dll\nDependentFiles = melvexc.dll, extra.ini\n");
    make(dir / "extra.ini");
  };
  // The length is given so the embedded NUL bytes are kept, and the literal is split so that E is
  // not read as part of the \x7f escape.
  const std::string binary("\x7f" "ELF\x02\x01\x01\0\0\0\xff\xfe", 12);
  const struct {
    const char *what;
    std::function<void(const std::filesystem::path &)> make;
    int code;
    const char *said;
  } cases[] = {
      {"a FIFO", [](const std::filesystem::path &p) { ::mkfifo(p.c_str(), 0600); }, 3,
       "extra.ini: cannot read: Illegal seek (not a regular file)"},
      {"a link to a FIFO",
       [](const std::filesystem::path &p) {
         ::mkfifo((p.string() + ".fifo").c_str(), 0600);
         // The name extra.ini is a link to the FIFO, so the test shows the tool checks what the
         // link points to.
         std::filesystem::create_symlink(p.string() + ".fifo", p);
       },
       3, "extra.ini: cannot read: Illegal seek (not a regular file)"},
      {"a device", [](const std::filesystem::path &p) { std::filesystem::create_symlink("/dev/zero", p); }, 3,
       "extra.ini: cannot read: Illegal seek (not a regular file)"},
      {"a folder", [](const std::filesystem::path &p) { std::filesystem::create_directories(p); }, 3,
       "extra.ini: cannot read: Is a directory"},
      {"a file past the limit",
       [](const std::filesystem::path &p) {
         // write_file takes a path relative to the state root.
         melv::test::write_file(std::filesystem::relative(p, melv::test::root()), "[us]\n");
         // 64 << 20 is 67108864, so the file is one byte over the 64 MiB limit.
         std::filesystem::resize_file(p, (std::uintmax_t{64} << 20) + 1);
       },
       3, "extra.ini: cannot read: File too large (more than 64 MiB)"},
      {"binary bytes",
       [&](const std::filesystem::path &p) {
         melv::test::write_file(std::filesystem::relative(p, melv::test::root()), binary);
       },
       1, "extra.ini: not an ini file: it holds a NUL byte at offset 7; the driver's set-up would find none"},
      {"text without a section",
       [](const std::filesystem::path &p) {
         melv::test::write_file(std::filesystem::relative(p, melv::test::root()), "NumInstallfiles=1\n");
       },
       1, "extra.ini: not an ini file: it has no [section]"},
      {"an ini file",
       [](const std::filesystem::path &p) {
         melv::test::write_file(std::filesystem::relative(p, melv::test::root()), "; the stamps\n[us]\nStampCount=0\n");
       },
       0, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    with_file(c.make);
    const auto added = melvspool({"add", "Files", "--driver-dir", dir.string()});
    EXPECT_EQ(added.code(), c.code) << added.err;
    EXPECT_NE(added.err.find(c.said), std::string::npos) << added.err;
    // After any refusal the list is empty, which shows nothing was installed.
    EXPECT_EQ(melvspool({"list"}).out, c.code == 0 ? "Files: driver \"Kestro Files Test\", port nul:, attributes "
                                                     "0x00000000, no device mode\n"
                                                   : "no printers\n");
    if (c.code == 0) {
      // Frees the name Files, so a later case can add it again.
      ASSERT_EQ(melvspool({"remove", "Files"}).code(), 0);
    }
  }
}

TEST(Melvspool, FormsAreListedAddedAndDeleted) {
  const auto listed = melvspool({"forms"});
  ASSERT_EQ(listed.code(), 0) << listed.err;
  // The server lists the standard forms before any are added.
  EXPECT_NE(listed.out.find("A4: 210 x 297 mm, standard\n"), std::string::npos);
  EXPECT_NE(listed.out.find("Letter: 215.9 x 279.4 mm, standard\n"), std::string::npos);
  struct Step {
    std::vector<std::string> args;
    int code;
    std::string out;  // or the start of the error text
  };
  // Run in order: Postcard is added first, so the lower-case postcard clashes with it, which shows
  // form names also match without regard to case.
  const Step steps[] = {
      {{"form", "add", "Postcard", "100", "148.5"}, 0, "added form 'Postcard', 100 x 148.5 mm\n"},
      {{"form", "add", "postcard", "100", "148"}, 1, "melvspool: cannot add form 'postcard': a form of that name exists"},
      {{"form", "add", "Zero", "0", "148"}, 2, "melvspool: bad width '0'"},
      {{"form", "add", "Fine", "10.0001", "148"}, 2, "melvspool: bad width '10.0001'"},
      // Options come before or among the operands: "-3" is an option, refused as one.
      {{"form", "add", "Minus", "10", "-3"}, 2, "melvspool: unknown option '-3'"},
      {{"form", "add", "Minus", "10", "--", "-3"}, 2, "melvspool: bad height '-3'"},
      {{"form", "add", "Short", "10"}, 2, "melvspool: form: melvspool form add"},
      {{"form", "delete", "A4"}, 1, "melvspool: cannot delete form 'A4': invalid argument"},
  };
  for (const Step &step : steps) {
    const auto ran = melvspool(step.args);
    // Every step has at least three arguments, so args[2] is always in range.
    EXPECT_EQ(ran.code(), step.code) << step.args[2];
    // Success is checked against standard output, failure against the start of standard error.
    EXPECT_EQ((step.code == 0 ? ran.out : ran.err).substr(0, step.out.size()), step.out);
  }
  EXPECT_NE(melvspool({"forms"}).out.find("Postcard: 100 x 148.5 mm, user\n"), std::string::npos);
  EXPECT_EQ(melvspool({"form", "delete", "Postcard"}).out, "deleted form 'Postcard'\n");
  // After deleting Postcard the list is exactly as it was at the start.
  EXPECT_EQ(melvspool({"forms"}).out, listed.out);
}

TEST(Melvspool, APortFolderReceivesTheJobsAndTheOutputLibraryComesWithTheDriver) {
  // A driver whose ini names the project's output library, which its folder lacks.
  for (const char *file : {"melvgr.dll", "kestro.mdd", "melvui.dll", "melvexc.dll"})
    melv::test::write_file(std::string("host/driver/") + file, melv::test::read_file(kDriverDir + "/" + file));
  melv::test::write_file("host/driver/driver.ini",
                         "[Driver]\nName = Kestro Output Test\nDriverPath = melvgr.dll\nDataFile = kestro.mdd\n"
                         "ConfigFile = melvui.dll\nDependentFiles = melvexc.dll, melvout.DLL\n");
  // A folder under the state root's drives/c, which the tool shows as C:\ports\kestro.
  const std::string port = (melv::test::root() / "drives/c/ports/kestro").string();
  const auto added = melvspool({"add", "Kestro A", "--driver-dir", host_dir("driver"), "--port", port});
  ASSERT_EQ(added.code(), 0) << added.err;
  // The ini names melvout.DLL but the folder lacks it; the tool installs the library from
  // MELV_OUTPUT_LIBRARY under the name and case the ini gives.
  EXPECT_EQ(melv::test::read_file(melv::test::host_path(u"C:\\Windows\\system32\\spool\\drivers\\x64\\3\\melvout.DLL")),
            melv::test::read_file(MELV_OUTPUT_LIBRARY));
  EXPECT_NE(melvspool({"list"}).out.find("port C:\\ports\\kestro,"), std::string::npos);

  print_page(u"Kestro A", u"Letter to Bea", "hello");
  const auto jobs = melvspool({"jobs", "Kestro A"});
  ASSERT_EQ(jobs.code(), 0) << jobs.err;
  EXPECT_EQ(jobs.out, "port folder C:\\ports\\kestro (" + port +
                          ")\njob 1: printed, 1 page, 5 bytes, document \"Letter to Bea\", user \"user\", file 00001.prn\n");
  // The job's bytes land in the port folder as 00001.prn, unchanged.
  EXPECT_EQ(melv::test::read_file(port + "/00001.prn"), "hello");

  // A host folder outside the state root is no port.
  const auto outside = melvspool({"add", "Kestro B", "--driver-dir", host_dir("driver"), "--port", "/tmp"});
  EXPECT_EQ(outside.code(), 2);
  EXPECT_NE(outside.err.find("does not lie below the state root"), std::string::npos);
  EXPECT_EQ(melvspool({"jobs", "Kestro B"}).code(), 3);
}

// The jobs list says what is there, safely: a document's name with control
// bytes (a terminal's colour, a line break) is shown escaped, and a job's
// file is named only while it exists.
TEST(Melvspool, TheJobsListEscapesNamesAndNamesOnlyFilesThatExist) {
  const std::string port = (melv::test::root() / "drives/c/ports/kestro").string();
  ASSERT_EQ(melvspool({"add", "Kestro A", "--driver-dir", kDriverDir, "--port", port}).code(), 0);
  struct Case {
    const char16_t *document;
    bool file_kept;
    std::string shown;  // what the list shows of the job
  };
  // The first name holds ESC and a line feed, shown as \x1b and \x0a. For the second case `shown`
  // is only the file name, and file_kept false requires it to be absent from the list.
  const Case cases[] = {
      {u"\x1b[31mred\nsecond line", true,
       "job 1: printed, 1 page, 2 bytes, document \"\\x1b[31mred\\x0asecond line\", user \"user\", file 00001.prn\n"},
      {u"Letter to Bea", false, "00002.prn"},
  };
  // Both jobs print in order, as jobs 1 and 2, with files 00001.prn and 00002.prn.
  for (const Case &c : cases) print_page(u"Kestro A", c.document, "hi");
  // Removes the second job's file, so the list must omit that file's name.
  std::filesystem::remove(port + "/00002.prn");
  const auto jobs = melvspool({"jobs", "Kestro A"});
  ASSERT_EQ(jobs.code(), 0) << jobs.err;
  for (const Case &c : cases)
    EXPECT_EQ(jobs.out.find(c.shown) != std::string::npos, c.file_kept) << c.shown << " in:\n" << jobs.out;
}

}  // namespace melvspool_test
}  // namespace
