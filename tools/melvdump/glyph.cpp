// Glyph decompression. Token byte: bit 7 run (1) or literal (0); bits 3-6 the
// zero skip Z (15: extension bytes follow); bits 0-2 the length code L (7:
// extension bytes follow). An extension adds bytes until one below 255. A run
// repeats its one data byte L + 2 times; a literal copies L + 1 data bytes.
#include "glyph.hpp"

namespace melv::dump {

namespace {

class TokenReader {
 public:
  explicit TokenReader(Bytes data) : data_(data) {}
  bool done() const { return at_ >= data_.size(); }
  std::size_t at() const { return at_; }
  bool byte(std::uint8_t &out) {
    if (at_ >= data_.size()) return false;
    out = data_[at_++];
    return true;
  }
  // Adds an extension (255s ended by a byte below 255) to `value`.
  bool extension(std::uint64_t &value) {
    std::uint8_t b = 255;
    while (b == 255) {
      if (!byte(b)) return false;
      value += b;
    }
    return true;
  }
  bool bytes(std::uint64_t count, Bytes &out) {
    if (count > data_.size() - at_) return false;
    out = data_.subspan(at_, static_cast<std::size_t>(count));
    at_ += static_cast<std::size_t>(count);
    return true;
  }

 private:
  Bytes data_;
  std::size_t at_ = 0;
};

GlyphDecompression failed(std::uint64_t written, std::string why) { return {false, std::move(why), written}; }

}  // namespace

GlyphDecompression decompress_glyph(Bytes data, std::uint64_t size, std::vector<std::uint8_t> *out) {
  if (out) out->assign(static_cast<std::size_t>(size), 0);
  TokenReader in(data);
  std::uint64_t written = 0;
  while (!in.done()) {
    const std::size_t token_at = in.at();
    std::uint8_t token = 0;
    in.byte(token);
    const std::string where = "token at data byte " + std::to_string(token_at);
    std::uint64_t skip = (token >> 3) & 0x0F;
    std::uint64_t code = token & 0x07;
    if ((skip == 15 && !in.extension(skip)) || (code == 7 && !in.extension(code)))
      return failed(written, where + ": its extension runs past the data");
    const bool run = token & 0x80;
    const std::uint64_t count = run ? code + 2 : code + 1;
    Bytes literal;
    std::uint8_t value = 0;
    if (run ? !in.byte(value) : !in.bytes(count, literal))
      return failed(written, where + ": its data runs past the data");
    if (skip > size - written || count > size - written - skip)
      return failed(written, where + " writes past the glyph's " + std::to_string(size) + " bytes (to byte " +
                                 std::to_string(written + skip + count) + ")");
    written += skip;
    if (out) {
      for (std::uint64_t i = 0; i < count; ++i)
        (*out)[static_cast<std::size_t>(written + i)] = run ? value : literal[static_cast<std::size_t>(i)];
    }
    written += count;
  }
  return {true, {}, written};
}

}  // namespace melv::dump
