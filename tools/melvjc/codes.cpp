// melvjc's table of job-control codes.
#include "codes.hpp"

#include <charconv>
#include <iterator>

#include "plat/jobcontrol.h"

namespace melv::jc {

namespace {

// Each row holds the code, the name, then the secret, settable and readable flags. The last three
// rows are not readable, so listing and `clear` skip them.
constexpr CodeName kCodes[] = {
    {JC_CODE_USER_CODE, "user-code", false, true, true},
    {JC_CODE_OWNER_NAME, "owner", false, true, true},
    {JC_CODE_JOB_PASSWORD, "job-password", true, true, true},
    {JC_CODE_USER_ID, "user-id", false, true, true},
    {JC_CODE_DOCUMENT_NAME, "document", false, true, true},
    {JC_CODE_TEL_NUMBER, "tel-number", false, true, true},
    {JC_CODE_TEL_LINE, "tel-line", false, true, true},
    {JC_CODE_STORED_PASSWORD, "stored-password", true, true, true},
    {JC_CODE_AUTH_USER_NAME, "auth-user", true, true, true},
    {JC_CODE_AUTH_PASSWORD, "auth-password", true, true, true},
    {JC_CODE_AUTH_NETWORK_KEY, "network-key", true, true, true},
    {kAuthFlags, "auth-flags", false, true, true},
    {JC_CODE_PDL_NAME, "pdl", false, true, false},
    {JC_CODE_DRIVER_VERSION, "driver-version", false, true, false},
    {JC_CODE_LANGUAGE, "language", false, true, false},
};

}  // namespace

const CodeName *find_code(std::string_view given) {
  unsigned number = 0;
  // std::from_chars reads decimal only, with no sign, space or 0x prefix. So "0x3", "-1" or "3a"
  // are not numeric and are matched by name alone.
  const auto parsed = std::from_chars(given.data(), given.data() + given.size(), number);
  const bool numeric = !given.empty() && parsed.ec == std::errc() && parsed.ptr == given.data() + given.size();
  // The first row that matches wins. A number never selects kAuthFlags, so "65545" finds nothing
  // and the flags word is reached only by the name "auth-flags".
  for (const CodeName &c : kCodes)
    if ((numeric && c.code == number && c.code != kAuthFlags) || given == c.name) return &c;
  return nullptr;
}

// The range covers every row of kCodes, the unreadable ones too; callers filter on `readable`.
const CodeName *codes_begin() { return std::begin(kCodes); }
const CodeName *codes_end() { return std::end(kCodes); }

}  // namespace melv::jc
