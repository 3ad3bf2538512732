// The window layer's own objects: classes, windows, the thread's queue and
// the helpers every part of libmelvwin shares.
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "plat/commctrl.h"
#include "plat/controls.h"
#include "plat/dialog.h"
#include "plat/errors.h"
#include "plat/user_script.h"
#include "plat/window.h"

namespace melvwin {

struct WindowClass {
  std::u16string name;  // as registered
  UINT style = 0;
  WNDPROC proc = nullptr;
  int class_extra = 0;
  int window_extra = 0;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HICON icon_small = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  LPCWSTR menu_name = nullptr;
  std::vector<BYTE> class_bytes;
  bool builtin = false;
  DWORD icc = 0;  // a common control's ICC_* bit
  ATOM atom = 0;
  int windows = 0;  // live windows of the class
};

// State a built-in control keeps beside its window (freed with the window).
struct ControlState {
  virtual ~ControlState() = default;
};

// What the dialog manager keeps for a dialog window.
struct DialogState {
  HFONT font = nullptr;
  bool own_font = false;
  SIZE base{6, 13};  // dialog base units of its font
  bool modal = false;
  bool ended = false;
  INT_PTR result = 0;
  WORD default_id = 0;  // 0: the first BS_DEFPUSHBUTTON
  ~DialogState();
};

struct Window {
  HWND handle = nullptr;
  int pins = 0;             // messages running for it
  bool destroying = false;  // DestroyWindow has begun
  bool gone = false;        // its handle is closed; freed once unpinned
  std::shared_ptr<WindowClass> cls;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD ex_style = 0;
  HINSTANCE instance = nullptr;
  Window *parent = nullptr;  // children only
  Window *owner = nullptr;   // top-level windows only
  std::vector<Window *> children;  // z-order, topmost first
  LONG_PTR id = 0;
  LONG_PTR user_data = 0;
  RECT rect{};  // in the parent's client coordinates, or the screen's
  std::u16string text;
  std::vector<BYTE> extra;
  std::vector<std::pair<std::u16string, HANDLE>> props;
  DWORD thread = 0;
  HMENU menu = nullptr;
  HWND last_focus = nullptr;  // top-level windows: the focus to give back on activation
  // Update region, kept as its bounding rectangle in client coordinates.
  RECT update{};
  bool erase = false;
  bool frame_dirty = false;
  bool no_theme = false;     // SetWindowTheme switched visual styles off
  bool tab_texture = false;  // EnableThemeDialogTexture(ETDT_ENABLETAB)
  std::unique_ptr<ControlState> control;
  std::unique_ptr<DialogState> dialog;
  ~Window();
};

// ---- Windows by handle -----------------------------------------------------

// The live window of a handle; null with ERROR_INVALID_WINDOW_HANDLE.
Window *window_of(HWND hwnd);
// The same without touching the last error.
Window *window_quiet(HWND hwnd);
inline bool alive(const Window *w) { return w != nullptr && !w->gone; }

// Keeps a window's object allocated while code that holds it runs.
class Pin {
 public:
  explicit Pin(Window *w) : w_(w) {
    if (w_ != nullptr) ++w_->pins;
  }
  ~Pin();
  Pin(const Pin &) = delete;
  Pin &operator=(const Pin &) = delete;

 private:
  Window *w_;
};

// Calls a procedure for a pinned window; 0 when the window is gone.
LRESULT call_procedure(Window *w, WNDPROC proc, UINT msg, WPARAM wp, LPARAM lp);
// Sends to the window's current procedure.
LRESULT send(Window *w, UINT msg, WPARAM wp, LPARAM lp);
// Sends WM_COMMAND with a notification to the parent of a control.
void notify_parent(Window *control, UINT code);

// ---- Classes ----------------------------------------------------------------

std::shared_ptr<WindowClass> find_class(LPCWSTR name, HINSTANCE instance);
bool class_is(const Window *w, const char16_t *upper_name);
std::u16string upper_text(std::u16string_view text);
// Built-in class procedures.
LRESULT CALLBACK button_proc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK static_proc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK edit_proc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK listbox_proc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK combobox_proc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK scrollbar_proc(HWND, UINT, WPARAM, LPARAM);

// ---- Geometry ---------------------------------------------------------------

// Frame widths of a window by its styles.
struct Frame {
  int left = 0, top = 0, right = 0, bottom = 0;
  int caption = 0;  // caption height within top
};
Frame frame_of(const Window *w);
// The client area in the window's own coordinates (0, 0 is its top-left).
RECT client_in_window(const Window *w);
// The screen position of the window's top-left corner and client origin.
POINT window_origin(const Window *w);
POINT client_origin(const Window *w);
int client_width(const Window *w);
int client_height(const Window *w);
// The first row a list of rows shows once `row` is brought into a view of
// `shown` rows (at least one) that began at `top`.
inline int top_showing(int top, int row, int shown) {
  if (shown < 1) shown = 1;
  if (row < top) return row;
  return row >= top + shown ? row - shown + 1 : top;
}
bool visible_tree(const Window *w);  // it and every ancestor visible
bool enabled_tree(const Window *w);
Window *top_level(Window *w);
// The deepest visible, enabled-or-not window under a screen point, topmost
// first, among the thread's top-level windows.
Window *window_at(POINT screen);
// Moves a window within its siblings' z-order: right after `after`, or to the
// top (HWND_TOP) or bottom (HWND_BOTTOM); false for an anchor that is no
// sibling.
bool reorder(Window *w, HWND after);

// ---- Painting ---------------------------------------------------------------

void invalidate(Window *w, const RECT *client, bool erase);
void validate(Window *w);
bool needs_paint(const Window *w);
// Draws a window tree into a cairo surface (picture.cpp).
struct PictureTarget;
PictureTarget *current_picture();
// Memory ran out while the picture being drawn was painted: a part of it
// may be missing, and the picture is not handed out.
void picture_short_of_memory();

// ---- The thread's queue -----------------------------------------------------

struct Timer {
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  UINT period = 0;
  ULONGLONG due = 0;
  TIMERPROC proc = nullptr;
};

// Input waiting for the thread: its target is found when it is taken, as the
// platform finds it (the focus for keys, capture or the window under the
// pointer for the mouse).
struct InputEvent {
  UINT message = 0;
  WPARAM wparam = 0;
  LPARAM lparam = 0;
  POINT screen{};
  BYTE keys = 0;       // kKey* bits held while it is handled
  HWND target = nullptr;  // set for input aimed at one window
};
constexpr BYTE kKeyShift = 1, kKeyControl = 2, kKeyLeft = 4, kKeyRight = 8, kKeyMenu = 16;

struct ThreadState {
  std::mutex posted_lock;  // other threads post too
  std::deque<MSG> posted;
  std::deque<InputEvent> input;
  std::vector<Timer> timers;
  HWND focus = nullptr;
  HWND active = nullptr;
  HWND capture = nullptr;
  BYTE keys = 0;  // as of the message being handled
  bool quit = false;
  int quit_code = 0;
  int sends = 0;  // nesting of sent messages
  MSG last{};
  HCURSOR cursor = nullptr;
  UINT_PTR next_timer_id = 1;
  int modal_loops = 0;
};
ThreadState &thread();
POINT &cursor_position();
DWORD message_time();

// Takes the next message for GetMessageW/PeekMessageW (without running script
// steps); false when there is none.
bool take_message(MSG *out, HWND filter, UINT first, UINT last, bool remove);
// Runs the next step of the scripted user; false when none is left.
bool run_next_step();
// A message-box answer or menu choice waiting at the head of the script.
bool take_answer_step(int *answer);
bool take_menu_step(UINT *command, std::u16string *text, bool *by_text);
// Counts a step that could not be done.
void note_failed_step();
// Empties the process's clipboard (PlatUserReset).
void clear_clipboard();
// Dispatches whatever is queued (dialogs through IsDialogMessageW) until the
// queue is empty; used while a message box or PlatUserRun waits.
void pump_waiting();
// Runs a modal loop until *done, handing messages to IsDialogMessageW of
// `dialog` first. When nothing can arrive any more, on_idle decides: true to
// go on, false to leave the loop.
void modal_loop(HWND dialog, const bool *done, bool (*on_idle)(void *), void *data);
// Dispatches one taken message, through IsDialogMessageW of `dialog` (NULL:
// the active window when it is a dialog).
void dispatch_taken(HWND dialog, MSG &msg);

// Gives an activated top-level window its last focus back (input.cpp).
void restore_focus(Window *top);

// ---- Dialogs (dialogs.cpp) -----------------------------------------------------

struct DialogTemplate;
// A dialog from template bytes; as_child makes it a page inside another
// dialog (WS_CHILD, DS_CONTROL, no frame or caption, at 0, 0, not shown).
HWND build_dialog(HINSTANCE instance, const BYTE *data, size_t size, HWND parent, DLGPROC proc, LPARAM param,
                  bool as_child);
// Runs a built dialog modally over its owner; EndDialog's result.
INT_PTR run_modal(HWND dlg, HWND owner);
// The bytes of a module's dialog resource; false with the finder's error.
bool dialog_resource(HINSTANCE instance, LPCWSTR name, const BYTE **data, size_t *size);
// The font a template asks for (the default font without one; the caller
// deletes any other) and the size of its client area in pixels.
HFONT template_font(const DialogTemplate &t);
SIZE template_client_size(const DialogTemplate &t);

// ---- Common controls ------------------------------------------------------------

// Makes the common control classes of the ICC_* bits exist (classes.cpp).
void register_common_classes(DWORD icc);
LRESULT CALLBACK tab_proc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK treeview_proc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK trackbar_proc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK listview_proc(HWND, UINT, WPARAM, LPARAM);
// Sends WM_NOTIFY to a control's parent: the header (or the record it
// begins) filled with the control's window, id and the code.
LRESULT notify(Window *control, UINT code, NMHDR *header);

// The scripted user asks a control where one of its items is (a tab, a
// tree item, a list-view item), by text or index: lParam a ScriptItem,
// TRUE when found (the control brings it into view first).
constexpr UINT kScriptFindItem = WM_USER + 0x3FF1;
struct ScriptItem {
  const char16_t *text;  // null: by index
  int index;
  RECT rect;  // the item's, in the control's client coordinates
};

// ---- Records (user_script.cpp) ----------------------------------------------
void record_message_box(const PlatMessageBoxRecord &record);
void record_help(const PlatHelpRecord &record);
void record_menu(const PlatMenuRecord &record);
void record_beep(UINT type);

// ---- Small shared pieces ----------------------------------------------------
std::u16string text_of(LPCWSTR text);  // a NULL text is empty
int copy_text(const std::u16string &text, LPWSTR out, int capacity);
bool is_dialog(const Window *w);
HFONT dialog_font(const Window *dialog);
// The drop-down list tells its combo box which entry was picked (wParam).
constexpr UINT kComboListPicked = WM_USER + 0x3FF0;
// Drop-down list of a combo box (combobox.cpp), for the script.
HWND combo_list_window(HWND combo);
void combo_show_list(HWND combo, bool show);

}  // namespace melvwin
