// The dispatch from pages and controls to the kinds' procedures. Every
// routed event is offered first to the control hooks (the common hook, then
// each feature module's); the kind acts only when no hook claimed it.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"

// Attaches a control when its page initialises or a kind must refill it:
// subclasses its window once with its kind's window procedure (keeping the
// previous one in the record) and runs the init procedure → its result; 0
// when a hook took the control over or the kind has no row.
intptr_t UiAttachControl(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control);
// Shows the item's value through the kind, unless a hook claims the paint.
void UiRefreshControl(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control);

// The kind's command procedure → its answer, 0 when there is none.
intptr_t UiRunControlCommand(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                             uintptr_t first, intptr_t second);
// A page's WM_COMMAND: the hooks, then the command procedure when the
// command names this control → non-zero when handled (the page then gets
// WM_PAINT to refresh).
intptr_t UiRouteControlCommand(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                               uintptr_t first, intptr_t second);

// The kind's message procedure → its answer, 0 when there is none.
intptr_t UiRunControlMessage(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                             uint32_t message, uintptr_t first, intptr_t second);
// A page message for one control (owner drawing, scrolling, notifications,
// colours): not routed to a hidden control; the hooks, then the message
// procedure → non-zero when handled.
intptr_t UiRouteControlMessage(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                               uint32_t message, uintptr_t first, intptr_t second);

// Selects the entry of combo controlId that carries optionId and runs its
// command procedure as for a user's selection → its answer; 0 when no
// entry carries it.
intptr_t UiSelectComboItemByData(SettingsContext *context, PageDescriptor *page, uint16_t controlId,
                                 uint32_t optionId);

// The topmost shown control of the page whose window holds the screen
// point (right and bottom edges excluded), else null.
ControlDescriptor *UiFindControlAtPoint(PageDescriptor *page, int x, int y);
