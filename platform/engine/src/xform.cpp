// Transform objects: a matrix of the layer's own making, its kind, and
// points taken through it or its inverse.
#include "xform.hpp"

#include <cmath>

#include "memory.hpp"

namespace eng {

namespace {

struct EngineXform {
  XFORMOBJ obj;  // first: the XFORMOBJ handed out is this record
  XFORML matrix;
};

EngineXform *xform_record(const XFORMOBJ *pxo) { return find_live<EngineXform>(pxo); }

bool finite(const XFORML &m) {
  return std::isfinite(m.eM11) && std::isfinite(m.eM12) && std::isfinite(m.eM21) && std::isfinite(m.eM22) &&
         std::isfinite(m.eDx) && std::isfinite(m.eDy);
}

ULONG kind_of(const XFORML &m) {
  if (m.eM12 != 0 || m.eM21 != 0) return GX_GENERAL;
  if (m.eM11 != 1 || m.eM22 != 1) return GX_SCALE;
  return m.eDx != 0 || m.eDy != 0 ? GX_OFFSET : GX_IDENTITY;
}

// Rounds a coordinate to a LONG; false when it does not fit.
bool to_long(double v, LONG &out) {
  const double r = std::nearbyint(v);
  if (!(r >= INT32_MIN && r <= INT32_MAX)) return false;
  out = static_cast<LONG>(r);
  return true;
}

BOOL invalid() {
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

}  // namespace

bool read_xform(XFORMOBJ *pxo, Matrix &out) {
  if (pxo == nullptr) {
    out = Matrix{};
    return true;
  }
  const EngineXform *xform = xform_record(pxo);
  if (xform == nullptr) return false;
  const XFORML &m = xform->matrix;
  out = Matrix{m.eM11, m.eM12, m.eM21, m.eM22, m.eDx, m.eDy};
  return true;
}

}  // namespace eng

using namespace eng;

extern "C" {

PLATAPI XFORMOBJ *PlatEngCreateXform(const XFORML *pxform) {
  const XFORML identity{1, 0, 0, 1, 0, 0};
  const XFORML &m = pxform != nullptr ? *pxform : identity;
  if (!finite(m)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto *xform = create_live<EngineXform>();
  if (xform == nullptr) return nullptr;
  xform->matrix = m;
  return &xform->obj;
}

PLATAPI VOID PlatEngDeleteXform(XFORMOBJ *pxo) { destroy_live(xform_record(pxo)); }

PLATAPI ULONG APIENTRY XFORMOBJ_iGetXform(XFORMOBJ *pxo, XFORML *pxform) {
  const EngineXform *xform = xform_record(pxo);
  if (xform == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return DDI_ERROR;
  }
  if (pxform != nullptr) *pxform = xform->matrix;
  return kind_of(xform->matrix);
}

PLATAPI BOOL APIENTRY XFORMOBJ_bApplyXform(XFORMOBJ *pxo, ULONG iMode, ULONG cPoints, PVOID pvIn, PVOID pvOut) {
  Matrix m;
  if (pxo == nullptr || !read_xform(pxo, m) || iMode > XF_INV_FXTOL || (cPoints != 0 && (pvIn == nullptr || pvOut == nullptr)))
    return invalid();
  const bool inverse = iMode == XF_INV_LTOL || iMode == XF_INV_FXTOL;
  if (inverse && !m.invert()) return invalid();
  // Each point is read before its result is written, so pvIn may be pvOut.
  const double in_scale = iMode == XF_INV_FXTOL ? 1.0 / 16 : 1.0, out_scale = iMode == XF_LTOFX ? 16.0 : 1.0;
  const auto *in = static_cast<const LONG *>(pvIn);
  auto *out = static_cast<LONG *>(pvOut);
  for (ULONG i = 0; i < cPoints; ++i) {
    const double x = in[2 * i] * in_scale, y = in[2 * i + 1] * in_scale;
    double tx, ty;
    m.apply(x, y, tx, ty);
    LONG ox, oy;
    if (!to_long(tx * out_scale, ox) || !to_long(ty * out_scale, oy)) return invalid();
    out[2 * i] = ox;
    out[2 * i + 1] = oy;
  }
  return TRUE;
}

}  // extern "C"
