// The order of blocks in a document: page 1's job header (job-start text,
// optional job-name and notification texts, optional device mode), then per
// page 0xF4 0xF0 0xF5* 0xF1. Job-start text after a page end marks a device
// reset; only job-start text follows a reset, never a device mode. Page 1 of
// a pass-through job has no page blocks: raw data after the job header and
// before any page start marks it, and the first page-start block then opens
// page 2. (Without raw data such a page 1 cannot be told from a normal one:
// its pages are then numbered one lower.)
#pragma once

#include "model.hpp"
#include "page_records.hpp"
#include "report.hpp"

namespace melv::dump {

class JobGrammar {
 public:
  JobGrammar(Reporter &reporter, PageRecords &records, Summary &summary)
      : reporter_(reporter), records_(records), summary_(summary) {}

  // Places a block in the document: sets its page and reset mark and faults
  // it when out of order. Returns whether its payload holds page records.
  bool place(Block &block);
  // Places raw data (declared, or damage when `damage`).
  void raw(RawData &raw, bool damage);
  // The stream ended at `offset`; `cut` when a block ran past the file's end.
  void end(bool cut, std::uint64_t offset);

  int page() const { return page_ == 0 ? 1 : page_; }

 private:
  enum class State { start, header, pass_through, page_marker, page_body, between_pages, reset };

  void open_page(const Block &block);
  void fault(const Block &block, const std::string &message);

  Reporter &reporter_;
  PageRecords &records_;
  Summary &summary_;
  State state_ = State::start;
  int page_ = 0;
  bool have_name_ = false;
  bool have_notification_ = false;
  bool have_devmode_ = false;
};

}  // namespace melv::dump
