// Block headers and the text blocks of the command templates.
#include "gr64/writer/blocks.hpp"

#include <cstring>

#include "gr64/allocation_pool.hpp"
#include "gr64/job_texts.hpp"
#include "gr64/pdev_writer_state.hpp"
#include "gr64/writer/record_writer.hpp"

namespace {

void PutHeader(uint8_t *at, uint8_t code, uint32_t length) {
  at[0] = code;
  at[1] = at[2] = at[3] = 0;
  for (int i = 0; i < 4; ++i) at[4 + i] = static_cast<uint8_t>(length >> (8 * i));
}

}  // namespace

int OutWriteBlockHeader(RecordWriter *writer, uint8_t code, uint32_t length) {
  uint8_t header[kBlockHeaderBytes];
  PutHeader(header, code, length);
  return OutWriteSink(writer, header, sizeof header);
}

int OutWriteBlock(RecordWriter *writer, uint8_t code, const void *payload, uint32_t length) {
  if (OutWriteBlockHeader(writer, code, length) == 0) return 0;
  return OutWriteSink(writer, payload, length);
}

int OutWriteTemplateBlock(RecordWriter *writer, SettingsContext *context, uint8_t code, TemplateTextFunction text) {
  // Both passes read the process-wide job texts that escape 122 of any
  // device may rewrite: they run under the table's lock, so the text
  // counted is the text written.
  std::unique_lock<std::mutex> hold(GrJobTextLock());
  uint32_t counted = 0;
  if (text(context, 0, nullptr, &counted) < 0) return 0;
  if (counted > UINT32_MAX - kBlockHeaderBytes - 4) return 0;
  // Header, text, and 4 spare bytes for the text's terminating zero.
  auto *block = static_cast<uint8_t *>(GrPoolAlloc(writer->device->pool, kBlockHeaderBytes + counted + 4));
  if (block == nullptr) return 0;
  PutHeader(block, code, counted);
  uint32_t written = counted;
  const int result = text(context, 1, reinterpret_cast<char *>(block + kBlockHeaderBytes), &written);
  hold.unlock();
  // A text that changed its length between the passes would not match its
  // header: it is not sent.
  const int ok = result >= 0 && written == counted && OutWriteSink(writer, block, kBlockHeaderBytes + counted);
  GrPoolFree(writer->device->pool, block);
  return ok;
}

int OutWriteJobHeader(RecordWriter *writer, SettingsContext *context) {
  return OutWriteTemplateBlock(writer, context, kBlockJobText, OutJobStartText);
}

int OutWritePageHeader(RecordWriter *writer, SettingsContext *context) {
  if (OutWriteTemplateBlock(writer, context, kBlockPageStart, OutPageStartText) == 0) return 0;
  return OutWriteBlockHeader(writer, kBlockMarker, 0);
}

int OutWritePageTrailer(RecordWriter *writer, SettingsContext *context) {
  return OutWriteTemplateBlock(writer, context, kBlockPageEnd, OutPageEndText);
}
