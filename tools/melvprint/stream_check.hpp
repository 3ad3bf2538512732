// The finished stream read once, through a window of a few mebibytes that
// moves along the file: melvdump's check, the facts the summary tells
// (the JOBNAME line with its secrets masked, records by kind, the images'
// format) and a picture of each page, all in the one pass. A rejected
// stream's pictures are removed again. Each page is checked and drawn as a
// page of the job (page_guard.hpp): a signal stops it as it stops a page's
// printing, and so does memory that runs out; a picture that takes more
// than a page's processor time (a long stroke is drawn in pieces, each
// looking at the limit) is left out with those after it, and the check
// goes on: a page that printed within its limit is never refused for its
// picture.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "model.hpp"
#include "pictures.hpp"

namespace melv::print {

struct StreamReport {
  dump::Summary summary;
  std::string problems;  // as melvdump --check reports them
  std::uint64_t bytes = 0;
  std::string job_name;
  std::map<std::pair<int, std::string>, std::uint64_t> kinds;  // records by opcode and name
  std::string format;  // "1-bit", "8-bit grey", "24-bit", "no images"
  std::vector<dump::PagePicture> pictures;
  dump::PicturesResult pictures_result = dump::PicturesResult::written;
  std::string pictures_why;
  // The page the pass stopped on (0: outside a page) and why; empty when it
  // read the whole stream.
  int stopped_page = 0;
  std::string stopped_why;
  // The page whose picture took more than a page's processor time, and
  // why: its picture and those after it are left out, the stream checked
  // all the same (0: none).
  int pictures_end_page = 0;
  std::string pictures_end_why;
};

// Checks the stream at `path` (shown as `display` in problems) and writes
// its pictures into the folder `pictures` at `dpi` (none when empty); false
// with the system's error number when the file cannot be read.
bool CheckStream(const std::string &path, const std::string &display, const std::string &pictures, int dpi,
                 StreamReport &report, int &error);

}  // namespace melv::print
