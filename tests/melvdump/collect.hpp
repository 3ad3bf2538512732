// Test helpers: a sink that keeps what the decoder hands out, and checks of
// a record's whole field list.
#pragma once

#include <gtest/gtest.h>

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
