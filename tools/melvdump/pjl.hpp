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

// The text as display lines, one per PJL line, bytes outside printable
// ASCII escaped (\r, \n, \t, \\, \xNN). Unless `show_secrets`, the value of
// every assignment whose name holds PASS, PWD, PIN, KEY or SECRET (any case)
// is replaced by "********", on every command form (SET, DEFAULT, JOB,
// ENTER, any option list; COMMENT and ECHO are free text) and wherever the
// command stands in its line: after a CR, a LF or the UEL escape.
std::vector<std::string> pjl_display_lines(Bytes text, bool show_secrets);

}  // namespace melv::dump
