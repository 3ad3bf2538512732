// Images drawn at the resolution the page needs (see image_reduction.hpp).
#include "image_reduction.hpp"

#include <poppler/Object.h>
#include <poppler/Array.h>
#include <poppler/GfxState.h>
#include <poppler/Stream.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "image_rows.hpp"
#include "page_guard.hpp"

namespace melv::print {

// The sampled rows: eight bits a component, or a mask's bit a pixel.
class ReducedImage::Rows final : public Stream {
 public:
  // A mask's bits are packed eight to a byte, as its reader takes them.
  Rows(Stream *source, int width, int height, int comps, int bits, int outWidth, int outHeight, bool mask,
       bool inlineImg)
      : source_(source), watch_(source), width_(width), height_(height), comps_(comps), bits_(bits),
        outHeight_(outHeight),
        mask_(mask), inline_(inlineImg) {
    for (int x = 0; x < outWidth; ++x) columns_.push_back(int((2 * int64_t{x} + 1) * width / (2 * int64_t{outWidth})));
  }

  StreamKind getKind() const override { return strWeird; }
  void reset() override {
    image_ = std::make_unique<ImageStream>(&watch_, width_, comps_, bits_);
    image_->reset();
    made_ = read_ = 0;
    ended_ = lastMade_ = false;
    row_.clear();
    at_ = 0;
  }
  void close() override {
    if (!image_) return;
    // An inline image's data lies in the page's content, read past here.
    for (; inline_ && read_ < height_ && !ended_; ++read_) pass_row();
    image_->close();
    image_.reset();
  }
  int getChar() override { return at_ < row_.size() || next_row() ? row_[at_++] : EOF; }
  int lookChar() override { return at_ < row_.size() || next_row() ? row_[at_] : EOF; }
  int getUnfilteredChar() override { return getChar(); }
  void unfilteredReset() override { reset(); }
  Goffset getPos() override { return Goffset(made_) * Goffset(row_.size()) + Goffset(at_); }
  void setPos(Goffset, int) override {}
  bool isBinary(bool) const override { return true; }
  BaseStream *getBaseStream() override { return source_->getBaseStream(); }
  Stream *getUndecodedStream() override { return this; }
  Dict *getDict() override { return source_->getDict(); }
  Object *getDictObject() override { return source_->getDictObject(); }

 private:
  bool hasGetChars() override { return true; }
  int getChars(int count, unsigned char *buffer) override {
    int done = 0;
    while (done < count && (at_ < row_.size() || next_row())) {
      const size_t n = std::min(size_t(count - done), row_.size() - at_);
      std::memcpy(buffer + done, row_.data() + at_, n);
      at_ += n;
      done += int(n);
    }
    return done;
  }

  // Passes over a source row undecoded; notes where the data ends (or the
  // page stops: its reads end as well).
  void pass_row() {
    image_->skipLine();
    ended_ = PageStopped() || watch_.ended() || source_->lookChar() == EOF;
    note_end(read_);
  }

  // Data that ends before the image's last row stops the page: within row
  // `row` (just read), or after it.
  void note_end(int row) const {
    if (!ended_ || PageStopped()) return;
    const int rows = watch_.ended() ? row : row + 1;
    if (rows < height_) ImageDataEnded(rows, height_);
  }

  // The next sampled row; false after the last.
  bool next_row() {
    if (!image_ || made_ == outHeight_) return false;
    const int wanted = int((2 * int64_t{made_} + 1) * height_ / (2 * int64_t{outHeight_}));
    for (; read_ < wanted && !ended_; ++read_) pass_row();
    ++made_;
    at_ = 0;
    // Past the data's end every row is the one made of missing data.
    if (ended_ && lastMade_) return true;
    unsigned char *line = image_->getLine();
    ++read_;
    if (line == nullptr) return false;
    sample(line);
    lastMade_ = ended_;
    const bool wasEnded = ended_;
    ended_ = ended_ || PageStopped() || watch_.ended() || source_->lookChar() == EOF;
    if (!wasEnded) note_end(read_ - 1);
    return true;
  }

  void sample(const unsigned char *line) {
    if (mask_) {
      row_.assign((columns_.size() + 7) / 8, 0);
      for (size_t x = 0; x < columns_.size(); ++x)
        if (line[columns_[x]] != 0) row_[x / 8] = static_cast<unsigned char>(row_[x / 8] | (0x80u >> (x % 8)));
      return;
    }
    row_.resize(columns_.size() * size_t(comps_));
    for (size_t x = 0; x < columns_.size(); ++x)
      std::memcpy(&row_[x * size_t(comps_)], line + size_t(columns_[x]) * size_t(comps_), size_t(comps_));
  }

  Stream *source_;
  DataEndWatch watch_;
  int width_, height_, comps_, bits_, outHeight_;
  bool mask_, inline_;
  std::vector<int> columns_;  // the source column of each sampled one
  std::unique_ptr<ImageStream> image_;
  int made_ = 0, read_ = 0;   // rows sampled, source rows read or passed over
  bool ended_ = false;        // the data ended (or the page stopped)
  bool lastMade_ = false;     // row_ is the row of missing data
  std::vector<unsigned char> row_;
  size_t at_ = 0;
};

ReducedImage::ReducedImage(GfxState *state, Stream *str, int width, int height, GfxImageColorMap *colorMap,
                           bool inlineImg) {
  if (str == nullptr || width < 1 || height < 1 || double(width) * double(height) <= kReducedAbovePixels) return;
  const int comps = colorMap != nullptr ? colorMap->getNumPixelComps() : 1;
  const int bits = colorMap != nullptr ? colorMap->getBits() : 1;
  if (comps < 1 || comps > 32 || bits < 1 || bits > 8 || (colorMap != nullptr && !colorMap->isOk())) return;
  // The device pixels along each side of the image.
  const double *m = state->getCTM();
  const double across = std::ceil(std::hypot(m[0], m[1])), down = std::ceil(std::hypot(m[2], m[3]));
  if (!std::isfinite(across) || !std::isfinite(down)) return;
  const int outWidth = int(std::clamp(across, 1.0, double(width)));
  const int outHeight = int(std::clamp(down, 1.0, double(height)));
  if (4.0 * outWidth * outHeight > double(width) * double(height)) return;
  if (colorMap != nullptr) {
    // The values kept, now eight bits each, decode to the colours they had.
    const double most = double((1 << bits) - 1);
    Object decode(new Array(nullptr));
    for (int i = 0; i < comps; ++i) {
      const double low = colorMap->getDecodeLow(i), high = colorMap->getDecodeHigh(i);
      decode.arrayAdd(Object(low));
      decode.arrayAdd(Object(low + (high - low) * 255.0 / most));
    }
    colorMap_ = std::make_unique<GfxImageColorMap>(8, &decode, colorMap->getColorSpace()->copy());
    if (!colorMap_->isOk()) {
      colorMap_.reset();
      return;
    }
  }
  stream_ = std::make_unique<Rows>(str, width, height, comps, bits, outWidth, outHeight, colorMap == nullptr,
                                   inlineImg);
  width_ = outWidth;
  height_ = outHeight;
}

ReducedImage::~ReducedImage() = default;

Stream *ReducedImage::stream() const { return stream_.get(); }

}  // namespace melv::print
