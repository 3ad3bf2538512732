// MessageBoxW without a screen: recorded, answered by the scripted user or
// by its default button, with the queue's waiting messages handled while it
// is open.
#include "state.hpp"

namespace melvwin {

namespace {

struct Buttons {
  int ids[3];
  int count;
};

bool buttons_of(UINT type, Buttons &out) {
  switch (type & MB_TYPEMASK) {
    case MB_OK: out = {{IDOK, 0, 0}, 1}; return true;
    case MB_OKCANCEL: out = {{IDOK, IDCANCEL, 0}, 2}; return true;
    case MB_ABORTRETRYIGNORE: out = {{IDABORT, IDRETRY, IDIGNORE}, 3}; return true;
    case MB_YESNOCANCEL: out = {{IDYES, IDNO, IDCANCEL}, 3}; return true;
    case MB_YESNO: out = {{IDYES, IDNO, 0}, 2}; return true;
    case MB_RETRYCANCEL: out = {{IDRETRY, IDCANCEL, 0}, 2}; return true;
    case MB_CANCELTRYCONTINUE: out = {{IDCANCEL, IDTRYAGAIN, IDCONTINUE}, 3}; return true;
    default: return false;
  }
}

}  // namespace

}  // namespace melvwin

using namespace melvwin;

extern "C" {

PLATAPI int WINAPI MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType) {
  Buttons buttons{};
  if (!buttons_of(uType, buttons)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const auto default_index = static_cast<int>((uType & MB_DEFMASK) >> 8);
  PlatMessageBoxRecord record{};
  record.owner = hWnd;
  copy_text(lpCaption != nullptr ? text_of(lpCaption) : std::u16string(u"Error"), record.caption, 256);
  copy_text(text_of(lpText), record.text, 2048);
  record.type = uType;
  record.answer = buttons.ids[default_index < buttons.count ? default_index : 0];
  // The box is modal to its owner: the owner is disabled while it is open,
  // and messages already waiting (a posted WM_PAINT, say) run meanwhile.
  Window *owner = top_level(window_quiet(hWnd));
  const bool disable = owner != nullptr && !(owner->style & WS_DISABLED);
  if (disable) EnableWindow(owner->handle, FALSE);
  ++thread().modal_loops;
  pump_waiting();
  --thread().modal_loops;
  int answer = 0;
  if (take_answer_step(&answer)) {
    for (int i = 0; i < buttons.count; ++i)
      if (buttons.ids[i] == answer) {
        record.answer = answer;
        record.scripted = TRUE;
      }
  }
  if (disable && alive(owner)) EnableWindow(owner->handle, TRUE);
  record_message_box(record);
  return record.answer;
}

}  // extern "C"
