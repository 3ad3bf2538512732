// Values through melvjc as a user gives them, from one line of standard
// input or on the command line, into a printer's job-control library: a
// value is set whole or refused, and a refusal changes nothing (never a
// value removed by a read that came to nothing); standard input is read no
// further than the line's end, and never past the longest value.
//
// The input: a byte choosing the code, a byte choosing how the value comes
// (bit 0: standard input, else the command line), then the value's bytes.
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "commands.hpp"
#include "melvjc.hpp"
#include "plat/module.h"
#include "plat/spooler.h"
#include "tool_convention.hpp"

namespace {

constexpr const char *kPrinter = "Kestro A";
// The library's longest text in UTF-8: what melvjc reads of a line at most.
constexpr std::size_t kLongestLine = 3072;

// The codes as a user names them, and how `get` shows a value set.
enum class Shows { text, secret, other };  // other: a number, or nothing (set only)
struct Code {
  const char *name;
  Shows shows;
};
constexpr Code kCodes[] = {{"user-code", Shows::text},        {"owner", Shows::text},
                           {"job-password", Shows::secret},   {"user-id", Shows::text},
                           {"document", Shows::text},         {"tel-number", Shows::text},
                           {"tel-line", Shows::text},         {"stored-password", Shows::secret},
                           {"auth-user", Shows::secret},      {"auth-password", Shows::secret},
                           {"network-key", Shows::secret},    {"auth-flags", Shows::other},
                           {"language", Shows::other},        {"pdl", Shows::other}};

// A fresh state root with a printer whose driver folder holds the
// job-control library (melvspool adds the build's with this driver).
void SetUpPrinter() {
  const char *under = std::getenv("MELVPLAT_ROOT");
  std::string root = std::string(under != nullptr && *under != 0 ? under : "/tmp") + "/melvjc.XXXXXX";
  if (::mkdtemp(root.data()) == nullptr) abort();
  ::setenv("MELVPLAT_ROOT", root.c_str(), 1);
  std::istringstream in;
  std::ostringstream out, err;
  if (melv::spool::run({"add", kPrinter, "--driver-dir", MELV_SPOOL_DRIVER}, in, out, err) != 0) {
    fprintf(stderr, "%s", err.str().c_str());
    abort();
  }
  // Held loaded for the run: each input's melvjc loads and frees it, and a
  // library unloaded would take its coverage counters with it.
  WCHAR folder[MAX_PATH];
  DWORD needed = 0;
  if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder), sizeof folder, &needed) ||
      LoadLibraryW((std::u16string(folder) + u"\\3\\NRVJC64.DLL").c_str()) == nullptr)
    abort();
}

struct Run {
  int code;
  std::string out, err;
};

Run Melvjc(const std::vector<std::string> &args, int input) {
  std::ostringstream out, err;
  const int code = melv::jc::Main(args, input, out, err);
  return {code, out.str(), err.str()};
}

// What `get` shows of a code: its line, or the refusal's.
std::string Shown(const char *code) {
  const Run shown = Melvjc({kPrinter, "get", code}, -1);
  return shown.out + shown.err;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool ready = (SetUpPrinter(), true);
  (void)ready;
  if (size < 2) return 0;
  const Code &chosen = kCodes[data[0] % (sizeof kCodes / sizeof *kCodes)];
  const char *code = chosen.name;
  const bool from_input = (data[1] & 1) != 0;
  std::string bytes(reinterpret_cast<const char *>(data) + 2, size - 2);
  const int input = ::memfd_create("value", MFD_CLOEXEC);
  if (input < 0) abort();
  if (from_input && ::write(input, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) abort();
  ::lseek(input, 0, SEEK_SET);
  // A command line holds no NUL.
  if (!from_input) bytes = bytes.substr(0, bytes.find('\0'));

  const std::string before = Shown(code);
  const Run set = Melvjc({kPrinter, "set", code, from_input ? "-" : bytes}, input);
  const auto taken = static_cast<std::size_t>(::lseek(input, 0, SEEK_CUR));
  ::close(input);
  const std::string after = Shown(code);
  // A command line's value that begins with '-' reads as an option.
  const bool option = !from_input && bytes.size() > 1 && bytes[0] == '-';
  if (set.code != 0 && set.code != 1 && set.code != 3 && !(option && set.code == 2)) abort();
  if (set.code != 0 && after != before) abort();  // a refusal changes nothing
  if (set.code != 0 && set.err.empty()) abort();   // and says why
  if (from_input) {
    const std::size_t end = std::min(bytes.find('\n'), bytes.size());
    if (taken > std::min(end + 1, kLongestLine + 2)) abort();  // read no further than needed
    std::string line = bytes.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (bytes.empty() && set.code == 0) abort();  // no line sets nothing
    if (line.size() > kLongestLine && set.code == 0) abort();
    bytes = line;
  } else if (taken != 0) {
    abort();
  }
  // A value set shows as given: a plain text as it is, a secret as set,
  // an empty one as none.
  if (set.code != 0 || chosen.shows == Shows::other || melv::tool::escaped(bytes) != bytes) return 0;
  const std::string label = std::string(code) + " (";
  const std::string expected = bytes.empty()                   ? "melvjc: " + std::string(code)
                               : chosen.shows == Shows::secret ? ": set, not shown\n"
                                                               : ": " + bytes + "\n";
  if (bytes.empty() ? after.rfind(expected, 0) != 0 || !after.ends_with(": not set\n")
                    : after.rfind(label, 0) != 0 || !after.ends_with(expected))
    abort();
  return 0;
}
