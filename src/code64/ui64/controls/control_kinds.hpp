// The control kinds: what a control does is decided by its kind code alone,
// through a table of six procedures per kind (click, init, show value,
// command, message, window procedure). An empty slot means the kind has no
// such behaviour; a kind without a row gets no procedure at all.
#pragma once

#include <cstdint>
#include <span>

#include "core/settings_context.hpp"
#include "plat/window.h"

// Kind codes of the control tables (a control's kind, compared in its low
// 16 bits as a signed value).
inline constexpr uint16_t kKindStaticText = 0x01;
inline constexpr uint16_t kKindValuePicture = 0x02;  // printer, paper and preview pictures
inline constexpr uint16_t kKindIconPicture = 0x03;
inline constexpr uint16_t kKindGroupBox = 0x04;
inline constexpr uint16_t kKindButton = 0x15;        // owner-drawn push button
inline constexpr uint16_t kKindCheckBox = 0x16;
inline constexpr uint16_t kKindSpinScroll = 0x17;    // vertical spin scroll bar
inline constexpr uint16_t kKindJoinedButton = 0x18;  // push button with a two-part caption
inline constexpr uint16_t kKindRadio = 0x29;
inline constexpr uint16_t kKindList = 0x2a;
inline constexpr uint16_t kKindCombo = 0x2b;
inline constexpr uint16_t kKindPictureList = 0x2f;
inline constexpr uint16_t kKindDrawnCombo = 0x30;
inline constexpr uint16_t kKindSwitchList = 0x31;
inline constexpr uint16_t kKindPresetIconList = 0x32;
inline constexpr uint16_t kKindEdit = 0x3d;
inline constexpr uint16_t kKindEditAlt = 0x3e;
inline constexpr uint16_t kKindNumericEdit = 0x3f;
inline constexpr uint16_t kKindSpinScrollAlt = 0x51;
inline constexpr uint16_t kKindThemedScroll = 0x52;
inline constexpr uint16_t kKindDrawnScroll = 0x54;  // drawn by the driver, mirrorable
inline constexpr uint16_t kKindTrackbar = 0x55;
inline constexpr uint16_t kKindTab = 0x68;
inline constexpr uint16_t kKindTree = 0x69;

// A clickable picture released with the left button, aimed at the picture
// or a control linked to it → non-zero when it acted.
using UiClickProcedure = intptr_t (*)(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                                      uint32_t message, uintptr_t first, intptr_t second);
// Fills the control from its item and node → handed back by the attach.
using UiInitProcedure = intptr_t (*)(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control);
// Brings the control in step with its item's value.
using UiShowValueProcedure = void (*)(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control);
// Carries a user's change from the control into the item → non-zero when
// it handled the notification.
using UiCommandProcedure = intptr_t (*)(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                                        uintptr_t first, intptr_t second);
// Owner drawing, scrolling, colour, focus, mouse and keys → non-zero when
// handled.
using UiMessageProcedure = intptr_t (*)(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                                        uint32_t message, uintptr_t first, intptr_t second);

struct ControlKind {
  int16_t kind;
  UiClickProcedure click;
  UiInitProcedure init;
  UiShowValueProcedure showValue;
  UiCommandProcedure command;
  UiMessageProcedure message;
  WNDPROC windowProcedure;  // subclasses the control's window
};

inline constexpr int kControlKindRows = 34;

// The first row whose kind equals the low 16 bits of kind (signed), else
// null.
const ControlKind *UiFindControlKind(int kind);

// The rows in force, in lookup order.
std::span<const ControlKind> UiGetControlKinds();
// Puts other rows in force (tests give kinds procedures the library does
// not have yet); null restores the library's table. The rows must outlive
// their use.
void UiSetControlKinds(const ControlKind *rows, int count);
