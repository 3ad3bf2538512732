// The PJL text of the description's command templates (JobStart, PageStart,
// PageEnd), expanded against a context's current settings. Every writer
// runs in two passes of the same code: the counting pass has no buffer and
// only adds lengths; the text pass writes at the current length as far as
// the buffer's capacity allows and adds the same amounts, so a text that
// would not fit is noticed (length above capacity) instead of written past
// the buffer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/description/records.hpp"

struct SettingsContext;
struct ItemDescriptor;

// Where a writer appends: buffer null in the counting pass.
struct PjlText {
  char *buffer;
  uint32_t capacity;  // bytes of text the buffer takes (its terminating zero aside)
  uint64_t length;    // what was appended so far, also past the capacity
};

// Appends n bytes (counted always, copied only within the capacity).
void OutAppendBytes(PjlText *out, const char *bytes, size_t n);
void OutAppendString(PjlText *out, const char *text);
// firstText, text and secondText of the node's option command texts; a
// missing part is skipped.
void OutAppendText(const OptionCommandTexts *texts, const char *text, PjlText *out);
// Removes the bytes below 0x20 of a text in place. Values from settings,
// names and paths sit inside one PJL line; a line break in them would start
// a command of their own. (Trail bytes of double-byte characters are never
// below 0x20.)
void OutDropControlBytes(char *text);
// "@PJL SET " name " = " value " \r\n"; nothing when either is missing.
void OutBuildPjlSetLine(const char *name, const char *value, PjlText *out);
// The name followed by n in decimal, into a destination of `size` bytes.
void OutNameWithNumber(char *destination, size_t size, const char *name, int n);
// A wide text of at most `size` characters (no terminator needed) as 8-bit
// text into a destination of 2 x size + 3 bytes: plain, or in double
// quotes. An empty input gives an empty text (no quotes either).
void OutWideToText(char *destination, const char16_t *wide, size_t size);
void OutWideToQuoted(char *destination, const char16_t *wide, size_t size);
// The command text of a value of an item: the choice's command of a list
// node whose kind's low byte is 1 (PickOne, and the paper, tray and font
// lists; the value mapped to its option id), trueCommand/falseCommand of a
// Boolean node; null otherwise.
const char *OutGetOptionText(SettingsContext *context, uint16_t item, uint32_t value);

// The DEVFONTID line of a kind-4 element and the SUBFONTTABLE line after a
// FontTbl element.
void OutWriteDeviceFontLine(SettingsContext *context, PjlText *out);
void OutWriteSubFontLine(SettingsContext *context, DescriptionNode *node, uint32_t value, PjlText *out);

// The formatter of a node's base kind: 0, or -1 when the element fails the
// template (a String item without text). Kinds without formatter write
// nothing and give 0.
int OutFormatNodeValue(SettingsContext *context, uint32_t value, DescriptionNode *node,
                       const ItemDescriptor *descriptor, PjlText *out);
// value x multiplier x resolution / (divisor x 1200) as a signed decimal
// after the node's first text (used by the margin and shift kinds).
void OutFormatResolutionScaled(SettingsContext *context, uint32_t value, DescriptionNode *node,
                               const ItemDescriptor *descriptor, bool negate, PjlText *out);

// The colour-profile line of special kinds 101 and 102 → 1 (handled, with
// or without text), 0 for any other kind. Kind 101 picks the model's
// profile file by colour matching and print media, kind 102 by
// colour-matching mode, a user-registered profile (200-215) by its path;
// files lie in the driver directory (at most 260 bytes of it).
int OutWriteColorProfile(SettingsContext *context, const ItemDescriptor *descriptor, uint32_t value,
                         DescriptionNode *node, PjlText *out);
int OutPickProfileByModel(uint32_t value, DescriptionNode *node, PjlText *out, SettingsContext *context);
int OutPickProfileByMode(uint32_t value, DescriptionNode *node, PjlText *out, SettingsContext *context);

// 1 when the descriptor's special kind has a writer of its own (which has
// then written the element, possibly nothing); 0 for the formatter table.
int OutWriteSpecialItem(SettingsContext *context, uint32_t value, DescriptionNode *node,
                        const ItemDescriptor *descriptor, PjlText *out);

// Expansion of a block, an element list and an item element: 0 or a
// positive result of the walk; -1 fails the template.
int OutExpandCondition(SettingsContext *context, const CommandBlock *block, PjlText *out);
int OutExpandNodeList(SettingsContext *context, const CommandElement *first, PjlText *out);
int OutExpandItemNode(SettingsContext *context, const ItemCommandElement *element, PjlText *out);

// One template in the protocol of the block writer (blocks.hpp): with a
// non-zero pass flag and a buffer the text pass (text and a terminating
// zero within *length bytes of text), else the counting pass, which answers
// 1 for a result of 0 with a positive length. Negative: failure, also for a
// text pass whose text would not fit. A missing block is an empty text.
int OutExpandTemplate(SettingsContext *context, const CommandBlock *block, int textPass, char *buffer,
                      uint32_t *length);
