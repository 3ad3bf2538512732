// Blocks of the MELV print stream: an 8-byte header (code byte, 3 reserved
// zero bytes, u32 payload length, little-endian) and the payload. Text
// blocks carry their text exactly, without a terminating zero; an empty or
// missing template still gives its block, of length 0.
#pragma once

#include <cstdint>

struct RecordWriter;
struct SettingsContext;

inline constexpr uint8_t kBlockMarker = 0xF0;     // empty, after every page-start block
inline constexpr uint8_t kBlockPageEnd = 0xF1;    // PageEnd text
inline constexpr uint8_t kBlockJobText = 0xF3;    // JobStart text, the job-name and notification lines
inline constexpr uint8_t kBlockPageStart = 0xF4;  // PageStart text
inline constexpr uint8_t kBlockRecords = 0xF5;    // display-list records, one block per chunk
inline constexpr uint8_t kBlockDevmode = 0xF7;    // the job's device mode
inline constexpr uint32_t kBlockHeaderBytes = 8;

// A block's header straight to the output.
int OutWriteBlockHeader(RecordWriter *writer, uint8_t code, uint32_t length);
// A whole block straight to the output (header, then the payload).
int OutWriteBlock(RecordWriter *writer, uint8_t code, const void *payload, uint32_t length);

// A command template's text, in two passes of the same code: with textPass
// 0 and no buffer it stores the text's length in *length; with textPass 1 it
// writes the text and a terminating zero into the buffer, whose text
// capacity *length gives, and stores the length again. A negative result
// means the template cannot be expanded.
using TemplateTextFunction = int (*)(SettingsContext *context, int textPass, char *buffer, uint32_t *length);

// The three templates of the description (JobStart, PageStart, PageEnd),
// expanded by pjl_templates.cpp; without a description their text is empty.
int OutJobStartText(SettingsContext *context, int textPass, char *buffer, uint32_t *length);
int OutPageStartText(SettingsContext *context, int textPass, char *buffer, uint32_t *length);
int OutPageEndText(SettingsContext *context, int textPass, char *buffer, uint32_t *length);

// One text block from a template: counted, expanded into a pool buffer of
// the counted length, written whole. 1 when written; 0 when the template
// fails, changes its length between the passes, the pool is exhausted or
// the output refuses it (nothing of the block is written in the first three
// cases).
int OutWriteTemplateBlock(RecordWriter *writer, SettingsContext *context, uint8_t code, TemplateTextFunction text);

// 0xF3 with the JobStart text.
int OutWriteJobHeader(RecordWriter *writer, SettingsContext *context);
// 0xF4 with the PageStart text, then the empty 0xF0 block.
int OutWritePageHeader(RecordWriter *writer, SettingsContext *context);
// 0xF1 with the PageEnd text.
int OutWritePageTrailer(RecordWriter *writer, SettingsContext *context);
