// Help requests (recorded), the process's clipboard, system message texts,
// MulDiv and the old _lopen/_lclose file calls.
#include <cstring>
#include <map>
#include <mutex>

#include "plat/files.h"
#include "plat/memory.h"
#include "plat/text.h"
#include "state.hpp"

namespace melvwin {

namespace {

// One clipboard for the whole process, holding at most one text that serves both CF_TEXT and
// CF_UNICODETEXT. Every access holds lock.
struct Clipboard {
  std::mutex lock;
  bool open = false;
  bool has_text = false;
  std::u16string text;
  // Blocks from GetClipboardData, freed when the clipboard closes or is cleared, so a caller's
  // block is valid only until then.
  std::vector<HGLOBAL> handed;  // blocks given out while open
};

// Allocated once and never destroyed, so it stays usable until the process ends.
Clipboard &clipboard() {
  static Clipboard *instance = new Clipboard;
  return *instance;
}

void free_handed(Clipboard &c) {
  for (HGLOBAL block : c.handed) GlobalFree(block);
  c.handed.clear();
}

struct SystemText {
  DWORD code;
  const char16_t *text;
};

// Texts of the error codes the layer reports.
constexpr SystemText kSystemTexts[] = {
    {ERROR_SUCCESS, u"The operation completed successfully."},
    {ERROR_INVALID_FUNCTION, u"Incorrect function."},
    {ERROR_FILE_NOT_FOUND, u"The system cannot find the file specified."},
    {ERROR_PATH_NOT_FOUND, u"The system cannot find the path specified."},
    {ERROR_ACCESS_DENIED, u"Access is denied."},
    {ERROR_INVALID_HANDLE, u"The handle is invalid."},
    {ERROR_NOT_ENOUGH_MEMORY, u"Not enough memory resources are available to process this command."},
    {ERROR_INVALID_DATA, u"The data is invalid."},
    {ERROR_OUTOFMEMORY, u"Not enough memory resources are available to complete this operation."},
    {ERROR_WRITE_PROTECT, u"The media is write protected."},
    {ERROR_SHARING_VIOLATION, u"The process cannot access the file because it is being used by another process."},
    {ERROR_NOT_SUPPORTED, u"The request is not supported."},
    {ERROR_FILE_EXISTS, u"The file exists."},
    {ERROR_INVALID_PARAMETER, u"The parameter is incorrect."},
    {ERROR_DISK_FULL, u"There is not enough space on the disk."},
    {ERROR_INSUFFICIENT_BUFFER, u"The data area passed to a system call is too small."},
    {ERROR_INVALID_NAME, u"The filename, directory name, or volume label syntax is incorrect."},
    {ERROR_ALREADY_EXISTS, u"Cannot create a file when that file already exists."},
    {ERROR_FILENAME_EXCED_RANGE, u"The filename or extension is too long."},
    {ERROR_MORE_DATA, u"More data is available."},
    {ERROR_NO_MORE_ITEMS, u"No more data is available."},
    {ERROR_CANTOPEN, u"The configuration registry key could not be opened."},
    {ERROR_CANTREAD, u"The configuration registry key could not be read."},
    {ERROR_CANTWRITE, u"The configuration registry key could not be written."},
    {ERROR_INVALID_PRINTER_NAME, u"The printer name is invalid."},
    {ERROR_UNKNOWN_PRINTER_DRIVER, u"The printer driver is unknown."},
    {ERROR_INVALID_WINDOW_HANDLE, u"Invalid window handle."},
    {ERROR_RESOURCE_DATA_NOT_FOUND, u"The specified image file did not contain a resource section."},
    {ERROR_RESOURCE_NAME_NOT_FOUND, u"The specified resource name cannot be found in the image file."},
    {ERROR_MOD_NOT_FOUND, u"The specified module could not be found."},
    {ERROR_PROC_NOT_FOUND, u"The specified procedure could not be found."},
    {ERROR_BAD_EXE_FORMAT, u"The file is not a valid library."},
    {ERROR_DLL_INIT_FAILED, u"A library initialization routine failed."},
    {ERROR_RESOURCE_TYPE_NOT_FOUND, u"The specified resource type cannot be found in the image file."},
    {ERROR_CANNOT_FIND_WND_CLASS, u"Cannot find window class."},
    {ERROR_TLW_WITH_WSCHILD, u"Cannot create a top-level child window."},
};

// Maps each _lopen number to its file handle; guarded by files_lock.
std::map<int, HANDLE> &open_files() {
  static auto *files = new std::map<int, HANDLE>;
  return *files;
}
std::mutex &files_lock() {
  static auto *lock = new std::mutex;
  return *lock;
}

}  // namespace

// Unlike CloseClipboard, this also drops the text and forces the clipboard closed.
void clear_clipboard() {
  Clipboard &c = clipboard();
  std::lock_guard<std::mutex> guard(c.lock);
  free_handed(c);
  c.open = false;
  c.has_text = false;
  c.text.clear();
}

}  // namespace melvwin

using namespace melvwin;

extern "C" {

// Shows no help. The request is stored with record_help and always reported as successful.
PLATAPI BOOL WINAPI WinHelpW(HWND hWndMain, LPCWSTR lpszHelp, UINT uCommand, ULONG_PTR dwData) {
  PlatHelpRecord record{};
  record.window = hWndMain;
  copy_text(text_of(lpszHelp), record.file, MAX_PATH);
  record.command = uCommand;
  record.data = dwData;
  // For these commands dwData points to DWORD pairs ended by 0, 0. The pairs {101, 5001, 0, 0}
  // give n = 4, and at most 64 values are copied.
  if ((uCommand == HELP_WM_HELP || uCommand == HELP_CONTEXTMENU) && dwData != 0) {
    const auto *pairs = reinterpret_cast<const DWORD *>(dwData);
    UINT n = 0;
    while (n + 2 <= 64) {
      record.pairs[n] = pairs[n];
      record.pairs[n + 1] = pairs[n + 1];
      n += 2;
      if (pairs[n - 2] == 0 && pairs[n - 1] == 0) break;
    }
    // Counts DWORD values copied, including the terminating pair, not pairs.
    record.pair_values = n;
  }
  record_help(record);
  return TRUE;
}

// The owner window is ignored. A second open fails until CloseClipboard, whoever asks.
PLATAPI BOOL WINAPI OpenClipboard(HWND hWndNewOwner) {
  (void)hWndNewOwner;
  Clipboard &c = clipboard();
  std::lock_guard<std::mutex> guard(c.lock);
  if (c.open) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  c.open = true;
  return TRUE;
}

PLATAPI BOOL WINAPI CloseClipboard(void) {
  Clipboard &c = clipboard();
  std::lock_guard<std::mutex> guard(c.lock);
  if (!c.open) return FALSE;
  free_handed(c);
  c.open = false;
  return TRUE;
}

// Clearing needs the clipboard open. Blocks already handed out stay until close.
PLATAPI BOOL WINAPI EmptyClipboard(void) {
  Clipboard &c = clipboard();
  std::lock_guard<std::mutex> guard(c.lock);
  if (!c.open) return FALSE;
  c.has_text = false;
  c.text.clear();
  return TRUE;
}

PLATAPI HANDLE WINAPI SetClipboardData(UINT uFormat, HANDLE hMem) {
  Clipboard &c = clipboard();
  std::lock_guard<std::mutex> guard(c.lock);
  if (!c.open || hMem == nullptr || (uFormat != CF_TEXT && uFormat != CF_UNICODETEXT)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const SIZE_T size = GlobalSize(hMem);
  const void *p = GlobalLock(hMem);
  if (p == nullptr) return nullptr;
  std::u16string text;
  if (uFormat == CF_UNICODETEXT) {
    const auto *w = static_cast<const char16_t *>(p);
    // Copies UTF-16 units up to the first NUL or the end of the block, whichever is first.
    for (SIZE_T i = 0; i < size / 2 && w[i] != 0; ++i) text.push_back(w[i]);
  } else {
    const auto *a = static_cast<const char *>(p);
    // The length is bounded by the block size, so an unterminated block is not overread.
    const int n = static_cast<int>(strnlen(a, size));
    // Room for 2n+1 units is reserved before converting. A failed conversion (m of 0) leaves the
    // text empty.
    text.resize(static_cast<size_t>(n) * 2 + 1);
    const int m = MultiByteToWideChar(CP_ACP, 0, a, n, text.data(), static_cast<int>(text.size()));
    text.resize(m > 0 ? static_cast<size_t>(m) : 0);
  }
  GlobalUnlock(hMem);
  // The clipboard owns the block from now on.
  GlobalFree(hMem);
  // Either format replaces the single stored text.
  c.text = text;
  c.has_text = true;
  return hMem;
}

PLATAPI HANDLE WINAPI GetClipboardData(UINT uFormat) {
  Clipboard &c = clipboard();
  std::lock_guard<std::mutex> guard(c.lock);
  // Both formats are served from the one stored text, converting as needed.
  if (!c.open || !c.has_text || (uFormat != CF_TEXT && uFormat != CF_UNICODETEXT)) return nullptr;
  HGLOBAL block = nullptr;
  if (uFormat == CF_UNICODETEXT) {
    block = GlobalAlloc(GMEM_MOVEABLE, (c.text.size() + 1) * sizeof(WCHAR));
    if (block == nullptr) return nullptr;
    std::memcpy(GlobalLock(block), c.text.c_str(), (c.text.size() + 1) * sizeof(WCHAR));
  } else {
    // A length of -1 makes the count include the terminator. If that count is 0, a one-byte empty
    // string is handed out.
    const int n = WideCharToMultiByte(CP_ACP, 0, c.text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    block = GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(n > 0 ? n : 1));
    if (block == nullptr) return nullptr;
    auto *out = static_cast<char *>(GlobalLock(block));
    out[0] = 0;
    if (n > 0) WideCharToMultiByte(CP_ACP, 0, c.text.c_str(), -1, out, n, nullptr, nullptr);
  }
  GlobalUnlock(block);
  // Kept so CloseClipboard can free it.
  c.handed.push_back(block);
  return block;
}

PLATAPI BOOL WINAPI IsClipboardFormatAvailable(UINT format) {
  Clipboard &c = clipboard();
  std::lock_guard<std::mutex> guard(c.lock);
  // Answers without the clipboard being open.
  return c.has_text && (format == CF_TEXT || format == CF_UNICODETEXT);
}

PLATAPI DWORD WINAPI FormatMessageW(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId,
                                    LPWSTR lpBuffer, DWORD nSize, va_list *Arguments) {
  (void)lpSource;
  (void)dwLanguageId;
  (void)Arguments;
  // Only system message texts are produced. Inserts, source and language are ignored.
  if (!(dwFlags & FORMAT_MESSAGE_FROM_SYSTEM) || lpBuffer == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const char16_t *found = nullptr;
  // Scans the table of known codes. Any other code fails with ERROR_MR_MID_NOT_FOUND.
  for (const SystemText &t : kSystemTexts)
    if (t.code == dwMessageId) found = t.text;
  if (found == nullptr) {
    SetLastError(ERROR_MR_MID_NOT_FOUND);
    return 0;
  }
  // The text ends in CR LF. "Access is denied." is 17 units, so 19 is returned and a caller's
  // buffer needs 20.
  const std::u16string text = std::u16string(found) + u"\r\n";
  const auto length = static_cast<DWORD>(text.size());
  if (dwFlags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER, lpBuffer is taken as the address of a pointer that
    // receives a LocalAlloc block. The block is at least nSize units and zero-filled.
    const DWORD units = std::max(length + 1, nSize);
    auto *block = static_cast<WCHAR *>(LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, units * sizeof(WCHAR)));
    if (block == nullptr) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
    std::memcpy(block, text.c_str(), (length + 1) * sizeof(WCHAR));
    *reinterpret_cast<LPWSTR *>(lpBuffer) = block;
    return length;
  }
  // nSize counts units including the terminator.
  if (nSize < length + 1) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(lpBuffer, text.c_str(), (length + 1) * sizeof(WCHAR));
  return length;
}

PLATAPI int WINAPI MulDiv(int nNumber, int nNumerator, int nDenominator) {
  // A zero denominator gives -1, which overflow and a true result of -1 also give.
  if (nDenominator == 0) return -1;
  long long product = static_cast<long long>(nNumber) * nNumerator;
  long long d = nDenominator;
  // The denominator's sign is moved onto the product so the division below only sees a positive
  // divisor.
  if (d < 0) {
    d = -d;
    product = -product;
  }
  const long long half = d / 2;
  // Rounds half away from zero: 7*1/2 gives (7+1)/2 = 4, and -7*1/2 gives -4.
  const long long q = product >= 0 ? (product + half) / d : -((-product + half) / d);
  if (q > 0x7FFFFFFFLL || q < -0x80000000LL) return -1;
  return static_cast<int>(q);
}

PLATAPI HFILE WINAPI _lopen(LPCSTR lpPathName, int iReadWrite) {
  if (lpPathName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return HFILE_ERROR;
  }
  WCHAR path[MAX_PATH];
  if (MultiByteToWideChar(CP_ACP, 0, lpPathName, -1, path, MAX_PATH) == 0) return HFILE_ERROR;
  DWORD access = GENERIC_READ;
  // Only the low two mode bits choose access; anything else, OF_READ included, opens for reading.
  // The file must already exist.
  if ((iReadWrite & 3) == OF_WRITE) access = GENERIC_WRITE;
  if ((iReadWrite & 3) == OF_READWRITE) access = GENERIC_READ | GENERIC_WRITE;
  HANDLE file = CreateFileW(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return HFILE_ERROR;
  std::lock_guard<std::mutex> guard(files_lock());
  auto &files = open_files();
  // Each new handle takes the lowest free number from 3 up, so a closed number is reused.
  int number = 3;  // above the standard streams' numbers
  while (files.count(number) != 0) ++number;
  files[number] = file;
  return number;
}

// The number is removed under the lock and its handle closed outside it. An unknown number fails
// with ERROR_INVALID_HANDLE.
PLATAPI HFILE WINAPI _lclose(HFILE hFile) {
  HANDLE file = nullptr;
  {
    std::lock_guard<std::mutex> guard(files_lock());
    auto &files = open_files();
    const auto found = files.find(hFile);
    if (found == files.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return HFILE_ERROR;
    }
    file = found->second;
    files.erase(found);
  }
  CloseHandle(file);
  return 0;
}

}  // extern "C"
