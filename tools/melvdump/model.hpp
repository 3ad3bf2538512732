// What the MELV stream decoder hands out: blocks, raw data, display-list
// records and problems, each with the file offset, block and page it came from.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bytes.hpp"

namespace melv::dump {

// How a field's number is shown in a dump.
enum class FieldFormat : std::uint8_t {
  dec,         // decimal
  hex,         // hexadecimal (flags, codes)
  sixteenths,  // 1/16 device pixel, shown in pixels
  colour,      // 24-bit colour, hexadecimal
  text,        // `text` holds the value
};

// One bit of a flags field and its name.
struct FlagName {
  std::uint32_t bit;
  const char *name;
};

struct Field {
  const char *name = "";  // static: a record's fields are made by the million
  std::int64_t value = 0;
  FieldFormat format = FieldFormat::dec;
  const FlagName *flag_names = nullptr;  // ends with a null name
  std::string text;
};

// A repeated element of a record (a path element, a span, a glyph entry...).
struct Item {
  std::string label;
  std::vector<Field> fields;
};

// The bytes of a record where they lie in the stream's blocks: an image
// record split between blocks is read from there, a row at a time, rather
// than joined into memory of its own.
class RecordBody {
 public:
  virtual ~RecordBody() = default;
  virtual std::uint64_t size() const = 0;
  // The `length` bytes at `at` (within size()), valid until the next call:
  // in place where they lie in one block, else copied together.
  virtual Bytes read(std::uint64_t at, std::size_t length) = 0;
};

struct Record {
  std::uint8_t opcode = 0;
  const char *name = "";
  std::uint32_t length = 0;
  std::uint64_t offset = 0;        // file offset of the record's first byte
  std::uint64_t block_offset = 0;  // the 0xF5 block in which it begins
  int page = 0;
  int index = 0;  // 1-based within the page
  // The record's bytes, joined across blocks: valid only while the sink's
  // on_record runs (a copy kept longer must not read them). With a body,
  // only its head: an image record's header and palette.
  Bytes bytes;
  // All the record's bytes where they lie, when `bytes` holds only its
  // head; valid as `bytes` is.
  RecordBody *body = nullptr;
  std::vector<Field> fields;
  std::vector<Item> items;
  // Glyph records: the decompressed (or plain) bitmap, rows of ceil(w / 8)
  // bytes; empty when there are no bits or the bitmap is too large to keep.
  std::vector<std::uint8_t> bitmap;
  std::uint32_t bitmap_width = 0;
  std::uint32_t bitmap_height = 0;

  // The field called `name`, or null.
  const Field *field(const std::string &wanted) const;
  // How many bytes the record holds, and `count` of them at `at` (within
  // that), valid until the next read, wherever they lie.
  std::uint64_t size() const { return body != nullptr ? body->size() : bytes.size(); }
  Bytes read(std::uint64_t at, std::size_t count) const {
    if (body != nullptr) return body->read(at, count);
    at = std::min<std::uint64_t>(at, bytes.size());
    return bytes.subspan(static_cast<std::size_t>(at), std::min<std::size_t>(count, bytes.size() - static_cast<std::size_t>(at)));
  }
};

enum class BlockKind : std::uint8_t {
  job_start,      // 0xF3 job-start text
  job_name,       // 0xF3 "@PJL SET JOBNAME = \"..."
  notification,   // 0xF3 "@PJL COMMENT NOTIFICATION = ..."
  device_mode,    // 0xF7
  page_start,     // 0xF4
  marker,         // 0xF0
  records,        // 0xF5
  page_end,       // 0xF1
};

// The fields of a device-mode block that may be shown; its payload never is.
struct DevmodeSummary {
  std::optional<std::uint16_t> dm_size;
  std::optional<std::uint16_t> dm_driver_extra;
  std::optional<bool> signature_ok;  // "MELV" at 220
  std::optional<std::uint32_t> private_version;
};

struct Block {
  std::uint64_t offset = 0;
  std::uint8_t code = 0;
  std::uint32_t length = 0;
  BlockKind kind = BlockKind::job_start;
  int page = 0;
  bool device_reset = false;  // job-start text after a page end
  // Shorter than `length` when the file is cut, and read through a reader
  // (Options::read) at most 16 MiB of it; a records block's records are
  // read whole either way.
  Bytes payload;
  DevmodeSummary devmode;     // device-mode blocks only
};

struct RawData {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
  int page = 0;
};

enum class Severity : std::uint8_t {
  fault,      // structural fault: exit 1
  truncated,  // the stream ends too early: exit 4
};

struct Problem {
  Severity severity = Severity::fault;
  std::optional<std::uint64_t> offset;
  std::optional<std::uint64_t> block_offset;
  int page = 0;    // 0: not on a page
  int record = 0;  // 0: not a record
  std::string message;
};

// Receives what the decoder finds, in stream order.
class Sink {
 public:
  virtual ~Sink() = default;
  virtual void on_block(const Block &) {}
  virtual void on_raw(const RawData &) {}
  virtual void on_record(const Record &) {}
  virtual void on_problem(const Problem &) {}
};

// Pass-through data the application sent raw, without a block header.
struct RawRange {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

struct Options {
  std::vector<RawRange> raw;        // sorted, not overlapping
  std::size_t max_problems = 1000;  // further problems are counted only
  // Hands out the `length` bytes of the stream at `offset` (never past its
  // end), valid until the next call (InputWindow::read, from a window it
  // reads the file into); may be empty. The decoder then reads every byte
  // through it, and a block's payload is valid only while on_block runs.
  std::function<Bytes(std::uint64_t offset, std::size_t length)> read;
  // A second reader of the same stream with a window of its own, so that
  // its bytes outlive calls of `read`: an image record split between
  // blocks is read through it where it lies. Without it, such a record is
  // joined into memory of its own.
  std::function<Bytes(std::uint64_t offset, std::size_t length)> read_aside;
  // Whether records carry their repeated elements (Record::items: path
  // points, spans, glyph entries); a check that prints no records needs
  // none and finds the same faults without them.
  bool items = true;
};

// The check's exit code for a stream that ends too early.
inline constexpr int kExitTruncated = 4;

struct Summary {
  int pages = 0;
  std::uint64_t blocks = 0;
  std::uint64_t records = 0;
  std::uint64_t faults = 0;
  std::uint64_t truncations = 0;

  // 0 valid, 1 structural fault, 4 truncated (truncation wins; the codes 2
  // and 3 are every tool's usage and file errors).
  int exit_code() const { return truncations ? kExitTruncated : faults ? 1 : 0; }
};

// Decodes and checks a whole stream (one document).
Summary decode_stream(Bytes stream, const Options &options, Sink &sink);
// The same for a stream of `size` bytes read through `options.read` alone.
// A reader that hands out fewer bytes than asked found the stream's file
// cut or shrunk while it was read: the stream ends there, and the decoding
// reports it as truncated.
Summary decode_stream(std::uint64_t size, const Options &options, Sink &sink);

// Decodes and checks one complete record on its own (no page context); the
// problems name the record's offset within `record`.
Record decode_record(Bytes record, std::vector<Problem> &problems);

}  // namespace melv::dump
