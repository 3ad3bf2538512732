// The blocks a job begins with: the JobStart text, and on page 1 the
// job-name line, the notification line and the device mode; and the raw
// data of a pass-through job.
#pragma once

#include <cstddef>
#include <cstdint>

struct PdevWriterState;
struct RecordWriter;
struct SettingsContext;

inline constexpr uint32_t kJobNameLineLimit = 255;  // the JOBNAME line never exceeds this
inline constexpr uint32_t kNotificationLineBytes = 37;

// Builds the JOBNAME line for `name` (bytes in code page `codePage`, ending
// at `length` or a zero byte) into `line` (at least 255 bytes); its length.
// The name is cut to 232 bytes without splitting a double-byte character,
// double quotes become apostrophes and control bytes become spaces, so the
// name stays one quoted value on one line.
uint32_t OutBuildJobNameLine(const char *name, size_t length, unsigned codePage, char *line);
// The JOBNAME line as an 0xF3 block, in the system code page.
int OutWriteJobNameBlock(RecordWriter *writer, const char *name, size_t length);

// The NOTIFICATION line (always 37 bytes) into `line` (at least 38): the
// supported job-end notices (items 562, 563) masked by the chosen ones
// (items 530, 531). Its length.
uint32_t OutBuildNotificationLine(SettingsContext *context, char *line);
int OutWriteNotificationBlock(RecordWriter *writer, SettingsContext *context);
// 1 when the description offers value 0 for item 530 or item 531: the
// notification line is wanted.
int OutNotificationWanted(SettingsContext *context);

// The device mode as an 0xF7 block of the larger of dmSize + dmDriverExtra
// and the driver's 1236 bytes. Never reads past `bufferSize` bytes of
// `devmode`; the rest of the block is zeros. 0 for a null device mode.
int OutWriteDevmodeBlock(RecordWriter *writer, const uint8_t *devmode, size_t bufferSize);

// What the front end knows at the start of a job's first page.
struct JobBlocksInput {
  const char *jobName;        // multibyte, or null when the job has none
  size_t jobNameLength;
};

// The job's opening blocks at a page start: empties the record buffer and
// writes the JobStart text; on page 1 also the job name (when known) and
// the notification line (when wanted). After a device reset (not page 1)
// only the JobStart text is written. 1 when every block was written. The
// device-mode block that may follow on page 1 is the caller's to write
// (OutWriteDevmodeBlock): it carries the device mode as the user chose it,
// which only the front end can put together.
int OutWriteJobBlocks(PdevWriterState *state, SettingsContext *context, const JobBlocksInput &input);

// Pass-through data of the application: the buffered records first, then
// the bytes as they are, without a block header.
int OutWritePassThrough(RecordWriter *writer, const void *data, size_t count);
