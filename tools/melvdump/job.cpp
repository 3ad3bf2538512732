// The document's block order.
#include "job.hpp"

#include <string>

namespace melv::dump {

namespace {

// Gives the name used in fault messages for the three header block kinds; every kind other than
// job-name and notification text is called a device-mode block, which holds because place() calls
// it only for job_name, notification and device_mode.
const char *header_block_name(BlockKind kind) {
  switch (kind) {
    case BlockKind::job_name: return "job-name text";
    case BlockKind::notification: return "notification text";
    default: return "device-mode block";
  }
}

// Builds a problem that has only an offset and a page. It serves raw data and the stream's end,
// where there is no block to report against.
Problem at_offset(std::uint64_t offset, int page) {
  Problem p;
  p.offset = offset;
  p.page = page;
  return p;
}

}  // namespace

// Faults are reported at the block's offset and page. Cases that belong to the next page therefore
// set block.page before they call this, as the reset cases do.
void JobGrammar::fault(const Block &block, const std::string &message) {
  reporter_.fault(at_block(block.offset, block.page), message);
}

// The block first takes the current page (1 before any page start). Only a records block inside a
// page body returns true, so that its payload is decoded as page records.
bool JobGrammar::place(Block &block) {
  block.page = page();
  const std::string page_text = "page " + std::to_string(page());
  switch (block.kind) {
    case BlockKind::job_start:
      switch (state_) {
        case State::start:
          state_ = State::header;
          page_ = block.page = 1;
          return false;
        case State::header:
          fault(block, "second job-start text in page 1's job header");
          return false;
        case State::reset:
          block.page = page_ + 1;
          fault(block, "second job-start text after a device reset");
          return false;
        // A page still open has its records closed as unfinished, and the block then falls through
        // to be treated as a device reset.
        case State::page_marker:
        case State::page_body:
          fault(block, "job-start text inside " + page_text + " (before its page-end text)");
          records_.finish(false, block.offset);
          [[fallthrough]];
        case State::pass_through:
        case State::between_pages:
          // The reset belongs to the next page. For example, after page 3 ends, this text gets
          // page 4, and the next page start raises page_ from 3 to 4.
          block.device_reset = true;
          block.page = page_ + 1;
          state_ = State::reset;
          return false;
      }
      return false;

    case BlockKind::job_name:
    case BlockKind::notification:
    case BlockKind::device_mode: {
      const std::string what = header_block_name(block.kind);
      switch (state_) {
        // The missing job-start text is reported once, because the state then becomes header and
        // this block is taken as part of it.
        case State::start:
          fault(block, "the stream does not begin with job-start text");
          state_ = State::header;
          page_ = block.page = 1;
          [[fallthrough]];
        case State::header:
          // The order name, notification, device mode is checked through three flags. Each flag is
          // set even when its block is faulted, so a later repeat of that block is reported as a
          // second one.
          if (block.kind == BlockKind::job_name) {
            if (have_name_) fault(block, "second job-name text");
            else if (have_notification_ || have_devmode_) fault(block, "job-name text after the notification or device mode");
            have_name_ = true;
          } else if (block.kind == BlockKind::notification) {
            if (have_notification_) fault(block, "second notification text");
            else if (have_devmode_) fault(block, "notification text after the device mode");
            have_notification_ = true;
          } else {
            if (have_devmode_) fault(block, "second device-mode block");
            have_devmode_ = true;
          }
          return false;
        case State::reset:
          block.page = page_ + 1;
          fault(block, what + " after a device reset (only job-start text follows a reset)");
          return false;
        case State::pass_through:
          fault(block, what + " after the pass-through data of page 1");
          return false;
        case State::page_marker:
        case State::page_body:
          fault(block, what + " inside " + page_text);
          return false;
        case State::between_pages:
          fault(block, what + " after " + page_text + " (only page 1's job header carries it)");
          return false;
      }
      return false;
    }

    case BlockKind::page_start:
      if (state_ == State::start) fault(block, "the stream does not begin with job-start text");
      if (state_ == State::page_marker || state_ == State::page_body) {
        fault(block, page_text + " has no page-end text (0xF1) before the next page start");
        records_.finish(false, block.offset);
      }
      // A page start in the header opens page 1. Any later state counts on from page_. For
      // example, after pass-through data page_ is still 1, so this opens page 2.
      page_ = state_ == State::start || state_ == State::header ? 1 : page_ + 1;
      block.page = page_;
      state_ = State::page_marker;
      records_.begin(page_, block.offset);
      return false;

    case BlockKind::marker:
      if (state_ == State::page_marker) state_ = State::page_body;
      else fault(block, "marker block (0xF0) not right after a page-start text (0xF4)");
      return false;

    case BlockKind::records:
    case BlockKind::page_end:
      // A missing marker is reported once, and the page body is assumed, so the records that
      // follow are still decoded.
      if (state_ == State::page_marker) {
        fault(block, page_text + "'s page-start text is not followed by the marker block (0xF0)");
        state_ = State::page_body;
      }
      if (state_ != State::page_body) {
        fault(block, block.kind == BlockKind::records ? "records block (0xF5) outside a page"
                                                      : "page-end text (0xF1) outside a page");
        return false;
      }
      if (block.kind == BlockKind::records) return true;
      records_.finish(false, block.offset);
      state_ = State::between_pages;
      return false;
  }
  return false;
}

// Declared raw data right after the header marks a pass-through job, but damage does not. Inside a
// page, raw data of either kind breaks the page's record sequence at its offset.
void JobGrammar::raw(RawData &raw, bool damage) {
  raw.page = page();
  switch (state_) {
    case State::header:
      if (!damage) state_ = State::pass_through;
      break;
    case State::page_marker:
      if (!damage)
        reporter_.fault(at_offset(raw.offset, raw.page), "raw data between page " + std::to_string(page_) +
                                                             "'s page-start text and its marker block");
      records_.interrupt(raw.offset);
      break;
    case State::page_body:
      records_.interrupt(raw.offset);
      break;
    default:
      break;
  }
}

// A cut stream gets no fault or truncation from here. An open page still has its records closed as
// ended early. pages is page_ as it stands, which is 0 when not even a job header was seen.
void JobGrammar::end(bool cut, std::uint64_t offset) {
  switch (state_) {
    case State::start:
      if (!cut) reporter_.fault(at_offset(offset, 0), "no job-start text: the stream holds no block");
      break;
    case State::page_marker:
    case State::page_body:
      if (!cut)
        reporter_.truncated(at_offset(offset, page_),
                            "the stream ends inside page " + std::to_string(page_) + " (no page-end text)");
      records_.finish(true, offset);
      break;
    case State::reset:
      if (!cut)
        reporter_.truncated(at_offset(offset, page_ + 1),
                            "the stream ends after the job-start text of a device reset, before its page");
      break;
    default:
      break;
  }
  summary_.pages = page_;
}

}  // namespace melv::dump
