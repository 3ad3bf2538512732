// The bytes of each page of a job in its file (see page_bytes.hpp).
#include "page_bytes.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace melv::print {

namespace {

constexpr std::uint64_t kHeaderBytes = 8;
// What one read takes in where blocks are small: more passes the cache.
constexpr std::size_t kChunkBytes = 256 * 1024;
constexpr std::uint8_t kPageStart = 0xF4, kPageEnd = 0xF1;

bool KnownBlock(std::uint8_t code) {
  switch (code) {
    case 0xF0: case 0xF1: case 0xF3: case 0xF4: case 0xF5: case 0xF7: return true;
    default: return false;
  }
}

// The job's number as the spooler names its files: five digits at least.
std::string Number(unsigned job) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%05u", job);
  return digits;
}

}  // namespace

PageBytes::PageBytes(const std::string &port, unsigned job)
    : working_(port + "/~|" + Number(job) + ".spooling"), finished_(port + "/" + Number(job) + ".prn") {}

void PageBytes::read() {
  int fd = ::open(working_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fd = ::open(finished_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st{};
  if (::fstat(fd, &st) == 0) size_ = static_cast<std::uint64_t>(st.st_size);
  // Headers of small blocks are read many at a time, a syscall for some
  // tens of them; a large block's header alone, its body passed over.
  std::uint64_t from = 0, got = 0;  // the file's bytes [from, from + got) in `chunk_`
  std::uint64_t last_length = 0;
  while (!lost_ && at_ + kHeaderBytes <= size_) {
    if (at_ < from || at_ + kHeaderBytes > from + got) {
      const std::size_t want = last_length < kChunkBytes / 8 ? kChunkBytes : kHeaderBytes;
      if (chunk_.empty()) chunk_.resize(kChunkBytes);
      const ssize_t n = ::pread(fd, chunk_.data(), want, static_cast<off_t>(at_));
      if (n < static_cast<ssize_t>(kHeaderBytes)) break;
      from = at_;
      got = static_cast<std::uint64_t>(n);
    }
    const std::uint8_t *h = chunk_.data() + (at_ - from);
    if (!KnownBlock(h[0]) || h[1] != 0 || h[2] != 0 || h[3] != 0) {
      lost_ = true;
      break;
    }
    const std::uint64_t length = h[4] | std::uint64_t{h[5]} << 8 | std::uint64_t{h[6]} << 16 | std::uint64_t{h[7]} << 24;
    last_length = length;
    const std::uint64_t end = at_ + kHeaderBytes + length;
    if (end > size_) break;  // the rest of the block is still on its way
    if (h[0] == kPageStart && !header_) header_ = at_;
    if (h[0] == kPageEnd) ends_.push_back(end);
    at_ = end;
  }
  ::close(fd);
}

std::optional<std::uint64_t> PageBytes::page(int number) const {
  if (lost_ || !header_ || number < 1 || static_cast<std::size_t>(number) > ends_.size()) return std::nullopt;
  const std::uint64_t start = number == 1 ? *header_ : ends_[static_cast<std::size_t>(number) - 2];
  return ends_[static_cast<std::size_t>(number) - 1] - start;
}

}  // namespace melv::print
