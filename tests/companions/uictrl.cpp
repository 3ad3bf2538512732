// Stand-in for a UI-control plug-in (plat/uicontrol.h): it answers the
// copy-guard and watermark capabilities as the ini beside it says, checks
// its arguments as an outside library must and records every call, so the
// settings library's plug-in query can be tested on both of its branches.
#include <cstring>
#include <mutex>
#include <string>

#include "companion.hpp"
#include "live_set.hpp"
#include "plat/errors.h"
#include "plat/module.h"
#include "plat/profile.h"
#include "plat/spooler.h"
#include "plat/uicontrol.h"

namespace {

using melv::companion::record;

// What one capability answers.
enum class Answer { Takes, Declines, Silent };

// One opened plug-in instance with its copy-guard and watermark answers, read from the ini once
// when Open runs, so a later edit of the ini changes only instances opened after it.
struct Instance {
  Answer copy_guard = Answer::Silent;
  Answer watermark = Answer::Silent;
};

// The instances handed out and not yet closed: Open adds, Query looks up and Close removes, so a
// handle that never came from Open, or was closed already, is refused with ERROR_INVALID_HANDLE.
melv::companion::LiveSet<Instance> &instances() {
  static melv::companion::LiveSet<Instance> live;
  return live;
}

// Counts the interface tables UICTRLGetInterface has handed out without a matching
// UICTRLDisposeInterface; the mutex covers every change of the count and the dispose check.
std::mutex tables_lock;
int tables_out = 0;

using melv::companion::answer_false;
using melv::companion::answer_true;
using melv::companion::faulted;

// The settings ini: this library's file name with ".ini".
std::u16string settings_file() {
  WCHAR path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(melv::companion::module(), path, MAX_PATH);
  // A failed or truncated module path gives an empty name rather than a cut one.
  if (length == 0 || length >= MAX_PATH) return {};
  std::u16string file(path, length);
  const size_t dot = file.rfind(u'.');
  if (dot != std::u16string::npos && dot > file.rfind(u'\\')) file.resize(dot);
  return file + u".ini";
}

Answer read_answer(const std::u16string &ini, const char16_t *key) {
  WCHAR value[16] = {};
  // A missing key reads as "none"; only the exact texts "1" and "0" choose an answer, and any
  // other text leaves the capability silent.
  GetPrivateProfileStringW(u"UIControl", key, u"none", value, 16, ini.c_str());
  const std::u16string text(value);
  if (text == u"1") return Answer::Takes;
  if (text == u"0") return Answer::Declines;
  return Answer::Silent;
}

BOOL WINAPI Open(HANDLE hPrinter, HANDLE *phInstance) {
  if (faulted("Open", "Open")) return FALSE;
  if (phInstance == nullptr) return answer_false("Open", ERROR_INVALID_PARAMETER);
  *phInstance = nullptr;
  // phInstance is already null at this point, so each later failure leaves the caller without a
  // handle.
  DWORD needed = 0;
  // Only a live printer handle answers the size of its record.
  if (GetPrinterW(hPrinter, 2, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER)
    return answer_false("Open", ERROR_INVALID_HANDLE);
  const std::u16string ini = settings_file();
  // The live set owns the instance from here until Close takes it back and deletes it.
  auto *instance = new Instance{read_answer(ini, u"CopyGuard"), read_answer(ini, u"WaterMark")};
  instances().add(instance);
  *phInstance = instance;
  return answer_true("Open");
}

BOOL WINAPI Close(HANDLE hInstance) {
  if (faulted("Close", "Close")) return FALSE;
  // take removes the instance, so a second Close with the same handle fails.
  Instance *instance = instances().take(hInstance);
  if (instance == nullptr) return answer_false("Close", ERROR_INVALID_HANDLE);
  delete instance;
  return answer_true("Close");
}

BOOL WINAPI Query(HANDLE hInstance, DWORD dwCapability, LPDWORD pdwValue) {
  const std::string line = "Query " + std::to_string(dwCapability);
  if (faulted("Query", line)) return FALSE;
  const Instance *instance = instances().find(hInstance);
  if (instance == nullptr) return answer_false(line, ERROR_INVALID_HANDLE);
  if (pdwValue == nullptr) return answer_false(line, ERROR_INVALID_PARAMETER);
  // Any capability other than these two is silent, which Query reports as ERROR_NOT_SUPPORTED.
  const Answer answer = dwCapability == UICTRL_CAP_COPY_GUARD ? instance->copy_guard
                        : dwCapability == UICTRL_CAP_WATERMARK ? instance->watermark
                                                                : Answer::Silent;
  if (answer == Answer::Silent) return answer_false(line, ERROR_NOT_SUPPORTED);
  *pdwValue = answer == Answer::Takes ? 1 : 0;
  // The record carries the value given, e.g. "Query <n> value 1" for a capability that takes.
  return answer_true(line + " value " + std::to_string(*pdwValue));
}

const UICTRLOPS kOperations = {UICTRL_INTERFACE, sizeof(UICTRLOPS), nullptr, Open, Close, Query};

}  // namespace

MELV_COMPANION_DLLMAIN();

extern "C" {

PLATAPI BOOL WINAPI UICTRLGetInterface(DWORD dwInterface, PVOID *ppInterface) {
  const std::string line = "UICTRLGetInterface " + std::to_string(dwInterface);
  if (faulted("UICTRLGetInterface", line)) return FALSE;
  // A non-zero refusal becomes the error code of the failed call, and it is checked before the
  // arguments.
  if (const DWORD refused = melv::companion::init_refusal(); refused != 0) return answer_false(line, refused);
  if (ppInterface == nullptr || dwInterface != UICTRL_INTERFACE) return answer_false(line, ERROR_INVALID_PARAMETER);
  {
    std::lock_guard<std::mutex> guard(tables_lock);
    ++tables_out;
  }
  *ppInterface = const_cast<UICTRLOPS *>(&kOperations);
  return answer_true(line);
}

PLATAPI void WINAPI UICTRLDisposeInterface(PVOID pInterface) {
  if (faulted("UICTRLDisposeInterface", "UICTRLDisposeInterface")) return;
  std::lock_guard<std::mutex> guard(tables_lock);
  // Only that table is accepted, and only while the count is above zero, so a dispose with no
  // table out is refused and the count never drops below zero.
  if (pInterface != &kOperations || tables_out == 0) {
    answer_false("UICTRLDisposeInterface", ERROR_INVALID_PARAMETER);
    return;
  }
  --tables_out;
  answer_true("UICTRLDisposeInterface");
}

}  // extern "C"
