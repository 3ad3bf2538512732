// A user's input on a live page through the control subclass, scripted by
// the input: characters (double-byte ones and lead bytes of code page 932
// included) typed into a text edit of a 16-byte item and into a numeric
// edit, pastes, selections, the arrow keys, a step button held and
// released, the pointer and clicks at any point of the page (a printer
// picture with its tray and output choices, a hinted label), and time
// passing on the manual clock. After every step the text edit holds no
// more than its item's size less the terminator in system-code-page bytes,
// and the numeric edit's item stays within its node's range.
#include <stdio.h>
#include <stdlib.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "core/context.hpp"
#include "core/description/records.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "plat/controls.h"
#include "plat/dialog.h"
#include "plat/memory.h"
#include "plat/testing.h"
#include "plat/text.h"
#include "ui_fuzz_page.hpp"
#include "ui64/controls/control_dispatch.hpp"
#include "ui64/controls/control_extra.hpp"
#include "ui64/controls/control_kinds.hpp"
#include "ui64/resources/page_runtime.hpp"
#include "ui64/subclass/control_window_proc.hpp"

namespace {

constexpr uint32_t kTextBytes = 16;
constexpr int32_t kMinimum = 1;
constexpr int32_t kMaximum = 99;

[[noreturn]] void Fail(const char *what) { melv::fuzz::FuzzFail("page input", what); }

struct Page : melv::fuzz::UiFuzzPage {
  std::array<ControlDescriptor, 8> controls{};
  ItemDescriptor textItem{};
  StringLimits limits{0, kTextBytes, kCharsetMultiByte, 0};
  DescriptionNode textNode{};
  NumericRange range{};
  DescriptionNode numberNode{};
  StepButtonEntry step{2263, 5};
  ExtraStepButtons steps{ExtraStepButtons::kKind, 1, &step};

  ControlDescriptor &add(uint16_t kind, uint16_t id, const char16_t *cls, RECT r, DWORD style = 0) {
    ControlDescriptor &c = controls[static_cast<size_t>(page.controlCount++)];
    c.kind = kind;
    c.id = id;
    c.window = CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                               r.bottom - r.top, window, reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), nullptr,
                               nullptr);
    UiAttachControl(context, &page, &c);
    if (!c.savedWindowProc) {
      SetWindowLongPtrW(c.window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&c));
      c.savedWindowProc = static_cast<uintptr_t>(
          SetWindowLongPtrW(c.window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&UiControlWindowProc)));
    }
    return c;
  }

  Page() {
    // Lead bytes and double-byte characters count as in code page 932;
    // time moves only as the input says.
    melv::fuzz::OpenUiFuzzPage(*this, controls.data(), "[system]\nansi_code_page = 932\n[clock]\nmode = manual\n");
    textItem.sizeWord = kTextBytes;
    textNode.kind = kKindString;
    textNode.values = &limits;
    range.minimum = kMinimum;
    range.maximum = kMaximum;
    numberNode.kind = kKindNumeric;
    numberNode.values = &range;
    ControlDescriptor &text = add(kKindEdit, 2301, u"EDIT", {10, 10, 200, 30});
    text.item = &textItem;
    text.node = &textNode;
    ControlDescriptor &number = add(kKindNumericEdit, 2263, u"EDIT", {10, 40, 200, 60});
    CfgGetItemValue(context, melv::item::dmCopies, &number.item);
    number.node = &numberNode;
    ControlDescriptor &button = add(kKindButton, 2500, u"BUTTON", {210, 40, 240, 60});
    button.extra = &steps;
    add(kKindCombo, 2007, u"COMBOBOX", {250, 10, 350, 200}, CBS_DROPDOWNLIST);
    add(kKindCombo, 2066, u"COMBOBOX", {250, 70, 350, 200}, CBS_DROPDOWNLIST);
    add(kKindValuePicture, 2067, u"STATIC", {10, 100, 130, 200});
    add(kKindStaticText, 2302, u"STATIC", {140, 100, 240, 130}).hint = 372;
  }
  ControlDescriptor &text() { return controls[0]; }
  ControlDescriptor &number() { return controls[1]; }
  ControlDescriptor &button() { return controls[2]; }
};

void Drain() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void PutOnClipboard(const char16_t *text, size_t length) {
  if (!OpenClipboard(nullptr)) return;
  EmptyClipboard();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (length + 1) * sizeof(char16_t));
  if (auto *chars = block ? static_cast<char16_t *>(GlobalLock(block)) : nullptr) {
    for (size_t i = 0; i < length; ++i) chars[i] = text[i] ? text[i] : u'x';
    chars[length] = 0;
    GlobalUnlock(block);
    SetClipboardData(CF_UNICODETEXT, block);
  }
  CloseClipboard();
}

int AnsiBytesOf(HWND edit) {
  char16_t text[1100] = {};
  const int length = GetWindowTextW(edit, text, 1100);
  return WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
}

// The next input byte, 0 past the end.
struct Reader {
  const uint8_t *data;
  size_t size;
  size_t at = 0;
  bool more() const { return at < size; }
  uint8_t byte() { return at < size ? data[at++] : 0; }
  uint16_t word() { return static_cast<uint16_t>(byte() | (byte() << 8)); }
};

void Step(Page &p, Reader &in) {
  const uint8_t op = in.byte();
  HWND edit = (op & 0x80) ? p.number().window : p.text().window;
  switch (op & 0x0F) {
    case 0:
    case 1:
      SendMessageW(edit, WM_CHAR, in.word(), 0);
      break;
    case 2: {
      char16_t text[40];
      const size_t length = in.byte() % 40;
      for (size_t i = 0; i < length; ++i) text[i] = in.word();
      PutOnClipboard(text, length);
      SendMessageW(edit, WM_PASTE, 0, 0);
      break;
    }
    case 3:
      SendMessageW(edit, EM_SETSEL, in.byte() % 24, in.byte() % 24);
      break;
    case 4:
      SendMessageW(p.number().window, WM_KEYDOWN, (op & 0x10) ? VK_UP : VK_DOWN, 0);
      break;
    case 5: {
      POINT point{100 + in.byte() * 400 / 256, 100 + in.byte() * 300 / 256};
      HWND target = ChildWindowFromPointEx(p.window, POINT{point.x - 100, point.y - 100}, CWP_SKIPINVISIBLE);
      if (!target || target == p.window) break;
      SendMessageW(target, WM_NCHITTEST, 0, MAKELPARAM(point.x, point.y));
      ScreenToClient(target, &point);
      const LPARAM client = MAKELPARAM(point.x, point.y);
      if (op & 0x10) {
        SendMessageW(target, WM_LBUTTONDOWN, MK_LBUTTON, client);
        SendMessageW(target, WM_LBUTTONUP, 0, client);
      } else {
        SendMessageW(target, WM_MOUSEMOVE, 0, client);
      }
      break;
    }
    case 6:
      PlatTestAdvanceClock(in.byte() * 10u);
      break;
    case 7:
      SendMessageW(p.button().window, (op & 0x10) ? WM_LBUTTONDOWN : WM_LBUTTONUP, MK_LBUTTON, MAKELPARAM(3, 3));
      break;
    case 8:
      CfgSetItemValue(p.context, melv::item::kdmLanguageID, in.byte() % 20);
      break;
    default:
      SendMessageW(edit, WM_KEYDOWN, in.byte(), 0);
      break;
  }
  Drain();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Page *page = new Page();
  SetWindowTextW(page->text().window, u"");
  SetWindowTextW(page->number().window, u"");
  CfgWriteItemOption(page->context, page->number().item, 10);
  Reader in{data, size};
  while (in.more()) {
    Step(*page, in);
    if (AnsiBytesOf(page->text().window) > static_cast<int>(kTextBytes) - 1) Fail("text past its item's size");
    const auto value = static_cast<int32_t>(CfgReadItemOption(page->context, page->number().item));
    if (value < kMinimum || value > kMaximum) Fail("a number outside its node's range");
  }
  return 0;
}
