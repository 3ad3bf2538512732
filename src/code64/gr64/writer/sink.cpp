// The output sink: raw bytes to the bound output in pieces of at most 4096.
#include "gr64/pdev_writer_state.hpp"
#include "gr64/writer/record_writer.hpp"

void OutBindSink(RecordWriter *writer, HMODULE module, HANDLE sink, SinkWriteFunction write) {
  writer->sinkModule = module;
  writer->sinkHandle = sink;
  writer->sinkWrite = write;
  writer->filterWrite = nullptr;
}

void OutBindFilterSink(RecordWriter *writer, HMODULE module, HANDLE sink, FilterWriteFunction write) {
  OutBindSink(writer, module, sink, nullptr);
  writer->filterWrite = write;
}

void OutUnbindSink(RecordWriter *writer) { OutBindSink(writer, nullptr, nullptr, nullptr); }

int OutWriteSink(RecordWriter *writer, const void *data, size_t count) {
  // Bytes with nowhere to go are lost bytes, and a job that lost bytes
  // must not end as printed: the write fails as a refused one does. After
  // a failure nothing more is sent, so the output never gets a stream with
  // a hole in it.
  const bool bound = writer->sinkModule != nullptr && (writer->sinkWrite != nullptr || writer->filterWrite != nullptr);
  if (!bound || (writer->device->flags & kPdevAborted) != 0) {
    writer->device->flags |= kPdevAborted;
    return 0;
  }
  const auto *bytes = static_cast<const uint8_t *>(data);
  while (count > 0) {
    const DWORD piece = count < kSinkPieceBytes ? static_cast<DWORD>(count) : kSinkPieceBytes;
    DWORD written = 0;
    // The output takes a writable pointer but only reads it.
    const BOOL ok = writer->filterWrite != nullptr
                        ? writer->filterWrite(writer->sinkHandle, bytes, piece, &written)
                        : writer->sinkWrite(writer->sinkHandle, const_cast<uint8_t *>(bytes), piece, &written);
    if (ok == 0 || written != piece) {
      writer->device->flags |= kPdevAborted;
      return 0;
    }
    bytes += piece;
    count -= piece;
  }
  return 1;
}
