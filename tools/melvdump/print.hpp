// The text dump: one line per block and raw range, the PJL text escaped,
// records field by field; problems as "melvdump: FILE: offset N: page P,
// block at B, record R: message".
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "model.hpp"
#include "pjl.hpp"

namespace melv::dump {

struct PrintOptions {
  bool blocks = true;          // list blocks and raw data
  bool records = false;        // decode records
  bool pjl = false;            // show the text of PJL blocks
  std::optional<int> page;     // only this page
  bool show_secrets = false;   // do not mask PJL secrets
};

std::string format_problem(const std::string &file, const Problem &problem);
std::string format_field(const Field &field);


class TextSink : public Sink {
 public:
  // Problems are reported under `tool` (may be empty) and `file`.
  TextSink(std::string tool, std::string file, PrintOptions options, std::ostream &out, std::ostream &err)
      : tool_(std::move(tool)), file_(std::move(file)), options_(options), out_(out), err_(err),
        pjl_(options.show_secrets) {}

  void on_block(const Block &block) override;
  void on_raw(const RawData &raw) override;
  void on_record(const Record &record) override;
  void on_problem(const Problem &problem) override;

  // Whether anything of the selected page was seen.
  bool page_seen() const { return page_seen_; }

 private:
  bool shown(int page);

  std::string tool_;
  std::string file_;
  PrintOptions options_;
  std::ostream &out_;
  std::ostream &err_;
  bool page_seen_ = false;
  PjlMasker pjl_;  // the PJL text of the blocks so far
};

}  // namespace melv::dump
