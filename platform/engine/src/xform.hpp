// The engine's view of a transform: a matrix of doubles.
#pragma once

#include <algorithm>
#include <cmath>

#include "plat/engine/xform.h"

namespace eng {

// x' = x m11 + y m21 + dx, y' = x m12 + y m22 + dy.
struct Matrix {
  double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;

  void apply(double x, double y, double &ox, double &oy) const {
    ox = x * m11 + y * m21 + dx;
    oy = x * m12 + y * m22 + dy;
  }
  // Becomes its own inverse; false (unchanged) when it has none.
  bool invert() {
    const double det = m11 * m22 - m12 * m21;
    if (det == 0 || !std::isfinite(1 / det)) return false;
    const Matrix m = *this;
    m11 = m.m22 / det;
    m12 = -m.m12 / det;
    m21 = -m.m21 / det;
    m22 = m.m11 / det;
    dx = -(m.dx * m11 + m.dy * m21);
    dy = -(m.dx * m12 + m.dy * m22);
    return true;
  }
  // How far the matrix can stretch a length (the largest singular value)
  // and how little (the smallest).
  double max_stretch() const { return std::sqrt(half_norm() + spread()); }
  double min_stretch() const { return std::sqrt(std::max(0.0, half_norm() - spread())); }

 private:
  double half_norm() const { return (m11 * m11 + m12 * m12 + m21 * m21 + m22 * m22) / 2; }
  double spread() const {
    const double det = m11 * m22 - m12 * m21;
    return std::sqrt(std::max(0.0, half_norm() * half_norm() - det * det));
  }
};

// The matrix of a transform the engine made (identity for NULL); false for
// any other object.
bool read_xform(XFORMOBJ *pxo, Matrix &out);

}  // namespace eng
