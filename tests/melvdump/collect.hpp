// Test helpers: a sink that keeps what the decoder hands out, and checks of
// a record's whole field list.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cli.hpp"
#include "model.hpp"

namespace melv::test {

struct Collected : dump::Sink {
  std::vector<dump::Block> blocks;
  std::vector<dump::RawData> raws;
  std::vector<dump::Record> records;
  std::vector<dump::Problem> problems;
  void on_block(const dump::Block &b) override { blocks.push_back(b); }
  void on_raw(const dump::RawData &r) override { raws.push_back(r); }
  void on_record(const dump::Record &r) override { records.push_back(r); }
  void on_problem(const dump::Problem &p) override { problems.push_back(p); }

  // Every problem message joined, one a line, for failure output.
  std::string messages() const {
    std::string out;
    for (const dump::Problem &p : problems) out += p.message + "\n";
    return out;
  }
};

// Everything the decoder hands out, a line each, bytes in hexadecimal: two
// decodes that should agree are compared by their transcripts. Bytes are
// copied while the call runs, as a sink must when the decoder reads through
// a window.
struct Transcript : dump::Sink {
  // How a file offset is told (a test that moves blocks maps it back).
  std::function<std::uint64_t(std::uint64_t)> place = [](std::uint64_t offset) { return offset; };
  bool blocks = true;  // whether blocks, and the block a record lies in, are told
  std::string text;

  static std::string hex(dump::Bytes bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (const std::uint8_t b : bytes) out += {kDigits[b >> 4], kDigits[b & 15]};
    return out;
  }
  // All the record's bytes, wherever they lie.
  static std::string all_bytes(const dump::Record &r) {
    std::string out;
    for (std::uint64_t at = 0; at < r.size();) {
      const dump::Bytes part = r.read(at, 4096);
      if (part.empty()) break;
      out += hex(part);
      at += part.size();
    }
    return out;
  }
  void on_block(const dump::Block &b) override {
    if (!blocks) return;
    text += "block " + std::to_string(place(b.offset)) + " " + std::to_string(b.code) + " " + std::to_string(b.length) +
            " kind " + std::to_string(static_cast<int>(b.kind)) + " page " + std::to_string(b.page) +
            (b.device_reset ? " reset " : " ") + hex(b.payload) + "\n";
  }
  void on_raw(const dump::RawData &r) override {
    text += "raw " + std::to_string(place(r.offset)) + " " + std::to_string(r.length) + " page " +
            std::to_string(r.page) + "\n";
  }
  void on_record(const dump::Record &r) override {
    text += "record " + std::to_string(r.page) + "/" + std::to_string(r.index) + " " + std::to_string(r.opcode) + " " +
            r.name + " " + std::to_string(r.length) + " at " + std::to_string(place(r.offset)) +
            (blocks ? " in " + std::to_string(place(r.block_offset)) : "") + " " + all_bytes(r) + " fields";
    for (const dump::Field &f : r.fields) text += " " + std::string(f.name) + "=" + std::to_string(f.value) + f.text;
    text += " items " + std::to_string(r.items.size()) + " bitmap " + hex(r.bitmap) + "\n";
  }
  void on_problem(const dump::Problem &p) override {
    text += "problem " + std::to_string(static_cast<int>(p.severity)) + " page " + std::to_string(p.page) + " record " +
            std::to_string(p.record) + " at " + (p.offset ? std::to_string(place(*p.offset)) : "-") +
            (blocks && p.block_offset ? " in " + std::to_string(place(*p.block_offset)) : "") + ": " + p.message +
            "\n";
  }
};

// Decodes `bytes` with the declared raw ranges into `got`; the exit code.
inline int exit_of(const std::vector<std::uint8_t> &bytes, const std::vector<dump::RawRange> &raw, Collected &got) {
  dump::Options options;
  options.raw = raw;
  return dump::decode_stream(bytes, options, got).exit_code();
}

// What the command printed and returned.
struct Verdict {
  int exit = -1;
  std::string out;
  std::string err;
};

inline Verdict run_command(const std::vector<std::string> &args, const std::string &stdin_bytes = "") {
  std::istringstream in(stdin_bytes);
  std::ostringstream out, err;
  Verdict v;
  v.exit = dump::run(args, in, out, err);
  v.out = out.str();
  v.err = err.str();
  return v;
}

using Fields = std::vector<std::pair<std::string, std::int64_t>>;

// The names and numbers of `actual`, in order, are exactly `expected`.
inline void expect_fields(const std::vector<dump::Field> &actual, const Fields &expected) {
  Fields got;
  for (const dump::Field &f : actual) got.emplace_back(f.name, f.value);
  EXPECT_EQ(got, expected);
}

// The items of a record: label and fields of each, in order.
inline void expect_items(const dump::Record &r, const std::vector<std::pair<std::string, Fields>> &expected) {
  ASSERT_EQ(r.items.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("item " + std::to_string(i));
    EXPECT_EQ(r.items[i].label, expected[i].first);
    expect_fields(r.items[i].fields, expected[i].second);
  }
}

}  // namespace melv::test
