// The refresh of a context from an incoming device mode. It stands above
// the stored settings it reads (lock data, printer data, user code,
// plug-ins); the rebuild from the defaults it ends in stands below, in
// devmode_rebuild.hpp.
//
// A device mode enters a context only through CfgMergeIncomingDevmode: its
// private part is used only when tag, size, version, machine id and driver
// type are the driver's (an older minor version of the same major is
// upgraded through the description node "MVX_ConvertDevmode" first);
// otherwise the context keeps its own private part. The public members are
// always merged and checked against the description, and a refused member
// takes its node's value or the model default, never an error. The bytes
// that describe the current process and printer (call source, OS kind,
// terminal-server session, ...) stay the context's whatever arrives.
//
// The incoming device mode is read only inside its own dmSize +
// dmDriverExtra; one whose dmSize does not reach past dmFields is taken as
// none (the context then merges its own copy).
#pragma once

#include <cstdint>

#include "core/description/availability.hpp"
#include "core/devmode_rebuild.hpp"
#include "core/settings_context.hpp"
#include "core/work/merge_state.hpp"

// Merges the incoming device mode (null: the context's own) into the
// context under the flags (merge.flags) → 1, or 0 when memory runs out (the
// context's device mode is then unchanged). Flags without kMergeEnable and
// without kMergeEnableSettings change nothing and answer 1.
int CfgMergeIncomingDevmode(SettingsContext *context, const uint8_t *incoming, MergeFlags flags);
