// The record stream of one page: the payloads of its 0xF5 blocks joined (a
// record may be split at any byte between blocks), split into records by
// each record's own layout, decoded, and checked for the page's frame: page
// start (96) first, page end (97) last, span sets complete. Records that
// lie whole in a block are decoded where they lie; only a record split
// between blocks is copied together, and none of the records after it. An
// image record split between blocks is not: given a reader of the stream,
// only its header and palette are joined, and its rows are read where they
// lie (Record::body).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "model.hpp"
#include "opcodes.hpp"
#include "report.hpp"

namespace melv::dump {

class PageRecords {
 public:
  // `items`: whether records carry their repeated elements.
  PageRecords(Reporter &reporter, Sink &sink, Summary &summary, bool items = true)
      : reporter_(reporter), sink_(sink), summary_(summary), items_(items) {}

  // Reads `length` bytes of the stream at a file offset, valid while the
  // payloads handed to add() are: image records split between blocks are
  // then read through it rather than joined.
  using Reader = std::function<Bytes(std::uint64_t offset, std::size_t length)>;
  void read_bodies_through(Reader reader) { read_body_ = std::move(reader); }

  // Starts page `page`, whose page-start block is at `block_offset`.
  void begin(int page, std::uint64_t block_offset);
  // Appends the payload of an 0xF5 block of the page and decodes every
  // record it completes; `bytes_after`: how many bytes the stream holds
  // after the payload (no record can take more).
  void add(Bytes payload, std::uint64_t payload_offset, std::uint64_t block_offset, std::uint64_t bytes_after);
  // Raw data (or damage) at `offset` came between two blocks of the page:
  // no record may run across it.
  void interrupt(std::uint64_t offset);
  // Ends the page: at its page-end block at `offset`, or (stream_cut) where
  // the file ends.
  void finish(bool stream_cut, std::uint64_t offset);

 private:
  struct Segment {
    std::uint64_t pos;          // position in the page's record stream
    std::uint64_t file_offset;  // of its first byte
    std::uint64_t block_offset;
    std::optional<std::uint64_t> interrupted_at;  // raw data just before it
  };

  // Decodes every record `bytes` (the page's stream from position `base`)
  // completes.
  void drain(Bytes bytes, std::uint64_t base);
  // Joins to the waiting record in data_ the bytes of `payload` it lacks
  // and decodes it once whole; the bytes of `payload` used.
  std::size_t complete_waiting(Bytes payload, std::uint64_t bytes_after);
  void take(const OpcodeInfo &info, Bytes bytes, RecordBody *body = nullptr);
  // Takes the waiting image record once the stream holds its `length`
  // bytes (its head in data_); the bytes of `payload` it used.
  std::size_t take_image_in_place(const OpcodeInfo &info, Bytes payload, std::uint64_t length);
  void sequence(const Record &record, Bytes bytes);
  // The location of `record` for a problem.
  Problem at_record(const Record &record) const;
  const Segment &segment_at(std::uint64_t pos) const;
  Problem where(std::uint64_t pos) const;
  std::uint64_t end() const { return end_; }

  Reporter &reporter_;
  Sink &sink_;
  Summary &summary_;
  bool items_;

  int page_ = 0;
  std::uint64_t page_offset_ = 0;
  // The bytes of a record not yet complete, from position base_ (which is
  // cursor_) to end_; empty when no record waits.
  std::vector<std::uint8_t> data_;
  std::uint64_t base_ = 0;
  std::uint64_t end_ = 0;     // position after the last byte added
  std::uint64_t cursor_ = 0;  // position of the next record
  std::vector<Segment> segments_;
  std::optional<std::uint64_t> pending_interrupt_;
  bool stopped_ = false;  // a record's length could not be found
  int index_ = 0;
  std::uint8_t last_opcode_ = 0;
  bool ended_ = false;  // page end (97) seen
  std::optional<std::uint64_t> open_span_set_;  // offset of a span set's first record
  bool span_set_wide_ = false;
  Record record_;  // the record handed to the sink
  Reader read_body_;
};

}  // namespace melv::dump
