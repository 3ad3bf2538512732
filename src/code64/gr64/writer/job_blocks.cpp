// The job-name, notification and device-mode blocks, the job's opening
// sequence and raw pass-through data.
#include "gr64/writer/job_blocks.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "gr64/pdev_writer_state.hpp"
#include "gr64/value_offered.hpp"
#include "gr64/writer/blocks.hpp"
#include "gr64/writer/record_writer.hpp"
#include "plat/text.h"

namespace {

constexpr char kJobNamePrefix[] = "@PJL SET JOBNAME = \"";
constexpr char kJobNameSuffix[] = "\"\r\n";
// Both sizes leave out the terminating zero of the literals.
constexpr uint32_t kPrefixBytes = sizeof kJobNamePrefix - 1;  // 20
constexpr uint32_t kSuffixBytes = sizeof kJobNameSuffix - 1;  // 3
// 255 - 3 - 20 = 232 bytes for the name, so the longest line, 20 + 232 + 3, fills the 255-byte
// buffer exactly.
constexpr uint32_t kNameLimit = kJobNameLineLimit - kSuffixBytes - kPrefixBytes;  // 232

constexpr size_t kDevmodeSizeAt = 68;    // dmSize, u16
constexpr size_t kDriverExtraAt = 70;    // dmDriverExtra, u16

// Little-endian: the lower byte comes first.
uint16_t ReadU16(const uint8_t *at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }

}  // namespace

// The line gets no terminating zero; callers use the returned length.
uint32_t OutBuildJobNameLine(const char *name, size_t length, unsigned codePage, char *line) {
  std::memcpy(line, kJobNamePrefix, kPrefixBytes);
  uint32_t kept = 0;
  char *out = line + kPrefixBytes;
  // Copying stops at `length`, at the first zero byte or at 232 kept bytes, whichever comes first.
  for (size_t i = 0; i < length && name[i] != '\0' && kept < kNameLimit;) {
    const auto byte = static_cast<unsigned char>(name[i]);
    if (IsDBCSLeadByteEx(codePage, byte)) {
      // A double-byte character goes whole or not at all.
      if (i + 1 >= length || name[i + 1] == '\0' || kept + 2 > kNameLimit) break;
      out[kept++] = name[i];
      out[kept++] = name[i + 1];
      i += 2;
      continue;
    }
    // A control byte (a line break, an escape) would end the quoted value
    // and let the name start commands of its own.
    out[kept++] = byte == '"' ? '\'' : byte < 0x20 || byte == 0x7F ? ' ' : name[i];
    ++i;
  }
  std::memcpy(out + kept, kJobNameSuffix, kSuffixBytes);
  // A name of 6 plain bytes gives 20 + 6 + 3 = 29.
  return kPrefixBytes + kept + kSuffixBytes;
}

int OutWriteJobNameBlock(RecordWriter *writer, const char *name, size_t length) {
  char line[kJobNameLineLimit];
  // The bytes are read in the system's ANSI code page, so double-byte characters there are kept
  // whole.
  const uint32_t bytes = OutBuildJobNameLine(name, length, GetACP(), line);
  return OutWriteBlock(writer, kBlockJobText, line, bytes);
}

uint32_t OutBuildNotificationLine(SettingsContext *context, char *line) {
  using namespace melv::item;
  // The first item's value lands in bit 0 and twice the second's is added to it; with both items 1
  // the result is 3.
  auto bits = [context](uint16_t first, uint16_t second) {
    return static_cast<uint16_t>(CfgGetItemValue(context, first)) +
           2u * static_cast<uint16_t>(CfgGetItemValue(context, second));
  };
  const uint32_t supported = bits(kdmSupportFunc2SelectJobComplete, kdmSupportFunc2SelectJobErr);
  const uint32_t chosen = bits(kdmFunc2SelectJobComplete, kdmFunc2SelectJobErr);
  // Two hex digits keep the line at its 37 bytes whatever the items hold.
  const int n = std::snprintf(line, kNotificationLineBytes + 1, "@PJL COMMENT NOTIFICATION = \"0x%02x\" \r\n",
                              (supported & chosen) & 0xFFu);
  // A negative result from snprintf gives length 0.
  return n < 0 ? 0 : static_cast<uint32_t>(n);
}

int OutWriteNotificationBlock(RecordWriter *writer, SettingsContext *context) {
  char line[kNotificationLineBytes + 1];
  const uint32_t bytes = OutBuildNotificationLine(context, line);
  return OutWriteBlock(writer, kBlockJobText, line, bytes);
}

int OutNotificationWanted(SettingsContext *context) {
  return GrIsValueOffered(context, melv::item::kdmFunc2SelectJobComplete, 0) ||
         GrIsValueOffered(context, melv::item::kdmFunc2SelectJobErr, 0);
}

int OutWriteDevmodeBlock(RecordWriter *writer, const uint8_t *devmode, size_t bufferSize) {
  if (devmode == nullptr) return 0;
  uint32_t declared = 0;
  // The two fields are read only when the buffer reaches past them (72 bytes); otherwise
  // `declared` stays 0 and the driver's size decides.
  if (bufferSize >= kDriverExtraAt + 2)
    declared = static_cast<uint32_t>(ReadU16(devmode + kDevmodeSizeAt)) + ReadU16(devmode + kDriverExtraAt);
  const uint32_t length = std::max(declared, CfgGetDevmodeSize());
  if (OutWriteBlockHeader(writer, kBlockDevmode, length) == 0) return 0;
  // Only bytes present in the buffer are copied; for a 1236-byte block from a 1000-byte buffer,
  // 236 zero bytes follow in pieces of at most kSinkPieceBytes.
  const size_t present = std::min<size_t>(length, bufferSize);
  if (OutWriteSink(writer, devmode, present) == 0) return 0;
  static constexpr uint8_t kZeros[kSinkPieceBytes] = {};
  for (size_t left = length - present; left > 0;) {
    const size_t piece = std::min(left, sizeof kZeros);
    if (OutWriteSink(writer, kZeros, piece) == 0) return 0;
    left -= piece;
  }
  return 1;
}

int OutWriteJobBlocks(PdevWriterState *state, SettingsContext *context, const JobBlocksInput &input) {
  RecordWriter *writer = &state->writer;
  // The buffer is emptied before the JobStart header, so nothing written earlier precedes it.
  OutResetWriter(writer);
  if (OutWriteJobHeader(writer, context) == 0) return 0;
  // On any page but the first, the header alone counts as success.
  if (state->pageCount != 1) return 1;
  // A null or empty name writes no name block and is not a failure.
  if (input.jobName != nullptr && input.jobNameLength > 0 &&
      OutWriteJobNameBlock(writer, input.jobName, input.jobNameLength) == 0)
    return 0;
  if (OutNotificationWanted(context) && OutWriteNotificationBlock(writer, context) == 0) return 0;
  return 1;
}

int OutWritePassThrough(RecordWriter *writer, const void *data, size_t count) {
  // Flushing first puts every buffered record in the stream before the raw bytes.
  if (OutFlush(writer) == 0) return 0;
  return OutWriteSink(writer, data, count);
}
