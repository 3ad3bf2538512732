// A locked engine bitmap of a printer band for the engine benchmarks.
#pragma once

#include "plat/engine/engine.h"

namespace melv::bench {

class Band {
 public:
  // A top-down band; with fill its bytes are a repeating ramp, else zero.
  Band(LONG width, LONG height, ULONG format, bool fill) {
    handle_ = EngCreateBitmap(SIZEL{width, height}, 0, format, BMF_TOPDOWN, nullptr);
    so_ = EngLockSurface(reinterpret_cast<HSURF>(handle_));
    auto *bits = static_cast<BYTE *>(so_->pvBits);
    for (ULONG i = 0; fill && i < so_->cjBits; ++i) bits[i] = static_cast<BYTE>(i * 7);
  }
  ~Band() {
    EngUnlockSurface(so_);
    EngDeleteSurface(reinterpret_cast<HSURF>(handle_));
  }
  Band(const Band &) = delete;
  Band &operator=(const Band &) = delete;
  SURFOBJ *get() const { return so_; }

 private:
  HBITMAP handle_;
  SURFOBJ *so_;
};

}  // namespace melv::bench
