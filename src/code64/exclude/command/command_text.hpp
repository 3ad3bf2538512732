// The inner parts of the command-string interface's text engine: the line
// parser, the growable text buffer, applying a command to the position
// table and the context, the settle step, and the texts built from the
// position table.
#pragma once

#include <cstdint>

#include "command/exc_handle.hpp"

// Name and value buffers of a parsed line; a longer token is a syntax error.
inline constexpr int kExcTokenBytes = 272;
// The derived command without an item.
inline constexpr const char *kExcForceFeed = "FORCEFEED";

// One line "@PJL SET NAME = VALUE" CR LF, byte by byte → bytes consumed with
// the CR LF, 0 for blanks only, -1 on a syntax error.
int ExcParseLine(const char *text, char *name, char *value);
// The value of the first line naming `name` into value (empty when none;
// the walk ends at a line that does not parse).
void ExcLookUpValue(const char *text, const char *name, char *value);

// A growable 8-bit text: starts at 4096 zero bytes, grows by 4096; the
// length leaves out the NUL that always follows the content.
struct ExcText {
  uint32_t capacity = 0;
  uint32_t length = 0;
  char *bytes = nullptr;
  bool failed = false;  // an append could not grow the buffer
};
bool ExcTextInit(ExcText &text);
void ExcTextFree(ExcText &text);
bool ExcTextAppend(ExcText &text, const char *string);
// The list-ending NUL: the length grows by one.
bool ExcTextAppendEnd(ExcText &text);
// "@PJL SET " name " = " value " \r\n".
bool ExcTextAppendLine(ExcText &text, const char *name, const char *value);

// Applies one command (its row found) with or without follow-up.
void ExcApplyCommand(ExcHandle *handle, const ExcCommand &row, const char *name, const char *value, bool followUp);
void ExcSetPosition(ExcHandle *handle, uint32_t position, int32_t value, bool followUp);
// The duplex type of a binding value under the booklet position.
int32_t ExcCombineBinding(const ExcHandle *handle, int32_t value);
// Whether an update may name the command: its position and linked positions
// set, or a derived command without an item.
bool ExcIsUpdatable(const ExcHandle *handle, const ExcCommand &row);
// The rules' settle step after commands were applied.
void ExcSettle(SettingsContext *context);
// Every set position read back from the context, then the booklet position
// from the duplex type.
void ExcRefreshPositions(ExcHandle *handle);

// The feed word of the FORCEFEED line, or null when the line is not
// derived (no staple or punch position, or no FORCEFEED line kept).
const char *ExcDerivedFeedWord(const ExcHandle *handle);
// The FORCEFEED word of the feed the settings decide.
const char *ExcFeedWord(SettingsContext *context);
// The full text of the position table (with the FORCEFEED line under the
// kept text), its failure in text.failed.
void ExcBuildFullText(ExcHandle *handle, ExcText &text);
// The change list of full text F against kept text K and the program's line
// D (null none).
void ExcBuildChangeList(SettingsContext *context, const char *kept, const char *full, const char *programLine,
                        ExcText &out);
// The new kept text of K, F and D.
void ExcBuildKeptText(SettingsContext *context, const char *kept, const char *full, const char *programLine,
                      ExcText &out);

// The value text of a node row for a value (kind by the row), the node's
// texts around it when `withTexts`; false when the node writes nothing.
bool ExcAppendNodeValue(SettingsContext *context, const ExcCommand &row, uint32_t kind, ExcText &out,
                        bool withTexts);
// The word turned into the item's value through its node and written;
// false when the word names no value.
bool ExcWriteNodeWord(SettingsContext *context, const ExcCommand &row, const char *word);
