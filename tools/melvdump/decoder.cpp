// The stream's blocks: 8-byte headers (code, 3 reserved bytes, u32 payload
// length) with no alignment between blocks; declared raw data between them.
// Bytes that are neither are reported as raw data or damage, and decoding
// goes on at the next place where a plausible block header begins.
#include <algorithm>
#include <string>

#include "devmode.hpp"
#include "job.hpp"
#include "page_records.hpp"
#include "pjl.hpp"
#include "report.hpp"

namespace melv::dump {

namespace {

constexpr std::size_t kHeaderBytes = 8;
// A records block's payload goes to the page's records in pieces of this
// size, so that a large block is never held in memory twice (and a piece
// fits the window of InputWindow::read).
constexpr std::size_t kRecordsPiece = std::size_t{128} << 10;
// Damage is searched for the next block header this many bytes at a time.
constexpr std::size_t kResyncStep = std::size_t{64} << 10;
// Read through a reader, a block's payload is held whole up to this size,
// so that a block whose header claims most of a large file costs no more
// memory than this; a longer records block's records are read in pieces.
constexpr std::size_t kLongestHeldPayload = std::size_t{16} << 20;

bool known_code(std::uint8_t code) {
  switch (code) {
    case 0xF0: case 0xF1: case 0xF3: case 0xF4: case 0xF5: case 0xF7: return true;
    default: return false;
  }
}

BlockKind kind_of(std::uint8_t code, Bytes payload) {
  switch (code) {
    case 0xF3: return classify_job_text(payload);
    case 0xF7: return BlockKind::device_mode;
    case 0xF4: return BlockKind::page_start;
    case 0xF0: return BlockKind::marker;
    case 0xF5: return BlockKind::records;
    default: return BlockKind::page_end;
  }
}

// A header `h` that a resync may trust, with `left` bytes of the file from
// its start: known code, reserved bytes 0, its payload inside the file, and
// no payload for the marker block.
bool plausible_header(Bytes h, std::size_t left) {
  if (left < kHeaderBytes || !known_code(h[0]) || h[1] || h[2] || h[3]) return false;
  const std::uint32_t length = u32_at(h, 4);
  return length <= left - kHeaderBytes && (h[0] != 0xF0 || length == 0);
}

class StreamDecoder {
 public:
  StreamDecoder(Bytes stream, std::uint64_t size, const Options &options, Sink &sink)
      : stream_(stream), size_(static_cast<std::size_t>(size)), opened_size_(size_), raw_(options.raw),
        read_(options.read), sink_(sink),
        reporter_(sink, options, summary_),
        records_(reporter_, sink, summary_, options.items), grammar_(reporter_, records_, summary_) {
    std::sort(raw_.begin(), raw_.end(), [](const RawRange &a, const RawRange &b) { return a.offset < b.offset; });
    // Image records split between blocks are read where they lie: in the
    // stream in memory, or through the second reader of its file.
    if (!read_) {
      records_.read_bodies_through([stream](std::uint64_t offset, std::size_t length) {
        return offset < stream.size() ? stream.subspan(static_cast<std::size_t>(offset),
                                                       static_cast<std::size_t>(std::min<std::uint64_t>(length, stream.size() - offset)))
                                      : Bytes();
      });
    } else if (options.read_aside) {
      records_.read_bodies_through(options.read_aside);
    }
  }

  Summary run() {
    std::size_t at = 0;
    bool cut = false;
    while (at < size_ && !cut) {
      if (next_raw_ < raw_.size() && raw_[next_raw_].offset == at) {
        at = declared_raw(at, cut);
      } else {
        const Bytes first = fetch(at, 1);
        if (first.empty()) break;  // the file was cut here while read
        at = known_code(first[0]) ? block(at, cut) : damage(at);
      }
    }
    for (; next_raw_ < raw_.size(); ++next_raw_) {
      Problem p;
      p.offset = raw_[next_raw_].offset;
      reporter_.fault(p, "declared raw data at offset " + std::to_string(raw_[next_raw_].offset) +
                             (raw_[next_raw_].offset >= size_ ? " lies past the end of the file"
                                                              : " does not begin between two blocks"));
    }
    if (size_ < opened_size_) {
      Problem p;
      p.offset = size_;
      reporter_.truncated(p, "the file was cut while it was read: the stream ends at offset " + std::to_string(size_) +
                                 ", not " + std::to_string(opened_size_));
      cut = true;
    }
    grammar_.end(cut, at);
    return summary_;
  }

 private:
  std::size_t declared_raw(std::size_t at, bool &cut) {
    RawData raw{at, raw_[next_raw_++].length, 0};
    if (raw.length > size_ - at) {
      Problem p;
      p.offset = at;
      p.page = grammar_.page();
      reporter_.truncated(p, "declared raw data at offset " + std::to_string(at) + " (" +
                                 counted(raw.length, "byte", "bytes") + ") runs past the end of the file");
      raw.length = size_ - at;
      cut = true;
    }
    grammar_.raw(raw, false);
    sink_.on_raw(raw);
    return at + static_cast<std::size_t>(raw.length);
  }

  std::size_t damage(std::size_t at) {
    std::size_t next = at + 1;
    // Declared raw data ends the search, and so does the file's end, which
    // comes nearer when the file is cut while it is read.
    const auto limit = [&] {
      return next_raw_ < raw_.size() ? static_cast<std::size_t>(std::min<std::uint64_t>(raw_[next_raw_].offset, size_))
                                     : size_;
    };
    while (next < limit()) {
      // Headers may begin up to the window's last byte: each is seen whole.
      const Bytes window = fetch(next, std::min(kResyncStep, limit() - next) + kHeaderBytes - 1);
      const std::size_t starts = std::min(window.size(), limit() - std::min(limit(), next));
      std::size_t i = 0;
      while (i < starts && !plausible_header(window.subspan(i), size_ - next - i)) ++i;
      next += i;
      if (i < starts || window.empty()) break;
    }
    next = std::min(next, size_);
    RawData raw{at, next - at, 0};
    grammar_.raw(raw, true);
    Problem p;
    p.offset = at;
    p.page = raw.page;
    reporter_.fault(p, "raw data or damage at offset " + std::to_string(at) + " (" + counted(next - at, "byte", "bytes") +
                           (next < size_ ? " before the next block at " + std::to_string(next) + ")"
                                         : " to the end of the file)"));
    sink_.on_raw(raw);
    return next;
  }

  std::size_t block(std::size_t at, bool &cut) {
    Problem here;
    here.offset = here.block_offset = at;
    here.page = grammar_.page();
    const Bytes header = fetch(at, kHeaderBytes);
    if (header.size() < kHeaderBytes) {
      reporter_.truncated(here, "block header at offset " + std::to_string(at) + " runs past the end of the file");
      cut = true;
      return size_;
    }
    Block b;
    b.offset = at;
    b.code = header[0];
    b.length = u32_at(header, 4);
    const bool reserved_set = header[1] || header[2] || header[3];
    const std::size_t whole = std::min<std::size_t>(b.length, size_ - at - kHeaderBytes);
    b.payload = fetch(at + kHeaderBytes, read_ ? std::min(whole, kLongestHeldPayload) : whole);
    b.kind = kind_of(b.code, b.payload);
    const std::size_t left = size_ - at - kHeaderBytes;  // less when the payload's read found the file cut
    if (b.length > left) {
      reporter_.truncated(here, "block payload of " + counted(b.length, "byte", "bytes") +
                                    " runs past the end of the file (" + counted(left, "byte", "bytes") + " left)");
      cut = true;
    }
    const std::uint64_t end = at + kHeaderBytes + std::uint64_t{b.length};
    const bool feed = grammar_.place(b);
    here.page = b.page;
    if (reserved_set)
      reporter_.fault(here, "block header's reserved bytes 1 to 3 are not 0");
    for (; next_raw_ < raw_.size() && raw_[next_raw_].offset < end; ++next_raw_)
      reporter_.fault(here, "declared raw data at offset " + std::to_string(raw_[next_raw_].offset) +
                                " lies inside the block at offset " + std::to_string(at));
    check(b, here);
    ++summary_.blocks;
    sink_.on_block(b);
    if (feed) {
      // From the payload while it holds them: each piece is read once.
      const std::size_t held = b.payload.size();
      for (std::size_t done = 0; done < std::min<std::size_t>(b.length, size_ - at - kHeaderBytes);) {
        const std::size_t want = std::min(kRecordsPiece, std::min<std::size_t>(b.length, size_ - at - kHeaderBytes) - done);
        const Bytes piece =
            done + want <= held ? b.payload.subspan(done, want) : fetch(at + kHeaderBytes + done, want);
        if (piece.empty()) break;  // cut while read: reported at the end
        records_.add(piece, at + kHeaderBytes + done, at, size_ - std::min(size_, at + kHeaderBytes + done + piece.size()));
        done += piece.size();
      }
      if (b.length > size_ - at - kHeaderBytes) cut = true;
    }
    return cut ? size_ : static_cast<std::size_t>(end);
  }

  // The `length` bytes at `at` (fewer at the end of the stream), through
  // the options' reader when there is one: valid until the next call. A
  // reader that gives fewer found the file cut: the stream ends there.
  Bytes fetch(std::size_t at, std::size_t length) {
    length = std::min(length, size_ - std::min(at, size_));
    if (!read_) return stream_.subspan(at, length);
    const Bytes got = read_(at, length);
    if (got.size() < length) size_ = at + got.size();
    return got.first(std::min(got.size(), length));
  }

  void check(Block &b, const Problem &here) {
    switch (b.kind) {
      case BlockKind::job_start:
      case BlockKind::job_name:
      case BlockKind::notification:
      case BlockKind::page_start:
      case BlockKind::page_end:
        check_text_block(b, reporter_);
        break;
      case BlockKind::device_mode:
        summarise_devmode(b, reporter_);
        break;
      case BlockKind::marker:
        if (b.length != 0) reporter_.fault(here, "marker block (0xF0) carries " + counted(b.length, "byte", "bytes"));
        break;
      case BlockKind::records:
        break;
    }
  }

  Bytes stream_;
  std::size_t size_;         // where the stream ends
  std::size_t opened_size_;  // where it ended when decoding began
  std::vector<RawRange> raw_;
  std::function<Bytes(std::uint64_t, std::size_t)> read_;
  std::size_t next_raw_ = 0;
  Sink &sink_;
  Summary summary_;
  Reporter reporter_;
  PageRecords records_;
  JobGrammar grammar_;
};

}  // namespace

Summary decode_stream(Bytes stream, const Options &options, Sink &sink) {
  return StreamDecoder(stream, stream.size(), options, sink).run();
}

Summary decode_stream(std::uint64_t size, const Options &options, Sink &sink) {
  return StreamDecoder(Bytes(), options.read ? size : 0, options, sink).run();
}

}  // namespace melv::dump
