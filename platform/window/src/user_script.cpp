// The scripted user: steps that become the input messages a person's mouse
// and keyboard would produce, run as modal loops wait; and the records of
// message boxes, help calls, menus and beeps.
#include <mutex>

#include "plat/testing.h"
#include "state.hpp"

namespace melvwin {

namespace {

// Queues scripted steps on a per-thread Script, each one standing for an action a person would
// take, and runs them through run_next_step. That function pops the head and turns it into input
// events on the thread's input queue, focus changes or sent messages. A step that cannot find its
// target counts as failed and does not stop the script. PlatUserRun alternates pump_waiting with
// one step until the queue is empty, and take_answer_step and take_menu_step let other code
// consume those steps only while they are at the head. Message boxes, help calls, menus and beeps
// go into one mutex-guarded store shared by all threads, read back by index.
enum class StepKind {
  kClick,
  kDoubleClick,
  kRightClick,
  kRightDoubleClick,
  kClickAt,
  kMove,
  kChooseText,
  kChooseIndex,
  kListItem,  // follows a combo box's drop-down: click its entry
  kType,
  kTypeInto,
  kKey,
  kFocus,
  kAnswer,
  kMenu,
  kMenuText,
  kClose,
  kHelp,
  kWait,
  kCall,
};

// Which fields matter depends on kind. id names a control, 0 meaning the active window itself;
// keys holds MK_ flags. value carries an index, key code, button id, command or milliseconds, and
// window is used only by kListItem.
struct Step {
  explicit Step(StepKind k) : kind(k) {}
  StepKind kind;
  int id = 0;
  DWORD keys = 0;
  int x = 0, y = 0;
  std::u16string text;
  int value = 0;
  HWND window = nullptr;
  PlatUserCallback callback = nullptr;
  void *data = nullptr;
};

struct Script {
  std::deque<Step> steps;
  // Counts failed steps. It is never reset by running; PlatUserRun compares it before and after.
  LONG failed = 0;
};

Script &script() {
  // Each thread has its own queue of steps.
  thread_local Script s;
  return s;
}

// The latest records of one kind, numbered from the last reset: a program
// that shows message boxes for as long as it runs keeps only these, and the
// earlier numbers answer no record.
template <typename T>
struct RecordList {
  // Example: after 70 message boxes, dropped is 6 and kept holds records 6..69, so count is 70 and
  // at(3) returns null.
  static constexpr size_t kKept = 64;
  std::deque<T> kept;
  LONG dropped = 0;  // records before the first kept one

  void add(const T &record) {
    kept.push_back(record);
    if (kept.size() > kKept) {
      kept.pop_front();
      ++dropped;
    }
  }
  void clear() {
    kept.clear();
    dropped = 0;
  }
  LONG count() const { return dropped + static_cast<LONG>(kept.size()); }
  const T *at(LONG index) const {
    if (index < dropped || index >= count()) return nullptr;
    return &kept[static_cast<size_t>(index - dropped)];
  }
};

// Shared by all threads; every reader and writer takes lock.
struct Records {
  std::mutex lock;
  RecordList<PlatMessageBoxRecord> boxes;
  RecordList<PlatHelpRecord> help;
  RecordList<PlatMenuRecord> menus;
  LONG beeps = 0;
  UINT last_beep = 0;
};

Records &records() {
  // Never deleted, so it stays usable while other statics are being destroyed.
  static Records *instance = new Records;
  return *instance;
}

void add(Step step) { script().steps.push_back(std::move(step)); }

// The first descendant with that id, depth first in z-order; with
// `shown`, only among windows a person can see (pages of a property sheet
// that are not showing may hold the same ids).
Window *find_id(Window *w, int id, bool shown) {
  for (Window *child : w->children) {
    // A hidden window is skipped along with its whole subtree, because the check comes before the
    // recursion.
    if (shown && !(child->style & WS_VISIBLE)) continue;
    if (static_cast<int>(child->id) == id) return child;
    if (Window *found = find_id(child, id, shown)) return found;
  }
  return nullptr;
}

// The control a step names, or null (the step then fails).
Window *control(int id) {
  // Steps always search the active window. A visible match wins over a hidden one, and the result
  // must be visible and enabled through all its ancestors.
  Window *active = window_quiet(GetActiveWindow());
  if (active == nullptr) return nullptr;
  Window *w = id == 0 ? active : find_id(active, id, true);
  if (w == nullptr && id != 0) w = find_id(active, id, false);
  if (w == nullptr || !visible_tree(w) || !enabled_tree(w)) return nullptr;
  return w;
}

// Only Shift and Control carry over; other MK_ bits, such as the mouse buttons, are dropped.
BYTE key_bits(DWORD keys) {
  BYTE b = 0;
  if (keys & MK_SHIFT) b |= kKeyShift;
  if (keys & MK_CONTROL) b |= kKeyControl;
  return b;
}

void post_mouse(UINT msg, POINT screen, BYTE keys) {
  InputEvent e;
  e.message = msg;
  e.screen = screen;
  e.keys = keys;
  // Queued only; the event is delivered when the thread's input is pumped.
  thread().input.push_back(e);
}

void post_key(UINT msg, UINT vk, LPARAM lparam, BYTE keys) {
  InputEvent e;
  e.message = msg;
  e.wparam = vk;
  e.lparam = lparam;
  e.screen = cursor_position();
  // Key events carry the current pointer position.
  e.keys = keys;
  thread().input.push_back(e);
}

void press_key(UINT vk, LPARAM extra, BYTE keys) {
  // The press has a repeat count of 1. The release adds the previous-state and transition bits of
  // the standard key-message lParam layout.
  post_key(WM_KEYDOWN, vk, 1 | extra, keys);
  post_key(WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001u) | extra, keys);
}

// Clicks a window at a client point: moves the pointer there, then presses
// and releases the button (twice for a double click).
void click(Window *w, POINT client, bool right, bool twice, DWORD keys) {
  const POINT o = client_origin(w);
  const POINT screen{o.x + client.x, o.y + client.y};
  const BYTE held = key_bits(keys);
  const BYTE button = right ? kKeyRight : kKeyLeft;
  const UINT down = right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, up = right ? WM_RBUTTONUP : WM_LBUTTONUP;
  const UINT dbl = right ? WM_RBUTTONDBLCLK : WM_LBUTTONDBLCLK;
  // The pointer moves there first, so the target sees the move before the press.
  post_mouse(WM_MOUSEMOVE, screen, held);
  post_mouse(down, screen, held | button);
  post_mouse(up, screen, held);
  if (twice) {
    // The second press becomes a double-click message only if the class under the point has
    // CS_DBLCLKS; otherwise it is a second plain press. The window is looked up when the events
    // are queued, not when they are delivered.
    Window *target = window_at(screen);
    const bool dblclks = target != nullptr && (target->cls->style & CS_DBLCLKS);
    post_mouse(dblclks ? dbl : down, screen, held | button);
    post_mouse(up, screen, held);
  }
}

POINT centre(Window *w) { return POINT{client_width(w) / 2, client_height(w) / 2}; }

void type(const std::u16string &text) {
  for (char16_t ch : text) {
    // Letters map to their upper-case virtual keys, with Shift held for capitals; example: 'q'
    // presses VK 'Q' and 'Q' presses it with Shift. Digits are their own key codes.
    if (ch >= u'a' && ch <= u'z') {
      press_key(ch - u'a' + 'A', 0, 0);
    } else if (ch >= u'A' && ch <= u'Z') {
      press_key(ch, 0, kKeyShift);
    } else if (ch >= u'0' && ch <= u'9') {
      press_key(ch, 0, 0);
    } else if (ch == u' ') {
      press_key(VK_SPACE, 0, 0);
    } else if (ch == u'\r' || ch == u'\n') {
      press_key(VK_RETURN, 0, 0);
    } else if (ch == u'\t') {
      press_key(VK_TAB, 0, 0);
    } else if (ch == u'\b') {
      press_key(VK_BACK, 0, 0);
    } else {
      // Every other character, punctuation included, goes as VK_PACKET with the character in the
      // high word of lParam.
      press_key(VK_PACKET, static_cast<LPARAM>(static_cast<DWORD>(ch) << 16), 0);
    }
  }
}

// A tab, tree item or list-view item: clicked where the control says it is.
bool choose_item(Window *w, const Step &step) {
  ScriptItem item{step.kind == StepKind::kChooseText ? step.text.c_str() : nullptr, step.value, RECT{}};
  // A zero reply means the control found no such item, so the step fails.
  if (send(w, kScriptFindItem, 0, reinterpret_cast<LPARAM>(&item)) == 0) return false;
  // Clicks the centre of the rectangle the control returned, in its client coordinates.
  click(w, POINT{(item.rect.left + item.rect.right) / 2, (item.rect.top + item.rect.bottom) / 2}, false, false,
        step.keys);
  return true;
}

bool choose(Window *w, const Step &step) {
  if (!class_is(w, u"COMBOBOX") && !class_is(w, u"LISTBOX") && !class_is(w, u"COMBOLBOX")) return choose_item(w, step);
  const bool is_combo = class_is(w, u"COMBOBOX");
  HWND list = is_combo ? combo_list_window(w->handle) : w->handle;
  if (list == nullptr) return false;
  int index = step.value;
  if (step.kind == StepKind::kChooseText) {
    // A start index of -1 searches the whole list.
    const LRESULT found = SendMessageW(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                       reinterpret_cast<LPARAM>(step.text.c_str()));
    if (found == LB_ERR) return false;
    index = static_cast<int>(found);
  }
  // The index must be within the list's item count, whether it came from the text search or from
  // the step.
  if (index < 0 || index >= SendMessageW(list, LB_GETCOUNT, 0, 0)) return false;
  // For a combo box, this step clicks the box to drop its list. The list click goes to the head of
  // the queue, so it runs next, after PlatUserRun pumps the drop-down open.
  if (is_combo) {
    click(w, centre(w), false, false, step.keys);
    Step next(StepKind::kListItem);
    next.window = list;
    next.value = index;
    script().steps.push_front(next);
    return true;
  }
  // For a list box, the click also runs as the next step, through the same kListItem path.
  Step item(StepKind::kListItem);
  item.window = list;
  item.value = index;
  script().steps.push_front(item);
  return true;
}

bool click_list_item(const Step &step) {
  Window *list = window_quiet(step.window);
  // The list must be showing, so a combo box's drop-down must already be open.
  if (list == nullptr || !visible_tree(list)) return false;
  const auto top = static_cast<int>(SendMessageW(step.window, LB_GETTOPINDEX, 0, 0));
  const auto height = static_cast<int>(SendMessageW(step.window, LB_GETITEMHEIGHT, 0, 0));
  const int visible = std::max(1, client_height(list) / std::max(height, 1));
  // Scrolls the item into view before asking for its rectangle, so the click lands on it.
  if (step.value < top || step.value >= top + visible) SendMessageW(step.window, LB_SETTOPINDEX, step.value, 0);
  RECT r{};
  if (SendMessageW(step.window, LB_GETITEMRECT, static_cast<WPARAM>(step.value), reinterpret_cast<LPARAM>(&r)) == LB_ERR)
    return false;
  click(list, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}, false, false, step.keys);
  return true;
}

bool run(const Step &step) {
  switch (step.kind) {
    case StepKind::kClick:
    case StepKind::kDoubleClick:
    case StepKind::kRightClick:
    case StepKind::kRightDoubleClick:
    case StepKind::kClickAt:
    case StepKind::kMove: {
      Window *w = control(step.id);
      if (w == nullptr) return false;
      // kClickAt uses the client point given; every other kind uses the control's centre.
      const POINT p = step.kind == StepKind::kClickAt ? POINT{step.x, step.y} : centre(w);
      if (step.kind == StepKind::kMove) {
        const POINT o = client_origin(w);
        // Moves the pointer only, with no button events.
        post_mouse(WM_MOUSEMOVE, POINT{o.x + p.x, o.y + p.y}, key_bits(step.keys));
        return true;
      }
      const bool right = step.kind == StepKind::kRightClick || step.kind == StepKind::kRightDoubleClick;
      const bool twice = step.kind == StepKind::kDoubleClick || step.kind == StepKind::kRightDoubleClick;
      click(w, p, right, twice, step.keys);
      return true;
    }
    case StepKind::kChooseText:
    case StepKind::kChooseIndex: {
      Window *w = control(step.id);
      return w != nullptr && choose(w, step);
    }
    case StepKind::kListItem: return click_list_item(step);
    case StepKind::kType: type(step.text); return true;
    case StepKind::kTypeInto: {
      // As a person tabbing into the field: it gets the focus with its
      // whole text selected, then the typing replaces it.
      Window *w = control(step.id);
      // SetFocus returns the previous focus, which is null when nothing had it, so GetFocus
      // decides whether the focus really arrived.
      if (w == nullptr || (SetFocus(w->handle) == nullptr && GetFocus() != w->handle)) return false;
      // Selects the whole text, so the typing replaces it.
      SendMessageW(w->handle, EM_SETSEL, 0, -1);
      type(step.text);
      return true;
    }
    case StepKind::kKey: press_key(static_cast<UINT>(step.value), 0, key_bits(step.keys)); return true;
    case StepKind::kFocus: {
      Window *w = control(step.id);
      return w != nullptr && SetFocus(w->handle) != nullptr ? true : (w != nullptr && GetFocus() == w->handle);
    }
    case StepKind::kClose: {
      HWND active = GetActiveWindow();
      // Succeeds when the post succeeds, whatever the window then does with WM_CLOSE.
      return active != nullptr && PostMessageW(active, WM_CLOSE, 0, 0);
    }
    case StepKind::kHelp: {
      Window *w = control(step.id);
      if (w == nullptr) return false;
      const POINT o = client_origin(w);
      // Help is sent straight to the control as WM_HELP, with the control's centre in screen
      // coordinates, rather than through a key press.
      HELPINFO info{sizeof(HELPINFO), HELPINFO_WINDOW, static_cast<int>(w->id), w->handle, 0,
                    POINT{o.x + client_width(w) / 2, o.y + client_height(w) / 2}};
      send(w, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
      return true;
    }
    // Advances the test clock rather than sleeping.
    case StepKind::kWait: PlatTestAdvanceClock(static_cast<DWORD>(step.value)); return true;
    // The callback is never null, because PlatUserCall queues no step without one.
    case StepKind::kCall: step.callback(step.data); return true;
    case StepKind::kAnswer:
    case StepKind::kMenu:
    case StepKind::kMenuText:
      return false;  // no message box or menu is open to take it
  }
  return false;
}

}  // namespace

bool run_next_step() {
  Script &s = script();
  if (s.steps.empty()) return false;
  // The step is copied and popped before it runs, so steps that run pushes to the front land ahead
  // of the rest, and no reference into the deque has to survive push_front.
  const Step step = s.steps.front();
  s.steps.pop_front();
  // A failure is counted, and the script carries on.
  if (!run(step)) ++s.failed;
  return true;
}

bool take_answer_step(int *answer) {
  Script &s = script();
  // Takes the step only when an answer is at the head; otherwise the queue is untouched.
  if (s.steps.empty() || s.steps.front().kind != StepKind::kAnswer) return false;
  *answer = s.steps.front().value;
  s.steps.pop_front();
  return true;
}

bool take_menu_step(UINT *command, std::u16string *text, bool *by_text) {
  Script &s = script();
  if (s.steps.empty()) return false;
  const Step &head = s.steps.front();
  // For kMenu the text is empty; for kMenuText the command is 0. by_text tells the caller which
  // one to use.
  if (head.kind != StepKind::kMenu && head.kind != StepKind::kMenuText) return false;
  *by_text = head.kind == StepKind::kMenuText;
  *command = static_cast<UINT>(head.value);
  *text = head.text;
  s.steps.pop_front();
  return true;
}

void note_failed_step() { ++script().failed; }

void record_message_box(const PlatMessageBoxRecord &record) {
  Records &r = records();
  std::lock_guard<std::mutex> guard(r.lock);
  r.boxes.add(record);
}

void record_help(const PlatHelpRecord &record) {
  Records &r = records();
  std::lock_guard<std::mutex> guard(r.lock);
  r.help.add(record);
}

void record_menu(const PlatMenuRecord &record) {
  Records &r = records();
  std::lock_guard<std::mutex> guard(r.lock);
  r.menus.add(record);
}

// Counts every beep but keeps only the type of the last one.
void record_beep(UINT type) {
  Records &r = records();
  std::lock_guard<std::mutex> guard(r.lock);
  ++r.beeps;
  r.last_beep = type;
}

}  // namespace melvwin

using namespace melvwin;

namespace {

Step step_of(StepKind kind, int id = 0, DWORD keys = 0) {
  Step s(kind);
  s.id = id;
  s.keys = keys;
  return s;
}

template <typename T>
BOOL copy_record(const RecordList<T> &list, LONG index, T *out) {
  Records &r = records();
  std::lock_guard<std::mutex> guard(r.lock);
  const T *record = list.at(index);
  if (out == nullptr || record == nullptr) return FALSE;
  *out = *record;
  return TRUE;
}

LONG count_of(size_t n) { return static_cast<LONG>(n); }

}  // namespace

extern "C" {

PLATAPI void PlatUserClick(int control_id, DWORD keys) { add(step_of(StepKind::kClick, control_id, keys)); }
PLATAPI void PlatUserDoubleClick(int control_id, DWORD keys) { add(step_of(StepKind::kDoubleClick, control_id, keys)); }
PLATAPI void PlatUserRightClick(int control_id, DWORD keys) { add(step_of(StepKind::kRightClick, control_id, keys)); }
PLATAPI void PlatUserRightDoubleClick(int control_id, DWORD keys) {
  add(step_of(StepKind::kRightDoubleClick, control_id, keys));
}

PLATAPI void PlatUserClickAt(int control_id, int x, int y, DWORD keys) {
  Step s = step_of(StepKind::kClickAt, control_id, keys);
  s.x = x;
  s.y = y;
  add(s);
}

PLATAPI void PlatUserMoveOver(int control_id) { add(step_of(StepKind::kMove, control_id)); }

PLATAPI void PlatUserChooseText(int control_id, LPCWSTR text) {
  Step s = step_of(StepKind::kChooseText, control_id);
  s.text = text_of(text);
  add(s);
}

PLATAPI void PlatUserChooseIndex(int control_id, int index) {
  Step s = step_of(StepKind::kChooseIndex, control_id);
  s.value = index;
  add(s);
}

PLATAPI void PlatUserType(LPCWSTR text) {
  Step s = step_of(StepKind::kType);
  s.text = text_of(text);
  add(s);
}

PLATAPI void PlatUserTypeInto(int control_id, LPCWSTR text) {
  Step s = step_of(StepKind::kTypeInto, control_id);
  s.text = text_of(text);
  add(s);
}

PLATAPI void PlatUserKey(UINT virtual_key, DWORD keys) {
  Step s = step_of(StepKind::kKey, 0, keys);
  s.value = static_cast<int>(virtual_key);
  add(s);
}

// Backwards is Shift+Tab.
PLATAPI void PlatUserTab(BOOL backwards) { PlatUserKey(VK_TAB, backwards ? MK_SHIFT : 0); }

PLATAPI void PlatUserFocus(int control_id) { add(step_of(StepKind::kFocus, control_id)); }

PLATAPI void PlatUserAnswer(int button_id) {
  Step s = step_of(StepKind::kAnswer);
  s.value = button_id;
  add(s);
}

PLATAPI void PlatUserChooseMenu(UINT command_id) {
  Step s = step_of(StepKind::kMenu);
  s.value = static_cast<int>(command_id);
  add(s);
}

PLATAPI void PlatUserChooseMenuText(LPCWSTR text) {
  Step s = step_of(StepKind::kMenuText);
  s.text = text_of(text);
  add(s);
}

PLATAPI void PlatUserCloseDialog(void) { add(step_of(StepKind::kClose)); }

PLATAPI void PlatUserHelpOn(int control_id) { add(step_of(StepKind::kHelp, control_id)); }

PLATAPI void PlatUserWait(DWORD milliseconds) {
  Step s = step_of(StepKind::kWait);
  s.value = static_cast<int>(milliseconds);
  add(s);
}

PLATAPI void PlatUserCall(PlatUserCallback callback, void *data) {
  // A null callback is ignored, and no step is queued.
  if (callback == nullptr) return;
  Step s = step_of(StepKind::kCall);
  s.callback = callback;
  s.data = data;
  add(s);
}

// Pumps before each step and once after the last, so each step's input is handled before the next
// step looks for its control. Returns TRUE when no step failed during this call; failures from
// earlier calls do not count.
PLATAPI BOOL PlatUserRun(void) {
  const LONG before = script().failed;
  do {
    pump_waiting();
  } while (run_next_step());
  pump_waiting();
  return script().failed == before;
}

PLATAPI LONG PlatUserPendingSteps(void) { return count_of(script().steps.size()); }
PLATAPI LONG PlatUserFailedSteps(void) { return script().failed; }

// Clears this thread's steps and failure count, but the records of every thread, along with the
// clipboard.
PLATAPI void PlatUserReset(void) {
  script().steps.clear();
  script().failed = 0;
  {
    Records &r = records();
    std::lock_guard<std::mutex> guard(r.lock);
    r.boxes.clear();
    r.help.clear();
    r.menus.clear();
    r.beeps = 0;
    r.last_beep = 0;
  }
  clear_clipboard();
}

PLATAPI LONG PlatUserMessageBoxCount(void) {
  std::lock_guard<std::mutex> guard(records().lock);
  return records().boxes.count();
}

PLATAPI BOOL PlatUserMessageBox(LONG index, PlatMessageBoxRecord *record) {
  return copy_record(records().boxes, index, record);
}

PLATAPI LONG PlatUserHelpCount(void) {
  std::lock_guard<std::mutex> guard(records().lock);
  return records().help.count();
}

PLATAPI BOOL PlatUserHelp(LONG index, PlatHelpRecord *record) { return copy_record(records().help, index, record); }

PLATAPI LONG PlatUserMenuCount(void) {
  std::lock_guard<std::mutex> guard(records().lock);
  return records().menus.count();
}

PLATAPI BOOL PlatUserMenu(LONG index, PlatMenuRecord *record) { return copy_record(records().menus, index, record); }

PLATAPI LONG PlatUserBeepCount(void) {
  std::lock_guard<std::mutex> guard(records().lock);
  return records().beeps;
}

PLATAPI UINT PlatUserLastBeep(void) {
  std::lock_guard<std::mutex> guard(records().lock);
  return records().last_beep;
}

}  // extern "C"
