// A physical device in vector mode made in the test, its writer bound to an
// output that keeps every byte, and a device surface naming it, so the
// drawing entries can be called as the engine calls them and what they
// wrote read back with melvdump's library. Engine objects (paths, clips,
// brushes) are made with the engine's own builders, bitmaps with the
// engine tests' Bitmap.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gr64/clip_cache.hpp"
#include "gr64/writer/blocks.hpp"
#include "gr64/writer/page_records.hpp"
#include "engine_fixtures.hpp"
#include "gr_fixture.hpp"
#include "plat/engine/draw.h"
#include "writer_harness.hpp"

namespace melv::test {

class VectorDevice {
 public:
  VectorDevice() {
    device_->clipCache = GrCreateClipCache(device_.get());
    device_->state.pageCount = 1;
    device_->state.resolution = 600;
    device_->state.printableWidthDots = 4960;
    device_->state.printableLengthDots = 7016;
    OutBindSink(&device_->state.writer, FakeModule(), &sink_, CaptureWrite);
    surface_.dhpdev = reinterpret_cast<DHPDEV>(device_.get());
    surface_.iType = STYPE_DEVICE;
    surface_.sizlBitmap = {4960, 7016};
  }
  DriverPdev *operator->() const { return device_.get(); }
  DriverPdev *get() const { return device_.get(); }
  SURFOBJ *surface() { return &surface_; }
  CaptureSink &sink() { return sink_; }

  // The records `body` wrote on one page (the page's own 96 and 97 left
  // out); the stream must pass the checker.
  template <typename Body>
  std::vector<dump::Record> page(Body body) {
    sink_.bytes.clear();
    sink_.calls.clear();
    RecordWriter *writer = &device_->state.writer;
    OutResetWriter(writer);
    EXPECT_EQ(OutWriteJobHeader(writer, nullptr), 1);
    GrResetClipCache(device_->clipCache);
    EXPECT_EQ(OutBeginPage(&device_->state, nullptr), 1);
    body();
    EXPECT_EQ(OutEndPage(&device_->state, nullptr), 1);
    Decoded d = DecodeStream(sink_.bytes);
    EXPECT_EQ(d.exit, 0) << d.got.messages();
    std::vector<dump::Record> records;
    for (const dump::Record &r : d.got.records)
      if (r.opcode != 96 && r.opcode != 97) records.push_back(r);
    return records;
  }
  // The bytes of a decoded record.
  std::vector<uint8_t> bytes(const dump::Record &r) const {
    const auto from = sink_.bytes.begin() + static_cast<std::ptrdiff_t>(r.offset);
    return {from, from + r.length};
  }

 private:
  LocalPdev device_;
  CaptureSink sink_;
  SURFOBJ surface_{};
};

// The opcodes of records, in order.
inline std::vector<int> Opcodes(const std::vector<dump::Record> &records) {
  std::vector<int> out;
  for (const dump::Record &r : records) out.push_back(r.opcode);
  return out;
}

// Engine objects that give themselves back.
struct EnginePath {
  PATHOBJ *path = EngCreatePath();
  ~EnginePath() { EngDeletePath(path); }
  EnginePath() = default;
  EnginePath(const EnginePath &) = delete;
  EnginePath &operator=(const EnginePath &) = delete;
  // A closed rectangle in pixels (28.4 inside).
  EnginePath &rect(LONG left, LONG top, LONG right, LONG bottom) {
    PATHOBJ_bMoveTo(path, POINTFIX{left * 16, top * 16});
    POINTFIX corners[] = {{right * 16, top * 16}, {right * 16, bottom * 16}, {left * 16, bottom * 16}};
    PATHOBJ_bPolyLineTo(path, corners, 3);
    PATHOBJ_bCloseFigure(path);
    return *this;
  }
  // An open polyline of `points` points in all, start point included.
  EnginePath &polyline(ULONG points) {
    PATHOBJ_bMoveTo(path, POINTFIX{16, 16});
    std::vector<POINTFIX> rest;
    for (ULONG i = 1; i < points; ++i) rest.push_back(POINTFIX{LONG(16 + 16 * (i % 200)), LONG(16 + 32 * (i / 200))});
    if (!rest.empty()) PATHOBJ_bPolyLineTo(path, rest.data(), ULONG(rest.size()));
    return *this;
  }
};

struct EngineClip {
  CLIPOBJ *clip = EngCreateClip();
  ~EngineClip() { EngDeleteClip(clip); }
  EngineClip() = default;
  EngineClip(const EngineClip &) = delete;
  EngineClip &operator=(const EngineClip &) = delete;
};

}  // namespace melv::test
