// The job-control client's reads and writes against a job-control library
// whose every answer comes from the input: attribute words, size answers of
// any size, results, and the texts a value fill delivers. The first three
// bytes choose the request (read, write, clear and write) and the option
// word. Every text the client sends must be terminated within the size it
// states, and every item it fills must stay terminated.
#include <stdio.h>
#include <stdlib.h>

#include <cstdint>
#include <cstring>

#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_types.hpp"
#include "core/persistence/job_control.hpp"
#include "fuzz_answers.hpp"
#include "fuzz_printer.hpp"
#include "plat/jobcontrol.h"

namespace {

namespace item = melv::item;

struct Answers : melv::fuzz::InputAnswers {
  DWORD result() {
    static constexpr DWORD kResults[] = {0, JC_SIZE_RETURNED, ERROR_INVALID_DATA, ERROR_ACCESS_DENIED, 0, 0};
    return kResults[byte() % 6];
  }
};
Answers g_answers;

void Check(bool condition, const char *what) {
  if (condition) return;
  fprintf(stderr, "job control: %s\n", what);
  __builtin_trap();
}

DWORD WINAPI Open(LPCWSTR, HANDLE *connection) {
  *connection = reinterpret_cast<HANDLE>(1);
  return 0;
}
DWORD WINAPI Close(HANDLE) { return 0; }

DWORD WINAPI GetValue(HANDLE, DWORD, DWORD, PVOID buffer, DWORD size, LPDWORD needed) {
  const DWORD result = g_answers.result();
  const uint32_t claimed = g_answers.byte() & 1 ? g_answers.word() : g_answers.byte();
  if (needed) *needed = claimed;
  if (buffer) {
    // The client's block holds `size` bytes: fill them all.
    auto *bytes = static_cast<uint8_t *>(buffer);
    for (DWORD i = 0; i < size; ++i) bytes[i] = g_answers.byte();
  }
  return result;
}

DWORD WINAPI SetValue(HANDLE, DWORD code, DWORD kind, LPCVOID buffer, DWORD size) {
  Check(buffer != nullptr, "a value sent without a buffer");
  if (kind == JC_KIND_NUMBER) {
    Check(size == 4, "a number of another size");
  } else {
    const auto *text = static_cast<const char16_t *>(buffer);
    bool terminated = false;
    for (DWORD i = 0; i < size / 2 && !terminated; ++i) terminated = text[i] == 0;
    Check(terminated, "a text sent without its terminator");
  }
  (void)code;
  return g_answers.result();
}

DWORD WINAPI Call(HANDLE, DWORD) { return 0; }
DWORD WINAPI SetLanguage(HANDLE, DWORD, const JC_LANGUAGE *) { return 0; }
DWORD WINAPI Access(HANDLE, DWORD, DWORD) { return 0; }

DWORD WINAPI GetTypedValue(HANDLE, DWORD, DWORD, DWORD, PVOID buffer, DWORD size, LPDWORD needed) {
  if (needed) *needed = 4;
  const uint32_t value = g_answers.word();
  if (buffer && size >= 4) std::memcpy(buffer, &value, 4);
  return g_answers.result();
}

DWORD WINAPI GetAttributes(HANDLE, DWORD, LPDWORD attributes) {
  *attributes = g_answers.byte();
  return g_answers.result();
}

const JOBCONTROLOPS kOps = {Open, Close, GetValue, SetValue, Call, SetLanguage, Access, GetTypedValue, GetAttributes};

constexpr uint16_t kTextItems[] = {item::kdmUserCode,     item::kdmOwnerName,      item::kdmJOBPassword,
                                   item::kdmUserID,       item::kdmDocumentName,   item::kdmTelNo,
                                   item::kdmStoredPassword, item::wdmAuthenticationUserName,
                                   item::wdmAuthenticationPassword, item::wdmAuthenticationNetworkKey};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static melv::fuzz::FuzzPrinter printer = melv::fuzz::OpenFuzzPrinter();
  SettingsContext *context = printer.context;
  if (size < 3) return 0;
  std::memcpy(context->buffer, printer.fresh.data(), printer.fresh.size());
  static constexpr uint32_t kRequests[] = {kJobControlRead, kJobControlWrite, kJobControlClearWrite};
  const uint32_t request = kRequests[data[0] % 3];
  const uint32_t option = data[1] | (uint32_t{data[2]} << 8);
  g_answers = Answers{{data + 3, size - 3, 0}};
  // The library as a load and open would have left it.
  JobControlClient &client = context->work->jobControl;
  client.ops = &kOps;
  client.connection = reinterpret_cast<HANDLE>(1);
  client.interfaceId = data[0] & 0x80 ? 516 : JC_INTERFACE_JOB_CONTROL;
  PerJobControlRequest(context, request, option);
  for (uint16_t id : kTextItems) {
    const ItemDescriptor *d = CfgFindDescriptor(context, id);
    const uint8_t *text = CfgGetItemAddress(context, d);
    Check(std::memchr(text, 0, SizeOfWord(d->sizeWord)) != nullptr, "an item without its terminator");
  }
  client = JobControlClient{};
  return 0;
}
