// Images whose data ends before their last row: a cut download, or a JPEG
// whose decoder gives up part way. The library says nothing of either: its
// image reader makes the missing rows of the stream's end (white, or the
// last row's garbage) and the picture prints so. Such a page cannot be read
// whole, so it stops as one whose content the library cannot read does
// (page_guard.hpp), in raster and in vector mode alike. So does an image
// whose rows are too wide for the library to read: it takes buffers of a
// row's samples, some of them several times over, and leaves the image out
// where their size passes its int (or allocates a gigabyte a row for a
// stencil of a billion pixels that holds no data).
#pragma once

#include <poppler/Object.h>
#include <poppler/Stream.h>

#include <algorithm>
#include <cstdint>

namespace melv::print {

// An image's stream read through this notes whether its data ran out: a
// read that got fewer bytes than asked for, or none; and the bytes read
// since it was last reset.
class DataEndWatch final : public Stream {
 public:
  explicit DataEndWatch(Stream *str) : str_(str) {}
  ~DataEndWatch() override = default;
  DataEndWatch(const DataEndWatch &) = delete;
  DataEndWatch &operator=(const DataEndWatch &) = delete;

  bool ended() const { return ended_; }
  uint64_t bytes_read() const { return read_; }

  StreamKind getKind() const override { return str_->getKind(); }
  void reset() override {
    str_->reset();
    ended_ = false;
    read_ = 0;
  }
  void close() override { str_->close(); }
  int getChar() override {
    const int c = str_->getChar();
    ended_ = ended_ || c == EOF;
    read_ += c != EOF ? 1 : 0;
    return c;
  }
  int lookChar() override { return str_->lookChar(); }
  bool hasGetChars() override { return true; }
  int getChars(int nChars, unsigned char *buffer) override {
    const int got = str_->doGetChars(nChars, buffer);
    ended_ = ended_ || got < nChars;
    read_ += uint64_t(std::max(got, 0));
    return got;
  }
  int getUnfilteredChar() override { return str_->getUnfilteredChar(); }
  void unfilteredReset() override { str_->unfilteredReset(); }
  Goffset getPos() override { return str_->getPos(); }
  void setPos(Goffset pos, int dir = 0) override { str_->setPos(pos, dir); }
  bool isBinary(bool last = true) const override { return str_->isBinary(last); }
  BaseStream *getBaseStream() override { return str_->getBaseStream(); }
  Stream *getUndecodedStream() override { return str_->getUndecodedStream(); }
  Dict *getDict() override { return str_->getDict(); }
  Object *getDictObject() override { return str_->getDictObject(); }

 private:
  Stream *str_;
  bool ended_ = false;
  uint64_t read_ = 0;
};

// The most samples (pixels times components) a row of an image may hold:
// the library and the renderer take some seven bytes a sample while they
// read and scale a row, some 120 MB for such a row, within the 160 MiB a
// page's bitmap may take (pdf_bands.hpp); no scan or photo comes near it.
inline constexpr uint64_t kMostRowSamples = uint64_t{1} << 24;

// Stops the page where an image of `width` x `height` pixels of `comps`
// components has rows wider than that (named with its size); whether it did.
bool ImageTooWide(int width, int height, int comps);

// Stops the page: an image's data ended after `rows` of its `height` rows.
void ImageDataEnded(int rows, int height);

// Reads an image's rows through to say whether all `height` are there
// (the stream is closed after; the drawing reads it again), stopping the
// page when they are not. For images the renderer reads itself.
bool ImageRowsWhole(Stream *str, int width, int height, int comps, int bits);

}  // namespace melv::print
