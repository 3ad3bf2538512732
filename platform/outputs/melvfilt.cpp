// "melvfilt.dll", the sample output-filter plug-in (plat/output.h): it opens
// the next entry of the chain it is given (another filter or the output
// library), passes every byte on, counts what it passed, and can add a mark
// of its own so that a reader of the job sees which filters ran, in order.
//
// Its settings are an ini file named after its chain entry with the
// extension ".ini" ("C:\...\melvfilt.dll" reads "C:\...\melvfilt.ini"),
// section [Filter]:
//   Comment = TEXT   at the end of each document, one PJL text block (code
//                    0xF3, three zero bytes, the 32-bit length, then
//                    "@PJL COMMENT TEXT" and CR LF) goes on after the data,
//                    so the stream stays one a MELV reader takes.
// After each document it writes what it did into the same file, section
// [LastDocument]: "BytesIn" (bytes it was given), "BytesOut" (bytes it passed
// on, its mark included), "Pages" and "Job" (the job id).
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "plat/errors.h"
#include "plat/module.h"
#include "plat/output.h"
#include "plat/profile.h"
#include "plat/text.h"

namespace {

constexpr BYTE kJobTextBlock = 0xF3;
constexpr size_t kMaxComment = 200;

// What this filter writes to: a filter's instance or the output library's.
struct Next {
  HMODULE module = nullptr;
  // A filter.
  IMELVFILTER *filter = nullptr;
  PFN_IMELVDisposeInterface dispose = nullptr;
  // The output library.
  PFN_DrvSplStartDoc start_doc = nullptr;
  PFN_DrvSplStartPage start_page = nullptr;
  PFN_DrvSplWritePrinter write = nullptr;
  PFN_DrvSplEndPage end_page = nullptr;
  PFN_DrvSplEndDoc end_doc = nullptr;
  PFN_DrvSplClose close = nullptr;
  HANDLE output = nullptr;  // the next one's output handle
};

struct Instance {
  Next next;
  std::u16string settings;  // the ini file
  std::string comment;
  unsigned long long bytes_in = 0;
  unsigned long long bytes_out = 0;
  DWORD pages = 0;
  DWORD job = 0;
};

std::mutex live_lock;
std::set<Instance *> &live() {
  static std::set<Instance *> instances;
  return instances;
}

Instance *instance_of(HANDLE handle) {
  std::lock_guard<std::mutex> guard(live_lock);
  const auto found = live().find(static_cast<Instance *>(handle));
  return found == live().end() ? nullptr : *found;
}

BOOL fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

std::u16string wide(const char *text) {
  const int units = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (units <= 0) return {};
  std::u16string out(static_cast<size_t>(units), u'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, reinterpret_cast<LPWSTR>(out.data()), units);
  out.resize(static_cast<size_t>(units) - 1);
  return out;
}

// "<entry without its extension>.ini".
std::u16string settings_file(const char *entry) {
  std::u16string path = wide(entry);
  const size_t slash = path.rfind(u'\\');
  const size_t dot = path.rfind(u'.');
  if (dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash)) path.resize(dot);
  return path + u".ini";
}

std::string read_comment(const std::u16string &file) {
  WCHAR text[kMaxComment + 1] = {};
  GetPrivateProfileStringW(u"Filter", u"Comment", u"", text, kMaxComment + 1, file.c_str());
  std::string out;
  for (const WCHAR *p = text; *p != 0; ++p) out += *p < 0x80 ? static_cast<char>(*p) : '?';
  return out;
}

void record_number(const Instance &instance, const char16_t *key, unsigned long long value) {
  const std::u16string text = wide(std::to_string(value).c_str());
  WritePrivateProfileStringW(u"LastDocument", key, text.c_str(), instance.settings.c_str());
}

template <typename T>
T export_of(HMODULE module, const char *name) {
  return reinterpret_cast<T>(GetProcAddress(module, name));
}

// Binds the chain's entry 1 (a filter gets the list from there on).
bool open_next(const IMELVPATHLIST &paths, Next &next) {
  next.module = LoadLibraryA(paths.ppszPaths[1]);
  if (next.module == nullptr) return false;
  if (auto get = export_of<PFN_IMELVGetInterface>(next.module, "IMELVGetInterface")) {
    PVOID table = nullptr;
    next.dispose = export_of<PFN_IMELVDisposeInterface>(next.module, "IMELVDisposeInterface");
    if (!get(IMELV_FILTER_INTERFACE, &table) || table == nullptr) {
      SetLastError(ERROR_INVALID_FUNCTION);
      return false;
    }
    next.filter = static_cast<IMELVFILTER *>(table);
    const IMELVPATHLIST rest{paths.cPaths - 1, paths.ppszPaths + 1};
    return next.filter->Open(&next.output, &rest) != FALSE;
  }
  next.start_doc = export_of<PFN_DrvSplStartDoc>(next.module, "DrvSplStartDocEx");
  if (next.start_doc == nullptr) next.start_doc = export_of<PFN_DrvSplStartDoc>(next.module, "DrvSplStartDoc");
  next.write = export_of<PFN_DrvSplWritePrinter>(next.module, "DrvSplWritePrinter");
  if (next.start_doc == nullptr || next.write == nullptr) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return false;
  }
  next.start_page = export_of<PFN_DrvSplStartPage>(next.module, "DrvSplStartPage");
  next.end_page = export_of<PFN_DrvSplEndPage>(next.module, "DrvSplEndPage");
  next.end_doc = export_of<PFN_DrvSplEndDoc>(next.module, "DrvSplEndDoc");
  next.close = export_of<PFN_DrvSplClose>(next.module, "DrvSplClose");
  return true;
}

void release_next(Next &next) {
  if (next.filter != nullptr) {
    if (next.output != nullptr) next.filter->Close(next.output);
    if (next.dispose != nullptr) next.dispose(next.filter);
  } else if (next.output != nullptr && next.close != nullptr) {
    next.close(next.output);
  }
  if (next.module != nullptr) FreeLibrary(next.module);
  next = Next{};
}

BOOL pass_on(Instance &instance, LPCVOID bytes, DWORD count, LPDWORD written) {
  *written = 0;
  const BOOL ok = instance.next.filter != nullptr
                      ? instance.next.filter->Write(instance.next.output, bytes, count, written)
                      : (instance.next.output == nullptr ? fail(ERROR_INVALID_HANDLE)
                                                         : instance.next.write(instance.next.output,
                                                                               const_cast<LPVOID>(bytes), count,
                                                                               written));
  instance.bytes_out += *written;
  return ok;
}

// The mark: one PJL text block.
void write_mark(Instance &instance) {
  if (instance.comment.empty()) return;
  const std::string text = "@PJL COMMENT " + instance.comment + "\r\n";
  std::string block(8, '\0');
  block[0] = static_cast<char>(kJobTextBlock);
  const auto length = static_cast<DWORD>(text.size());
  std::memcpy(block.data() + 4, &length, sizeof length);
  block += text;
  DWORD written = 0;
  pass_on(instance, block.data(), static_cast<DWORD>(block.size()), &written);
}

BOOL WINAPI filter_open(HANDLE *phOutput, const IMELVPATHLIST *pPaths) {
  if (phOutput == nullptr) return fail(ERROR_INVALID_PARAMETER);
  *phOutput = nullptr;
  // Itself, the next entry, the closing NULL.
  if (pPaths == nullptr || pPaths->ppszPaths == nullptr || pPaths->cPaths < 3 || pPaths->ppszPaths[0] == nullptr ||
      pPaths->ppszPaths[1] == nullptr)
    return fail(ERROR_INVALID_PARAMETER);
  auto *instance = new Instance;
  if (!open_next(*pPaths, instance->next)) {
    const DWORD error = GetLastError();
    release_next(instance->next);
    delete instance;
    return fail(error);
  }
  instance->settings = settings_file(pPaths->ppszPaths[0]);
  instance->comment = read_comment(instance->settings);
  std::lock_guard<std::mutex> guard(live_lock);
  live().insert(instance);
  *phOutput = instance;
  return TRUE;
}

void WINAPI filter_close(HANDLE hOutput) {
  {
    std::lock_guard<std::mutex> guard(live_lock);
    if (live().erase(static_cast<Instance *>(hOutput)) == 0) return;
  }
  auto *instance = static_cast<Instance *>(hOutput);
  release_next(instance->next);
  delete instance;
}

void WINAPI filter_start_doc(HANDLE hOutput, HANDLE hPrinter, DWORD JobId) {
  Instance *instance = instance_of(hOutput);
  if (instance == nullptr) return;
  instance->bytes_in = instance->bytes_out = 0;
  instance->pages = 0;
  instance->job = JobId;
  if (instance->next.filter != nullptr)
    instance->next.filter->StartDoc(instance->next.output, hPrinter, JobId);
  else
    instance->next.output = instance->next.start_doc(hPrinter, JobId);
}

void WINAPI filter_end_doc(HANDLE hOutput) {
  Instance *instance = instance_of(hOutput);
  if (instance == nullptr) return;
  write_mark(*instance);
  if (instance->next.filter != nullptr)
    instance->next.filter->EndDoc(instance->next.output);
  else if (instance->next.output != nullptr && instance->next.end_doc != nullptr)
    instance->next.end_doc(instance->next.output);
  record_number(*instance, u"BytesIn", instance->bytes_in);
  record_number(*instance, u"BytesOut", instance->bytes_out);
  record_number(*instance, u"Pages", instance->pages);
  record_number(*instance, u"Job", instance->job);
}

void WINAPI filter_start_page(HANDLE hOutput) {
  Instance *instance = instance_of(hOutput);
  if (instance == nullptr) return;
  if (instance->next.filter != nullptr)
    instance->next.filter->StartPage(instance->next.output);
  else if (instance->next.output != nullptr && instance->next.start_page != nullptr)
    instance->next.start_page(instance->next.output);
}

BOOL WINAPI filter_end_page(HANDLE hOutput) {
  Instance *instance = instance_of(hOutput);
  if (instance == nullptr) return fail(ERROR_INVALID_HANDLE);
  ++instance->pages;
  if (instance->next.filter != nullptr) return instance->next.filter->EndPage(instance->next.output);
  if (instance->next.output == nullptr) return fail(ERROR_INVALID_HANDLE);
  return instance->next.end_page == nullptr || instance->next.end_page(instance->next.output);
}

BOOL WINAPI filter_write(HANDLE hOutput, LPCVOID pBuf, DWORD cbBuf, LPDWORD pcWritten) {
  if (pcWritten == nullptr) return fail(ERROR_INVALID_PARAMETER);
  *pcWritten = 0;
  Instance *instance = instance_of(hOutput);
  if (instance == nullptr) return fail(ERROR_INVALID_HANDLE);
  if (pBuf == nullptr && cbBuf > 0) return fail(ERROR_INVALID_PARAMETER);
  instance->bytes_in += cbBuf;
  return pass_on(*instance, pBuf, cbBuf, pcWritten);
}

IMELVFILTER operations = {IMELV_FILTER_INTERFACE, filter_open,       filter_close,   filter_start_doc,
                          filter_end_doc,         filter_start_page, filter_end_page, filter_write};

}  // namespace

extern "C" {

PLATAPI BOOL WINAPI DllMain(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID lpvReserved) {
  (void)hinstDLL;
  (void)fdwReason;
  (void)lpvReserved;
  return TRUE;
}
PLAT_MODULE_ENTRY(DllMain)

// Only the filter interface is offered; the table is the module's own and
// lives as long as the module.
PLATAPI BOOL WINAPI IMELVGetInterface(DWORD dwInterface, PVOID *ppInterface) {
  if (ppInterface == nullptr) return fail(ERROR_INVALID_PARAMETER);
  *ppInterface = nullptr;
  if (dwInterface != IMELV_FILTER_INTERFACE) return fail(ERROR_NOT_SUPPORTED);
  *ppInterface = &operations;
  return TRUE;
}

PLATAPI void WINAPI IMELVDisposeInterface(PVOID pInterface) { (void)pInterface; }

}  // extern "C"
