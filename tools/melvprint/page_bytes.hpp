// The bytes of each page of a job as they stand in its file, for the
// progress lines. The driver ends a page at its output before it writes the
// page's last records and its page-end block, so the spooler holds those
// until the next page ends (or the document does): a page's bytes are known
// once its page-end block is in the file. The file's blocks are followed from
// its start as it grows (an 8-byte header: the block's code, three zero
// bytes, its payload's length as a little-endian u32). What precedes the
// first page-start block is the job's header, a page runs to the end of its
// page-end block, and what follows the last page the job's trailer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace melv::print {

class PageBytes {
 public:
  // The spooler's working file of the job in the port folder, and its job
  // file once the document ended.
  PageBytes(const std::string &port, unsigned job);
  // Follows the blocks the file holds now past those already read.
  void read();
  // Page `number`'s bytes (1-based), once its page-end block is in the
  // file; none while it is not, or when the file holds something other than
  // blocks (it can then not be followed).
  std::optional<std::uint64_t> page(int number) const;
  // The file's size when last read.
  std::uint64_t size() const { return size_; }

 private:
  std::string working_, finished_;
  std::uint64_t at_ = 0;      // the next block's offset
  std::uint64_t size_ = 0;
  std::optional<std::uint64_t> header_;  // the first page-start block's offset
  std::vector<std::uint64_t> ends_;      // where each page's page-end block ends
  bool lost_ = false;
  std::vector<std::uint8_t> chunk_;  // kept: fresh memory each read costs more than the read
};

}  // namespace melv::print
