// The stamp list of the EDIT page and the three stamp dialogs (character,
// image, overlay): the stamp combo and check box, the edit, new and delete
// buttons, the page's defaults, and what a stamp dialog takes from the
// pending-update word when it opens.
//
// A stamp is an entry of the settings library's stamp list; the combo
// shows the list in order with each entry's position as its item data,
// and kdmWmID names the stamp in force.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"

// The list holds at most this many stamps; the first ones are fixed.
inline constexpr int kStampListMax = 32;
inline constexpr int kFixedStamps = 5;

inline constexpr uint16_t kStampFixedMessage = 10041;
inline constexpr uint16_t kStampDeleteQuestion = 10029;
inline constexpr uint16_t kStampDeleteQuestionNoOverlay = 10063;

// Messages of pages 1003, 1022, 1023 and 1037 → non-zero when handled.
intptr_t PgStampListPage(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                         uint32_t message, uintptr_t first);
// Event 3 for the delete and new-stamp buttons: disabled while the stamp
// in the combo is a fixed one, or while the list is full; enabled again
// when that no longer holds (the buttons have no rule of their own that
// could). → 1 for these four buttons, 0 for any other control.
uint32_t PgStampButtonState(SettingsContext *context, uint64_t *argument);
