// A program of the command-string interface on the test printer: the input
// splits at NUL bytes into a command base and update lines. Every result is
// one the interface names, a refused base leaves the handle as opened, and
// every kept and change text parses line by line with needed sizes equal
// to its length.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "command/command_text.hpp"
#include "command/exc_handle.hpp"
#include "fuzz_printer.hpp"

namespace {

ExcHandle *Handle() {
  static melv::fuzz::FuzzPrinter printer = melv::fuzz::OpenFuzzPrinter();
  static ExcHandle *handle = CmdGetExclusive("Kestro A");
  if (!printer.context || !handle) abort();
  return handle;
}

void CheckResult(int32_t result) {
  if (result != 0 && result != 1 && result != -1 && result != -2) abort();
}

// The text parses line by line to its end, and its needed size is its
// length with the NUL.
template <typename Fetch>
void CheckText(Fetch fetch) {
  int32_t needed = -1;
  if (fetch(0, nullptr, &needed) == 0) {
    if (needed != 0) abort();
    return;
  }
  std::vector<char> text(static_cast<size_t>(needed));
  if (fetch(needed, text.data(), &needed) != 0) abort();
  if (text.back() != 0 || std::strlen(text.data()) + 1 != text.size()) abort();
  char name[kExcTokenBytes], value[kExcTokenBytes];
  for (const char *p = text.data();;) {
    const int n = ExcParseLine(p, name, value);
    if (n < 0) abort();
    if (n == 0) break;
    p += n;
  }
}

void CheckTexts(ExcHandle *handle) {
  CheckText([&](int32_t s, char *b, int32_t *n) { return CmdGetCommandBase(handle, s, b, n); });
  CheckText([&](int32_t s, char *b, int32_t *n) { return CmdGetCommandChange(handle, s, b, n); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  ExcHandle *handle = Handle();
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0)
      parts.emplace_back();
    else
      parts.back() += static_cast<char>(data[i]);
  }
  int32_t needed = -1;
  const int32_t based = CmdSetCommandBase(handle, parts[0].c_str(), &needed);
  CheckResult(based);
  if (based < 0) {
    if (handle->commandLength != 0 || handle->changeLength != 0) abort();
    for (uint32_t p = 0; p < kExcPositions; ++p)
      if (handle->setFlags[p]) abort();
  }
  CheckTexts(handle);
  for (size_t i = 1; i < parts.size() && i < 16; ++i) {
    const int32_t updated = CmdUpdateCommand(handle, parts[i].c_str(), &needed);
    if (updated == -2) abort();
    CheckResult(updated);
    CheckTexts(handle);
  }
  return 0;
}
