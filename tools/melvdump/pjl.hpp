// The PJL text blocks: which kind an 0xF3 block is, the checks of the lines
// the writer builds itself, and the escaped display with secrets masked.
#pragma once

#include <string>
#include <vector>

#include "model.hpp"
#include "report.hpp"

namespace melv::dump {

inline constexpr char kJobNamePrefix[] = "@PJL SET JOBNAME = \"";
inline constexpr char kNotificationPrefix[] = "@PJL COMMENT NOTIFICATION = ";

// job_name or notification by the block's first bytes, else job_start.
BlockKind classify_job_text(Bytes text);

// Checks a text block (0xF3, 0xF4, 0xF1): no terminating zero; the job-name
// and notification lines in the form the writer builds them.
void check_text_block(const Block &block, Reporter &reporter);

// The display of a stream's PJL text, one text block after another, as
// lines: one per PJL line, bytes outside printable ASCII escaped (\r, \n,
// \t, \\, \xNN). Unless `show_secrets`, the value of every assignment
// whose name holds PASS, PWD, PIN, KEY or SECRET (any case) is replaced by
// "********", on every command form (SET, DEFAULT, JOB, ENTER, any option
// list; COMMENT and ECHO are free text), read as a printer reads the text:
// - the text blocks are one text: a line, and a value, may run on from one
//   block into the next;
// - a line ends at a LF; a command starts a line or follows any control
//   byte (a CR, a NUL, the ESC of the UEL escape), with "@PJL" or a bare
//   "PJL", and runs on to the next command or the line's end;
// - control bytes inside a command are passed over (a value cut by a NUL
//   or a CR is masked whole).
// A line that runs on over blocks for more than kMaxCarriedLine bytes is
// masked whole from the next block to its end, which keeps the work linear.
class PjlMasker {
 public:
  static constexpr std::size_t kMaxCarriedLine = 4096;

  explicit PjlMasker(bool show_secrets) : show_secrets_(show_secrets) {}
  // The display lines of the next text block.
  std::vector<std::string> display_lines(Bytes text);

 private:
  bool show_secrets_;
  std::string carried_;        // the unfinished line the blocks so far end in
  bool masking_rest_ = false;  // that line grew past kMaxCarriedLine
};

// The display lines of one text on its own.
std::vector<std::string> pjl_display_lines(Bytes text, bool show_secrets);

}  // namespace melv::dump
