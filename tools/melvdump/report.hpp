// Counts problems into the summary and hands them to the sink, up to the
// limit of the options.
#pragma once

#include <string>

#include "model.hpp"

namespace melv::dump {

// "1 page", "2 pages": a count with the word that goes with it.
inline std::string counted(std::uint64_t count, const char *one, const char *many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

class Reporter {
 public:
  Reporter(Sink &sink, const Options &options, Summary &summary)
      : sink_(sink), options_(options), summary_(summary) {}

  // `where` carries the location (offset, block, page, record).
  void report(Severity severity, Problem where, std::string message) {
    (severity == Severity::truncated ? summary_.truncations : summary_.faults) += 1;
    if (summary_.truncations + summary_.faults > options_.max_problems) return;
    where.severity = severity;
    where.message = std::move(message);
    sink_.on_problem(where);
  }
  void fault(const Problem &where, std::string message) { report(Severity::fault, where, std::move(message)); }
  void truncated(const Problem &where, std::string message) {
    report(Severity::truncated, where, std::move(message));
  }

 private:
  Sink &sink_;
  const Options &options_;
  Summary &summary_;
};

// The location of a block on a page.
inline Problem at_block(std::uint64_t offset, int page) {
  Problem p;
  p.offset = offset;
  p.block_offset = offset;
  p.page = page;
  return p;
}

}  // namespace melv::dump
