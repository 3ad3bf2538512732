// UTF-16 text helpers of the UI's services: the settings library's, and the
// two tests of whole paths they add.
#pragma once

#include "core/wide_text.hpp"

namespace melv::ui {

using melv::core::AppendText;
using melv::core::CopyCut;
using melv::core::JoinText;
using melv::core::LowerAscii;
using melv::core::PathCapacity;
using melv::core::TextLength;

// Equal without regard to ASCII case; false when either is null.
inline bool EqualNoCase(const char16_t *a, const char16_t *b) {
  if (!a || !b) return false;
  size_t i = 0;
  for (; a[i] && b[i]; ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return a[i] == b[i];
}

// "X:" at the start.
inline bool IsDrivePath(const char16_t *path) {
  if (!path) return false;
  const char16_t c = LowerAscii(path[0]);
  return c >= u'a' && c <= u'z' && path[1] == u':';
}

}  // namespace melv::ui
