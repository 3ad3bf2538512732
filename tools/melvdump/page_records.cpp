// Splitting and checking the record stream of a page.
#include "page_records.hpp"

#include <algorithm>
#include <string>

namespace melv::dump {

namespace {

constexpr std::uint8_t kImageOpcode = 32;
// An image record's header and its largest palette.
constexpr std::uint64_t kImageHead = 56 + 3 * 256;

// An image record's bytes where the stream's blocks hold them: the pieces
// of the page's stream from its first byte on, each at its file offset.
class BlocksBody : public RecordBody {
 public:
  struct Piece {
    std::uint64_t at;  // within the record
    std::uint64_t file_offset;
  };
  BlocksBody(std::vector<Piece> pieces, std::uint64_t size, const PageRecords::Reader &read)
      : pieces_(std::move(pieces)), size_(size), read_(read) {}
  std::uint64_t size() const override { return size_; }
  Bytes read(std::uint64_t at, std::size_t length) override {
    length = static_cast<std::size_t>(std::min<std::uint64_t>(length, size_ - std::min(at, size_)));
    // Rows are read in order: the piece holding the last read is looked at first.
    if (pieces_[last_].at > at) last_ = 0;
    while (last_ + 1 < pieces_.size() && pieces_[last_ + 1].at <= at) ++last_;
    if (at + length <= piece_end(last_)) {
      const Bytes got = read_(pieces_[last_].file_offset + (at - pieces_[last_].at), length);
      if (got.size() == length) return got;
    }
    // Across a block's edge (or short of a file cut meanwhile): copied
    // together, what the file no longer holds left 0.
    joined_.assign(length, 0);
    for (std::size_t i = last_, done = 0; i < pieces_.size() && done < length; ++i) {
      const std::uint64_t from = at + done;
      const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(piece_end(i) - from, length - done));
      const Bytes got = read_(pieces_[i].file_offset + (from - pieces_[i].at), take);
      std::copy(got.begin(), got.end(), joined_.begin() + static_cast<std::ptrdiff_t>(done));
      done += take;
    }
    return joined_;
  }

 private:
  std::uint64_t piece_end(std::size_t i) const { return i + 1 < pieces_.size() ? pieces_[i + 1].at : size_; }

  std::vector<Piece> pieces_;
  std::uint64_t size_;
  const PageRecords::Reader &read_;
  std::size_t last_ = 0;
  std::vector<std::uint8_t> joined_;
};

}  // namespace

void PageRecords::begin(int page, std::uint64_t block_offset) {
  page_ = page;
  page_offset_ = block_offset;
  data_.clear();
  base_ = end_ = cursor_ = 0;
  segments_.clear();
  pending_interrupt_.reset();
  stopped_ = false;
  index_ = 0;
  last_opcode_ = 0;
  ended_ = false;
  open_span_set_.reset();
}

void PageRecords::add(Bytes payload, std::uint64_t payload_offset, std::uint64_t block_offset,
                      std::uint64_t bytes_after) {
  if (stopped_) return;
  segments_.push_back(Segment{end_, payload_offset, block_offset, pending_interrupt_});
  pending_interrupt_.reset();
  const std::uint64_t base = end_;
  end_ += payload.size();
  // A record that waits takes the bytes it lacks; the rest are decoded
  // where they lie, and what they leave of a record is kept.
  const std::size_t used = data_.empty() ? 0 : complete_waiting(payload, bytes_after);
  if (!stopped_ && data_.empty()) {
    drain(payload.subspan(used), base + used);
    if (!stopped_ && cursor_ < end_) data_.assign(payload.begin() + static_cast<std::ptrdiff_t>(cursor_ - base), payload.end());
  }
  if (stopped_) data_.clear();
  base_ = cursor_;
  // Keep the segment holding the oldest position still read and every later one.
  auto keep = std::upper_bound(segments_.begin(), segments_.end(), cursor_,
                               [](std::uint64_t p, const Segment &s) { return p < s.pos; });
  if (keep != segments_.begin()) segments_.erase(segments_.begin(), keep - 1);
}

std::size_t PageRecords::complete_waiting(Bytes payload, std::uint64_t bytes_after) {
  // The waiting record's opcode is known: the split stops at an unknown one.
  const OpcodeInfo &info = *find_opcode(data_.front());
  std::size_t used = 0;
  // Joins bytes of the payload until the record holds `size`; whether it does.
  const auto fill_to = [&](std::uint64_t size) {
    if (data_.size() < size) {
      const std::size_t more = static_cast<std::size_t>(std::min<std::uint64_t>(size - data_.size(), payload.size() - used));
      data_.insert(data_.end(), payload.begin() + static_cast<std::ptrdiff_t>(used),
                   payload.begin() + static_cast<std::ptrdiff_t>(used + more));
      used += more;
    }
    return data_.size() >= size;
  };
  if (!fill_to(length_header_bytes(info.rule))) return used;
  const std::uint64_t length = record_length(info, data_);
  // An unusable length is reported by the split, which stops there.
  if (!unusable_length(info, length)) {
    if (read_body_ && info.opcode == kImageOpcode) {
      // Its header and palette joined, its rows left where they lie.
      if (!fill_to(std::min(length, kImageHead))) return used;
      return take_image_in_place(info, payload, length);
    }
    // A long record split between many blocks (a page's image) is joined in
    // room taken once for it, as far as the stream holds its bytes: room
    // grown as it fills would be written over twice its size, each time in
    // memory the system must first hand over.
    data_.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(length, data_.size() + (payload.size() - used) + bytes_after)));
    if (!fill_to(length)) return used;
  }
  drain(data_, base_);
  data_.clear();
  return used;
}

std::size_t PageRecords::take_image_in_place(const OpcodeInfo &info, Bytes payload, std::uint64_t length) {
  const std::uint64_t record_end = cursor_ + length;
  if (end_ < record_end) return payload.size();
  std::vector<BlocksBody::Piece> pieces;
  for (const Segment &s : segments_) {
    if (s.pos >= record_end) break;
    if (s.pos <= cursor_) pieces.clear();  // a later segment still holds the record's start
    const std::uint64_t from = std::max(s.pos, cursor_);
    pieces.push_back({from - cursor_, s.file_offset + (from - s.pos)});
  }
  BlocksBody body(std::move(pieces), length, read_body_);
  take(info, Bytes(data_).first(static_cast<std::size_t>(std::min<std::uint64_t>(length, kImageHead))), &body);
  cursor_ = record_end;
  data_.clear();
  return static_cast<std::size_t>(record_end - (end_ - payload.size()));
}

void PageRecords::interrupt(std::uint64_t offset) {
  if (!pending_interrupt_) pending_interrupt_ = offset;
}

const PageRecords::Segment &PageRecords::segment_at(std::uint64_t pos) const {
  auto it = std::upper_bound(segments_.begin(), segments_.end(), pos,
                             [](std::uint64_t p, const Segment &s) { return p < s.pos; });
  return it == segments_.begin() ? segments_.front() : *(it - 1);
}

Problem PageRecords::where(std::uint64_t pos) const {
  Problem p;
  p.page = page_;
  p.record = index_ + 1;
  if (!segments_.empty()) {
    const Segment &s = segment_at(pos);
    p.offset = s.file_offset + (pos - s.pos);
    p.block_offset = s.block_offset;
  }
  return p;
}

void PageRecords::drain(Bytes bytes, std::uint64_t base) {
  while (!stopped_ && cursor_ - base < bytes.size()) {
    const Bytes rest = bytes.subspan(static_cast<std::size_t>(cursor_ - base));
    const OpcodeInfo *info = find_opcode(rest[0]);
    if (!info) {
      reporter_.fault(where(cursor_), "unknown opcode " + std::to_string(rest[0]) + "; the rest of page " +
                                          std::to_string(page_) + "'s records cannot be split");
      stopped_ = true;
      break;
    }
    if (rest.size() < length_header_bytes(info->rule)) break;
    const std::uint64_t length = record_length(*info, rest);
    if (auto why = unusable_length(*info, length)) {
      reporter_.fault(where(cursor_), std::string("record ") + std::to_string(info->opcode) + " (" + info->name +
                                          "): " + *why + "; the rest of page " + std::to_string(page_) +
                                          "'s records cannot be split");
      stopped_ = true;
      break;
    }
    if (rest.size() < length) break;
    take(*info, rest.first(static_cast<std::size_t>(length)));
    cursor_ += length;
  }
}

Problem PageRecords::at_record(const Record &record) const {
  Problem p;
  p.offset = record.offset;
  p.block_offset = record.block_offset;
  p.page = page_;
  p.record = record.index;
  return p;
}

void PageRecords::take(const OpcodeInfo &info, Bytes bytes, RecordBody *body) {
  const std::uint64_t length = body != nullptr ? body->size() : bytes.size();
  // One record kept for the page and filled anew each time: its lists keep
  // their room, where a record made each time would allocate them again.
  Record &record = record_;
  // The segment after the one the record begins in, found once for both.
  auto next = std::upper_bound(segments_.begin(), segments_.end(), cursor_,
                               [](std::uint64_t p, const Segment &s) { return p < s.pos; });
  const Segment &segment = next == segments_.begin() ? segments_.front() : *(next - 1);
  record.opcode = info.opcode;
  record.name = info.name;
  record.length = static_cast<std::uint32_t>(length);
  record.offset = segment.file_offset + (cursor_ - segment.pos);
  record.block_offset = segment.block_offset;
  record.page = page_;
  record.index = ++index_;
  record.bytes = bytes;
  record.body = body;
  record.fields.clear();
  record.items.clear();
  record.bitmap.clear();
  record.bitmap_width = record.bitmap_height = 0;

  // A flush precedes raw data, so raw data never falls inside a record.
  for (; next != segments_.end() && next->pos < cursor_ + length; ++next) {
    if (next->interrupted_at)
      reporter_.fault(at_record(record), "record " + std::to_string(info.opcode) +
                                             " is cut by raw data or damage at offset " +
                                             std::to_string(*next->interrupted_at));
  }
  sequence(record, bytes);
  RecordCursor cursor(bytes, record, items_);
  info.decode(cursor);
  for (const std::string &message : cursor.faults())
    reporter_.fault(at_record(record), "record " + std::to_string(info.opcode) + " (" + info.name + "): " + message);
  ++summary_.records;
  sink_.on_record(record);
  record.body = nullptr;
}

void PageRecords::sequence(const Record &record, Bytes bytes) {
  const auto page = [this] { return std::to_string(page_); };
  if (record.index == 1 && record.opcode != 96)
    reporter_.fault(at_record(record), "page " + page() + "'s records do not start with page start (96)");
  if (record.index > 1 && record.opcode == 96)
    reporter_.fault(at_record(record), "page start (96) is not the first record of page " + page());
  if (ended_) reporter_.fault(at_record(record), "record after the page end (97) of page " + page());
  ended_ = ended_ || record.opcode == 97;
  last_opcode_ = record.opcode;

  // The records of one span set follow each other: first (0x02), following
  // (0x04), the last one marked 0x08.
  const std::uint8_t flags = u8_at(bytes, 2);
  const bool spans = record.opcode == 19;
  if (open_span_set_ && (!spans || (flags & 0x02))) {
    reporter_.fault(at_record(record), "the span set at offset " + std::to_string(*open_span_set_) + " has no last record (0x08)");
    open_span_set_.reset();
  }
  if (!spans) return;
  if ((flags & 0x04) && !(flags & 0x02)) {
    if (!open_span_set_) reporter_.fault(at_record(record), "a following span record (0x04) without a first one");
    else if (((flags & 0x10) != 0) != span_set_wide_)
      reporter_.fault(at_record(record), "span width (0x10) changes within a span set");
  }
  if (flags & 0x02) {
    open_span_set_ = record.offset;
    span_set_wide_ = flags & 0x10;
  }
  if (flags & 0x08) open_span_set_.reset();
}

void PageRecords::finish(bool stream_cut, std::uint64_t offset) {
  const std::string page = std::to_string(page_);
  if (!stopped_ && cursor_ < end()) {
    const std::uint8_t opcode = data_[static_cast<std::size_t>(cursor_ - base_)];
    const std::string what = "record " + std::to_string(opcode) + " at the end of page " + page + "'s records";
    if (stream_cut) reporter_.truncated(where(cursor_), what + " runs past the end of the file");
    else reporter_.fault(where(cursor_), what + " runs past the page's last records block");
  } else if (!stream_cut && !stopped_) {
    Problem p = at_block(offset, page_);
    if (index_ == 0) reporter_.fault(at_block(page_offset_, page_), "page " + page + " has no records");
    else if (last_opcode_ != 97) reporter_.fault(p, "page " + page + "'s records do not end with page end (97)");
  }
  if (open_span_set_ && !stream_cut)
    reporter_.fault(at_block(offset, page_), "the span set at offset " + std::to_string(*open_span_set_) +
                                                 " has no last record (0x08)");
  begin(0, 0);
}

}  // namespace melv::dump
