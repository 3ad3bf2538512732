// The forms and jobs commands of melvspool.
#include "queue_commands.hpp"

#include <sys/stat.h>

#include <charconv>
#include <cstdio>
#include <cstring>

#include "commands.hpp"
#include "plat/errors.h"
#include "plat/host.h"
#include "plat/spooler.h"
#include "tool_convention.hpp"
#include "values.hpp"

namespace melv::spool {

namespace {

// Thousandths of a millimetre. parse_millimetres checks the whole millimetres against it before
// multiplying by 1000, so the product cannot overflow, and then holds the total to it exactly.
constexpr LONG kMaxThousandths = 10'000'000;  // ten metres

// A name from the spooler, which any program may have given: escaped.
std::string text(LPCWSTR p) { return p == nullptr ? std::string() : melv::tool::escaped(to_utf8(p)); }

// 210000 -> "210", 215900 -> "215.9".
std::string millimetres(LONG thousandths) {
  char buffer[32];
  // Three decimals always, so a dot is present and the trimming below stops at it: 215900 gives
  // "215.900", then "215.9"; 210000 gives "210.000", then "210." and finally "210".
  std::snprintf(buffer, sizeof buffer, "%ld.%03ld", static_cast<long>(thousandths / 1000),
                static_cast<long>(thousandths % 1000));
  std::string shown = buffer;
  while (shown.back() == '0') shown.pop_back();
  if (shown.back() == '.') shown.pop_back();
  return shown;
}

constexpr melv::tool::Tool kTool{"melvspool", ""};

// Prints "melvspool: MESSAGE" with the message escaped, and answers the tools' faults exit code.
int refused(std::ostream &err, const std::string &message) {
  err << kTool.name << ": " << melv::tool::escaped(message) << "\n";
  return melv::tool::kExitFaults;
}

int usage(std::ostream &err, const std::string &message) { return melv::tool::usage_error(kTool, err, message); }

// A handle that closes itself.
struct Handle {
  // Filled by OpenPrinterW; the destructor closes it on every return path, and an open that failed
  // and left it null closes nothing.
  HANDLE h = nullptr;
  ~Handle() {
    if (h != nullptr) ClosePrinter(h);
  }
};

// Two-call queries into a block.
template <typename Call>
bool two_calls(std::vector<BYTE> &block, Call call) {
  // The block starts empty, so the first call only reports the size it needs. The block grows to
  // that size and the call repeats, again if the set grew meanwhile. Any other error, or a needed
  // size no larger than the block, ends with false instead of looping forever.
  DWORD needed = 0;
  block.clear();
  while (!call(block.data(), static_cast<DWORD>(block.size()), &needed)) {
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed <= block.size()) return false;
    block.resize(needed);
  }
  return true;
}

const char *job_state(DWORD status) {
  // The error bit is tested first, so a job marked both failed and printed shows as failed.
  if ((status & JOB_STATUS_ERROR) != 0) return "failed";
  if ((status & JOB_STATUS_PRINTED) != 0) return "printed";
  return "spooling";
}

}  // namespace

bool parse_millimetres(std::string_view value, LONG &thousandths) {
  // Splits at the first dot. A second dot lands in the fraction and fails the digit check below,
  // as do signs and spaces.
  const size_t dot = value.find('.');
  const std::string_view whole = value.substr(0, dot);
  const std::string_view part = dot == std::string_view::npos ? std::string_view() : value.substr(dot + 1);
  // Refused: no whole part (".5"), more than three decimals, or a dot with nothing after it
  // ("5.").
  if (whole.empty() || part.size() > 3 || (dot != std::string_view::npos && part.empty())) return false;
  long long mm = 0, fraction = 0;
  for (const std::string_view digits : {whole, part})
    for (const char c : digits)
      if (c < '0' || c > '9') return false;
  if (std::from_chars(whole.data(), whole.data() + whole.size(), mm).ec != std::errc() || mm > kMaxThousandths)
    return false;
  if (!part.empty()) {
    // Cannot fail here: at most three digits, each already checked. The loop then scales by the
    // digits missing: "9" becomes 900 and "05" becomes 50, so "215.9" totals 215 * 1000 + 900 =
    // 215900.
    std::from_chars(part.data(), part.data() + part.size(), fraction);
    for (size_t i = part.size(); i < 3; ++i) fraction *= 10;
  }
  const long long total = mm * 1000 + fraction;
  // Zero is refused; "10000" (10,000,000) is the largest value accepted.
  if (total <= 0 || total > kMaxThousandths) return false;
  thousandths = static_cast<LONG>(total);
  return true;
}

int list_forms(std::ostream &out, std::ostream &err, const std::vector<std::string> &args) {
  if (args.size() != 1) return usage(err, "forms takes no arguments");
  Handle server;
  if (!OpenPrinterW(nullptr, &server.h, nullptr)) return refused(err, "cannot open the print server: " + error_text(GetLastError()));
  std::vector<BYTE> block;
  DWORD count = 0;
  if (!two_calls(block, [&](LPBYTE b, DWORD size, LPDWORD needed) {
        return EnumFormsW(server.h, 1, b, size, needed, &count);
      }))
    return refused(err, "cannot list the forms: " + error_text(GetLastError()));
  for (DWORD i = 0; i < count; ++i) {
    FORM_INFO_1W form;
    // Each record is copied out of the byte block rather than cast in place; its name pointer
    // still points into `block`.
    std::memcpy(&form, block.data() + i * sizeof form, sizeof form);
    // Only the exact FORM_BUILTIN flag counts as standard; any other flag value is shown as user.
    out << text(form.pName) << ": " << millimetres(form.Size.cx) << " x " << millimetres(form.Size.cy) << " mm, "
        << (form.Flags == FORM_BUILTIN ? "standard" : "user") << "\n";
  }
  return 0;
}

int change_form(std::ostream &out, std::ostream &err, const std::vector<std::string> &args) {
  // The counts include the command word: "form add NAME W H" is five arguments, "form delete NAME"
  // is three.
  const bool adding = args.size() == 5 && args[1] == "add";
  const bool deleting = args.size() == 3 && args[1] == "delete";
  if (!adding && !deleting) return usage(err, "form: melvspool form add NAME WIDTH HEIGHT, or form delete NAME");
  const std::u16string name = to_utf16(args[2]);
  // The name points into `name`, which outlives the AddFormW call; the cast only meets the API's
  // non-const parameter.
  FORM_INFO_1W form{FORM_USER, const_cast<LPWSTR>(name.c_str()), {0, 0}, {0, 0, 0, 0}};
  if (adding) {
    for (int i = 0; i < 2; ++i) {
      LONG &size = i == 0 ? form.Size.cx : form.Size.cy;
      if (!parse_millimetres(args[3 + i], size)) {
        return usage(err, std::string("bad ") + (i == 0 ? "width" : "height") + " '" + melv::tool::escaped(args[3 + i]) +
                              "': millimetres above 0 and up to 10000, with up to three decimals");
      }
    }
    form.ImageableArea = {0, 0, form.Size.cx, form.Size.cy};
  }
  Handle server;
  // Changing forms opens the server for administration, whereas listing opens it with no access
  // asked.
  PRINTER_DEFAULTSW administer{nullptr, nullptr, SERVER_ALL_ACCESS};
  if (!OpenPrinterW(nullptr, &server.h, &administer))
    return refused(err, "cannot open the print server: " + error_text(GetLastError()));
  const BOOL done = adding ? AddFormW(server.h, 1, reinterpret_cast<LPBYTE>(&form))
                           : DeleteFormW(server.h, const_cast<LPWSTR>(name.c_str()));
  if (!done) {
    const DWORD error = GetLastError();
    return change_not_made(err, std::string("cannot ") + (adding ? "add" : "delete") + " form '" + args[2] + "'",
                           error);
  }
  if (adding)
    out << "added form '" << melv::tool::escaped(args[2]) << "', " << millimetres(form.Size.cx) << " x " << millimetres(form.Size.cy)
        << " mm\n";
  else
    out << "deleted form '" << melv::tool::escaped(args[2]) << "'\n";
  return 0;
}

int list_jobs(std::ostream &out, std::ostream &err, const std::vector<std::string> &args) {
  if (args.size() != 2) return usage(err, "jobs: melvspool jobs NAME");
  Handle printer;
  PRINTER_DEFAULTSW read{nullptr, nullptr, PRINTER_READ};
  if (!OpenPrinterW(to_utf16(args[1]).c_str(), &printer.h, &read)) return printer_not_opened(err, args[1], GetLastError());
  WCHAR folder[MAX_PATH];
  const DWORD length = PlatSpoolerPortFolder(printer.h, folder, MAX_PATH);
  // A length of 0 is a failure, and one of MAX_PATH or more is a folder that did not fit.
  if (length == 0 || length >= MAX_PATH) return refused(err, "cannot find the port folder: " + error_text(GetLastError()));
  char host[4096];
  const DWORD host_size = PlatHostPath(folder, host, sizeof host);
  // Without a host path the folder is shown bare and no job file is looked for.
  const bool hosted = host_size > 0 && host_size < sizeof host;
  out << "port folder " << text(folder);
  if (hosted) out << " (" << melv::tool::escaped(host) << ")";
  out << "\n";
  std::vector<BYTE> block;
  DWORD count = 0;
  if (!two_calls(block, [&](LPBYTE b, DWORD size, LPDWORD needed) {
        // From the first job, up to 0xFFFFFFFF jobs at level 2, which carries status, pages, size,
        // document and user.
        return EnumJobsW(printer.h, 0, 0xFFFFFFFF, 2, b, size, needed, &count);
      }))
    return refused(err, "cannot list the jobs: " + error_text(GetLastError()));
  if (count == 0) out << "no jobs\n";
  for (DWORD i = 0; i < count; ++i) {
    JOB_INFO_2W job;
    std::memcpy(&job, block.data() + i * sizeof job, sizeof job);
    char id[16];
    // Zero-padded to five digits, so job 42 is looked for as 00042.prn in the port folder. Ids
    // above 99999 print in full, which the 16 bytes hold.
    std::snprintf(id, sizeof id, "%05u", static_cast<unsigned>(job.JobId));
    out << "job " << job.JobId << ": " << job_state(job.Status) << ", " << job.TotalPages
        << (job.TotalPages == 1 ? " page, " : " pages, ") << job.Size << " bytes, document \"" << text(job.pDocument)
        << "\", user \"" << text(job.pUserName) << "\"";
    // A job file someone took away (melvprint moves its own) is named no more.
    struct stat data {};
    if ((job.Status & JOB_STATUS_PRINTED) != 0 && hosted &&
        ::stat((std::string(host) + "/" + id + ".prn").c_str(), &data) == 0)
      out << ", file " << id << ".prn";
    out << "\n";
  }
  return 0;
}

}  // namespace melv::spool
