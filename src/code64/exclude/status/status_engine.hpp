// The status engine's pieces that the post-set resolution and the tests
// share: the version comparisons, the constraint map, the chapter-table
// copy and the post-set resolution itself.
#pragma once

#include <cstddef>
#include <cstdint>

#include "numeric/command_tables.hpp"
#include "numeric/session.hpp"

struct ChapterEntry;

// A set: 0 the caller's version is known (0 included), 1 newer and taken
// at the newest layout, 2 newer and refused (mode 2).
int ApiCompareSetVersion(int32_t tableVersion, uint32_t callerVersion, uint32_t mode);
// A get: 0 version 0 or the table's, 1 older, 2 newer (refused).
int ApiCompareGetVersion(int32_t tableVersion, uint32_t requested);

// Rebuilds the session's constraint map from the rule state of every
// supported code's related items → the highest code, 0 without a map.
uint32_t ApiBuildStatusConstraintMap(ApiSession *session);
// The map's entry of a code's j-th related item, or null.
const StatusConstraint *ApiConstraintEntry(const ApiSession *session, StatusCode code, int j);

// A copy of the session's chapter table (all its rows, wdmChapterMax + 1
// once the list has grown to it; their count in rows when given), or null
// without memory; freed with CfgFree.
ChapterEntry *ApiCopyChapterTable(SettingsContext *context, size_t *rows = nullptr);

// The changed-code buffer's size under the effective interface version.
uint32_t ApiChangedSetBytes();

// Lets the rules follow a set, brings the device mode back in step, and
// marks in changed (when given) the codes whose items now read otherwise.
void ApiResolveAfterSet(ApiSession *session, const StatusCommand *command, const void *record, uint8_t *changed);
