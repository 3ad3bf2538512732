// A monkey at melvui's sheets: the first byte picks the document
// preferences or the printer properties, an administrator or a standard
// user, English or German; the rest is a string of the user's moves, each
// on a control chosen among what the window in front shows (the sheet's
// current page, or the sub-dialog or file dialog a click opened; or among
// its push buttons alone): clicks, double and right clicks, an entry of a
// list, combo, tab or tree, text typed or pasted (any characters, odd ones
// included), keys (spins, deletes, Enter, Escape, clipboard keys), a tab of
// the sheet, the sheet's OK, Cancel and Apply, any of the model's modal
// dialogs opened over the sheet, the answer of the next message box, the
// close box, help, the clock moving on.
//
// Message boxes never wait: one the moves did not answer takes its default.
// When the moves run out, the modal loops close what is still open.
//
// Checks: the sheet's settings buffer keeps the driver's own device-mode
// sizes, versions and private part after every move; a confirmed document
// sheet hands out such a device mode within its 1236 bytes; the printer's
// stored one stays the driver's too; no window outlives the sheet.
//
// What the moves save (presets, stamps, locks, printer data) stays for the
// inputs after them, as it would for a person: a finding may need the run's
// earlier inputs, which UI_MONKEY_TRACE=1 retells move by move.
#include <stdio.h>
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/devmode.hpp"
#include "core/context.hpp"
#include "core/dialog_types.hpp"
#include "core/driver_folder.hpp"
#include "core/language_codes.hpp"
#include "core/model_types.hpp"
#include "core/path_macros.hpp"
#include "core/printer_strings.hpp"
#include "core/settings_context.hpp"
#include "fuzz_bytes.hpp"
#include "plat/commctrl.h"
#include "plat/controls.h"
#include "plat/host.h"
#include "plat/memory.h"
#include "plat/testing.h"
#include "plat/user_script.h"
#include "ui64/hooks/ui_hooks.hpp"
#include "ui_fuzz_printer.hpp"

// LeakSanitizer reads this when the program starts: fontconfig keeps blocks
// of its configuration it can no longer reach once parsed.
extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

using melv::fuzz::Get16;

[[noreturn]] void Fail(const char *what) {
  fprintf(stderr, "the UI monkey found: %s\n", what);
  __builtin_trap();
}

constexpr size_t kGuard = 64;
constexpr uint8_t kGuardByte = 0xEE;
constexpr int kMostMoves = 64;

// The driver's own device mode: its sizes, dmSpecVersion and private part.
bool DriversOwnDevmode(const uint8_t *devmode) {
  return Get16(devmode + offsetof(DEVMODEW, dmSize)) == kPublicDevmodeSize &&
         Get16(devmode + offsetof(DEVMODEW, dmDriverExtra)) == kPrivateDevmodeSize &&
         Get16(devmode + offsetof(DEVMODEW, dmSpecVersion)) == kSpecVersion220 &&
         CfgIsOwnPrivateDevmode(devmode) == 1 && CfgCheckPrivateVersion(devmode) == 0;
}

void WritePlatformIni(bool administrator) {
  static int current = -1;
  if (current == static_cast<int>(administrator)) return;
  current = administrator;
  const std::string ini = std::string(PlatTestRoot()) + "/platform.ini";
  FILE *f = fopen(ini.c_str(), "wb");
  if (!f) Fail("no platform ini");
  fprintf(f, "[clock]\nmode = manual\n[files]\ndurable_writes = 0\n[identity]\nadministrator = %d\n",
          administrator ? 1 : 0);
  fclose(f);
  PlatTestReloadSettings();
}

// The installer's answers the sheets read first, where they read them.
std::string firstRunIni, printerSection;

// The display language the installer chose: the sheets show that
// language's resource library.
void ChooseLanguage(bool german) {
  FILE *f = fopen(firstRunIni.c_str(), "wb");
  if (!f) Fail("no first-run ini");
  fprintf(f, "[%s]\nMelvInstDone=1\nDispLang=%u\n", printerSection.c_str(),
          static_cast<unsigned>(CfgLanguageIndexFromCode(german ? u"gm" : u"us")));
  fclose(f);
}

// The test printer with the model's description, and the UI resource
// libraries of both languages and the pictures where its contexts look.
HANDLE Printer() {
  static HANDLE printer = [] {
    HANDLE h = melv::fuzz::OpenUiFuzzPrinter();
    WritePlatformIni(true);
    SettingsContext *context = CfgCreateContext(h, h, nullptr, 3, kModeCommandString, 0, nullptr, nullptr);
    if (!context) Fail("no context on the printer");
    char host[1024];
    char16_t path[MAX_PATH] = {};
    if (!CfgBuildDataDirPath(path, MAX_PATH, u"nrvusers.ini", context) || PlatHostPath(path, host, sizeof host) <= 0)
      Fail("no first-run ini path");
    firstRunIni = host;
    std::filesystem::create_directories(std::filesystem::path(firstRunIni).parent_path());
    for (const char16_t *name = CfgGetPrinterName(context); *name; ++name) printerSection += static_cast<char>(*name);
    if (PlatHostPath(CfgGetResourceDllPath(context), host, sizeof host) <= 0) Fail("no resource library path");
    CfgDestroyContext(context, kReleaseDestroy);
    const std::filesystem::path folder = std::filesystem::path(host).parent_path();
    std::filesystem::create_directories(folder);
    const auto copy = [&](const char *built, const char *name) {
      std::filesystem::copy_file(built, folder / name, std::filesystem::copy_options::overwrite_existing);
    };
    copy(MELV_UI_RESOURCES_US, "MELVUIUS.DLL");
    copy(MELV_UI_RESOURCES_GM, "MELVUIGM.DLL");
    copy(MELV_UI_PICTURES, "MELVCIXX.DLL");
    return h;
  }();
  return printer;
}

// The input as the user's moves.
struct Moves {
  const uint8_t *data = nullptr;
  size_t size = 0, at = 0;
  int made = 0;
  HWND sheet = nullptr;  // the sheet the moves were made on
  uint8_t byte() { return at < size ? data[at++] : 0; }
  bool done() const { return at >= size || made >= kMostMoves; }
};
Moves moves;

// UI_MONKEY_TRACE=1 in the environment tells each move on stderr, to
// follow an input the fuzzer kept.
bool Tracing() {
  static const bool on = getenv("UI_MONKEY_TRACE") != nullptr;
  return on;
}

std::string Narrow(const char16_t *text) {
  std::string out;
  for (; *text; ++text) out += *text < 0x80 ? static_cast<char>(*text) : '?';
  return out;
}

bool IsSheet(HWND window) { return SendMessageW(window, PSM_GETTABCONTROL, 0, 0) != 0; }

// The sheet's current page keeps the sheet's context.
SettingsContext *SheetContext(HWND sheet) {
  HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
  return page ? reinterpret_cast<SettingsContext *>(GetWindowLongPtrW(page, DWLP_USER)) : nullptr;
}

void CheckSheetBuffer(HWND sheet) {
  const SettingsContext *context = SheetContext(sheet);
  if (context && context->buffer && !DriversOwnDevmode(context->buffer))
    Fail("a move broke the settings buffer's device mode");
}

// One of the model's modal dialogs over the sheet, as the page button that
// opens it would run it: the moves reach every dialog, not only those whose
// button the settings have shown.
void OpenSubDialog(HWND sheet, uint8_t choice) {
  SettingsContext *context = SheetContext(sheet);
  if (!context || !context->pages) return;
  std::vector<uint16_t> dialogs;
  for (int16_t n = 0; n < context->pages->count; ++n) {
    const PageDescriptor &page = context->pages->rows[n];
    if ((page.kind & kPageModalDialog) && !(page.kind & (kPageDocumentSheet | kPagePrinterSheet)))
      dialogs.push_back(page.id);
  }
  if (!dialogs.empty()) UiRunSubDialog(context, kSubDialogSingle, static_cast<PageId>(dialogs[choice % dialogs.size()]), sheet);
}

// What a person could act on in the window: its shown, enabled controls,
// or only its push buttons (which open the sub-dialogs).
struct Candidates {
  bool buttonsOnly = false;
  std::vector<int> ids;
};

bool IsPushButton(HWND window) {
  char16_t name[16] = {};
  GetClassNameW(window, name, 16);
  const auto type = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)) & BS_TYPEMASK;
  return std::u16string(name) == u"Button" && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON);
}

BOOL CALLBACK AddControl(HWND window, LPARAM list) {
  auto *candidates = reinterpret_cast<Candidates *>(list);
  const int id = GetDlgCtrlID(window);
  if (id != 0 && id != 0xFFFF && id != -1 && IsWindowVisible(window) && IsWindowEnabled(window) &&
      (!candidates->buttonsOnly || IsPushButton(window)))
    candidates->ids.push_back(id);
  return TRUE;
}

std::u16string TextOf(size_t length) {
  std::u16string text;
  for (size_t n = 0; n < length; ++n) {
    const uint8_t kind = moves.byte();
    const uint8_t value = moves.byte();
    switch (kind % 4) {
      case 0: text += static_cast<char16_t>(u' ' + value % 95); break;          // printable ASCII
      case 1: text += static_cast<char16_t>(value); break;                      // Latin-1, controls
      case 2: text += static_cast<char16_t>(0x3000 + value); break;             // kana and CJK marks
      default: text += static_cast<char16_t>(0xD800 + (value << 4) % 0x800); break;  // lone surrogates
    }
  }
  return text;
}

void PutOnClipboard(size_t length) {
  const bool wide = moves.byte() & 1;
  std::vector<uint8_t> bytes;
  for (size_t n = 0; n < length; ++n) bytes.push_back(moves.byte());
  if (!OpenClipboard(nullptr)) Fail("the clipboard was left open");
  EmptyClipboard();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size() + 2);
  if (auto *to = static_cast<uint8_t *>(GlobalLock(block))) {
    if (!bytes.empty()) std::memcpy(to, bytes.data(), bytes.size());
    to[bytes.size()] = to[bytes.size() + 1] = 0;
    GlobalUnlock(block);
  }
  SetClipboardData(wide ? CF_UNICODETEXT : CF_TEXT, block);
  CloseClipboard();
}

constexpr UINT kKeys[] = {VK_UP,    VK_DOWN, VK_LEFT,  VK_RIGHT,  VK_PRIOR, VK_NEXT, VK_HOME, VK_END,
                          VK_DELETE, VK_BACK, VK_SPACE, VK_RETURN, VK_ESCAPE, VK_TAB,  'A',     'C',
                          'V',      'X',     'Z',      VK_F1};
constexpr int kAnswers[] = {IDOK, IDCANCEL, IDYES, IDNO, IDABORT, IDRETRY, IDIGNORE};
constexpr int kSheetButtons[] = {PSBTN_OK, PSBTN_CANCEL, PSBTN_APPLYNOW};

void Move(void *);

// One move on the window in front, then the next move as the step after it.
void Move(void *) {
  HWND front = GetActiveWindow();
  if (front == nullptr || moves.done()) return;
  const bool sheet = IsSheet(front);
  // Under a sub-dialog too: the sheet behind it holds the buffer.
  if (sheet) moves.sheet = front;
  if (moves.sheet && IsWindow(moves.sheet)) CheckSheetBuffer(moves.sheet);
  ++moves.made;
  HWND area = sheet ? reinterpret_cast<HWND>(SendMessageW(front, PSM_GETCURRENTPAGEHWND, 0, 0)) : front;
  const uint8_t what = moves.byte();
  Candidates candidates{(what & 0x20) != 0, {}};
  if (area) EnumChildWindows(area, AddControl, reinterpret_cast<LPARAM>(&candidates));
  const std::vector<int> &controls = candidates.ids;
  const int control = controls.empty() ? 0 : controls[moves.byte() % controls.size()];
  if (Tracing()) {
    char16_t title[80] = {};
    GetWindowTextW(area ? area : front, title, 80);
    fprintf(stderr, "move %d on \"%s\" (%zu controls%s): kind %d, control %d, failed so far %ld\n", moves.made,
            Narrow(title).c_str(), controls.size(), sheet && SheetContext(front) ? ", buffer checked" : "", what % 16,
            control, static_cast<long>(PlatUserFailedSteps()));
  }
  switch (what % 16) {
    case 0:
    case 1:
    case 2:
    case 3: PlatUserClick(control, (what & 0x40) ? MK_SHIFT : 0); break;
    case 4: PlatUserDoubleClick(control, 0); break;
    case 5: PlatUserRightClick(control, 0); break;
    case 6:
    case 7: PlatUserChooseIndex(control, moves.byte() % 24); break;
    case 8: PlatUserTypeInto(control, TextOf(moves.byte() % 24).c_str()); break;
    case 9:
      PutOnClipboard(moves.byte() % 48);
      PlatUserFocus(control);
      PlatUserKey('V', MK_CONTROL);
      break;
    case 10: {
      const uint8_t key = moves.byte();
      PlatUserFocus(control);
      PlatUserKey(kKeys[key % std::size(kKeys)], (key & 0x80) ? MK_CONTROL : (key & 0x40) ? MK_SHIFT : 0);
      break;
    }
    case 11:
      if (sheet) SendMessageW(front, PSM_SETCURSEL, moves.byte() % 12, 0);
      else PlatUserClick(IDOK, 0);
      break;
    case 12: {
      const uint8_t button = moves.byte();
      if (!sheet) PlatUserClick((button & 1) ? IDCANCEL : IDOK, 0);
      else if (button & 0x80) SendMessageW(front, PSM_APPLY, 0, 0);
      else SendMessageW(front, PSM_PRESSBUTTON, kSheetButtons[button % std::size(kSheetButtons)], 0);
      break;
    }
    case 13: PlatUserAnswer(kAnswers[moves.byte() % std::size(kAnswers)]); break;
    case 14: PlatUserCloseDialog(); break;
    default:
      if (what & 0x80) {
        PlatUserHelpOn(control);
      } else if (what & 0x40) {
        // The next move runs inside the dialog's own loop.
        PlatUserCall(Move, nullptr);
        if (sheet) OpenSubDialog(front, moves.byte());
        return;
      } else {
        PlatUserWait(100u * moves.byte());
      }
      break;
  }
  PlatUserCall(Move, nullptr);
}

BOOL CALLBACK CountWindow(HWND, LPARAM count) {
  ++*reinterpret_cast<int *>(count);
  return TRUE;
}

int TopWindows() {
  int count = 0;
  EnumWindows(CountWindow, reinterpret_cast<LPARAM>(&count));
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  HANDLE printer = Printer();
  if (size < 1 || size > 1024) return 0;
  const bool printerSheet = data[0] & 1;
  WritePlatformIni(!(data[0] & 2));
  ChooseLanguage(data[0] & 4);
  // A context parked by the input before must not be this one's.
  PlatTestAdvanceClock(1000);
  PlatUserReset();
  moves = Moves{data + 1, size - 1};
  const int windowsBefore = TopWindows();
  PlatUserCall(Move, nullptr);
  if (printerSheet) {
    UiPrinterProperties(nullptr, printer);
  } else {
    auto *output = static_cast<uint8_t *>(malloc(kUiDevmodeBytes + kGuard));
    if (!output) return 0;
    std::memset(output, kGuardByte, kUiDevmodeBytes + kGuard);
    const LONG answer = UiDocumentProperties(nullptr, printer, nullptr, reinterpret_cast<DEVMODEW *>(output), nullptr,
                                             DM_PROMPT | DM_OUT_BUFFER);
    for (size_t at = kUiDevmodeBytes; at < kUiDevmodeBytes + kGuard; ++at)
      if (output[at] != kGuardByte) Fail("a write past the 1236 bytes");
    if (answer == IDOK && !DriversOwnDevmode(output)) Fail("a confirmed sheet handed out a foreign device mode");
    if (answer != IDOK && answer != IDCANCEL && answer >= 0) Fail("an answer that is neither IDOK, IDCANCEL nor a failure");
    free(output);
  }
  if (TopWindows() != windowsBefore) Fail("a window outlived the sheet");
  // What the printer keeps for the next document.
  std::vector<uint8_t> stored(kUiDevmodeBytes);
  PlatTestAdvanceClock(1000);
  if (UiDocumentProperties(nullptr, printer, nullptr, reinterpret_cast<DEVMODEW *>(stored.data()), nullptr,
                           DM_OUT_BUFFER) == IDOK &&
      !DriversOwnDevmode(stored.data()))
    Fail("the printer's device mode is no longer the driver's");
  PlatUserReset();
  return 0;
}
