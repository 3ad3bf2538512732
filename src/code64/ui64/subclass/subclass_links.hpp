// What a picture is linked to: a control by id in any page, or else the
// radio group (the controls of every page sharing the link as name index)
// whose choice the picture moves on.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"

// The control a click on a linked picture acts on: the control with the
// linked id in any page; else in the radio group, the member after the
// current one (whose id is the group's option) in its page that is
// neither hidden nor disabled, wrapping to the first such member of that
// page other than the current one. Null when there is none.
ControlDescriptor *UiFindClickTarget(SettingsContext *context, int16_t link);
// The control a picture's hover follows: the control with the linked id in
// any page, else the first member of the group neither hidden nor
// disabled; null when there is none.
ControlDescriptor *UiFindLinkedControl(SettingsContext *context, int16_t link);
