// The steps every drawing entry of melvgr begins with.
#pragma once

#include "gr64/driver_pdev.hpp"

enum class EntryStep {
  Draw,     // go on drawing
  Skip,     // drawing is switched off (item 367): answer TRUE, draw nothing
  Refused,  // no whole device (ERROR_INVALID_PARAMETER) or the job is aborted: answer FALSE
};

// The device of the target surface and what the entry does with the call.
EntryStep GrBeginDrawing(SURFOBJ *target, DriverPdev **device);

// What an entry answers when the step says not to draw.
inline BOOL GrAnswerWithoutDrawing(EntryStep step) { return step == EntryStep::Skip ? TRUE : FALSE; }
