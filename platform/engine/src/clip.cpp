// Clip objects as sets of non-overlapping rectangles, kept in bands from top
// to bottom, and their enumeration.
#include <algorithm>
#include <cstddef>

#include "clip.hpp"
#include "memory.hpp"
#include "uniq.hpp"

namespace eng {

namespace {

struct EngineClip {
  CLIPOBJ obj;  // first: the CLIPOBJ handed out is this record
  Vec<RECTL> rects;
  // Enumeration: the position in rects, or for a DC_RECT clip whether its
  // bounds are still to come (callers may set a rectangle clip's public
  // fields themselves).
  size_t next;
  bool bounds_only;
  bool bounds_pending;
};

EngineClip *clip_record(const CLIPOBJ *pco) { return find_live<EngineClip>(pco); }

bool same_intervals(const RECTL *a, const RECTL *b, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (a[i].left != b[i].left || a[i].right != b[i].right) return false;
  return true;
}

// The x-intervals of the rectangles covering the band [y0, y1), merged and in
// order, appended to out as rectangles of that band.
bool add_band(const Vec<RECTL> &input, LONG y0, LONG y1, Vec<RECTL> &out) {
  const size_t start = out.size();
  for (size_t i = 0; i < input.size(); ++i) {
    const RECTL &r = input[i];
    if (r.top <= y0 && r.bottom >= y1 && !out.push(RECTL{r.left, y0, r.right, y1})) return false;
  }
  RECTL *band = out.data() + start;
  const size_t count = out.size() - start;
  std::sort(band, band + count, [](const RECTL &a, const RECTL &b) { return a.left < b.left; });
  size_t merged = 0;
  for (size_t i = 0; i < count; ++i) {
    if (merged != 0 && band[i].left <= band[merged - 1].right) {
      band[merged - 1].right = std::max(band[merged - 1].right, band[i].right);
    } else {
      band[merged++] = band[i];
    }
  }
  while (out.size() > start + merged) out.pop();
  return true;
}

// Splits overlapping rectangles into bands of disjoint ones; a band equal to
// the one just above it (and touching it) extends that one instead.
bool build_region(const Vec<RECTL> &input, Vec<RECTL> &out) {
  Vec<LONG> edges;
  for (size_t i = 0; i < input.size(); ++i)
    if (!edges.push(input[i].top) || !edges.push(input[i].bottom)) return false;
  std::sort(edges.data(), edges.data() + edges.size());
  const size_t unique_edges = static_cast<size_t>(std::unique(edges.data(), edges.data() + edges.size()) - edges.data());
  size_t previous_start = 0, previous_count = 0;
  for (size_t k = 0; k + 1 < unique_edges; ++k) {
    const size_t start = out.size();
    if (!add_band(input, edges[k], edges[k + 1], out)) return false;
    const size_t count = out.size() - start;
    if (count == 0) {
      previous_count = 0;
      continue;
    }
    if (previous_count == count && out[previous_start].bottom == edges[k] &&
        same_intervals(out.data() + previous_start, out.data() + start, count)) {
      for (size_t i = 0; i < count; ++i) out[previous_start + i].bottom = edges[k + 1];
      while (out.size() > start) out.pop();
      continue;
    }
    previous_start = start;
    previous_count = count;
  }
  return true;
}

// The order of an enumeration direction: rows top down or bottom up, and
// within a row left to right or right to left.
void sort_for(Vec<RECTL> &rects, ULONG direction) {
  const bool up = direction == CD_RIGHTUP || direction == CD_LEFTUP;
  const bool leftward = direction == CD_LEFTDOWN || direction == CD_LEFTUP;
  std::sort(rects.data(), rects.data() + rects.size(), [up, leftward](const RECTL &a, const RECTL &b) {
    if (a.top != b.top) return up ? a.top > b.top : a.top < b.top;
    return leftward ? a.left > b.left : a.left < b.left;
  });
}

}  // namespace

}  // namespace eng

using namespace eng;

extern "C" {

PLATAPI CLIPOBJ *APIENTRY EngCreateClip(void) {
  auto *clip = create_live<EngineClip>();
  if (clip == nullptr) return nullptr;
  clip->obj.iDComplexity = DC_TRIVIAL;
  clip->obj.iMode = TC_RECTANGLES;
  return &clip->obj;
}

PLATAPI VOID APIENTRY EngDeleteClip(CLIPOBJ *pco) { destroy_live(clip_record(pco)); }

PLATAPI BOOL PlatEngSetClipRects(CLIPOBJ *pco, ULONG c, const RECTL *prcl) {
  EngineClip *clip = clip_record(pco);
  if (clip == nullptr || (c != 0 && prcl == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Vec<RECTL> input, region;
  for (ULONG i = 0; i < c; ++i) {
    const RECTL r = normalized(prcl[i]);
    if (!is_empty(r) && !input.push(r)) return FALSE;
  }
  if (!build_region(input, region)) return FALSE;
  RECTL bounds{0, 0, 0, 0};
  for (size_t i = 0; i < region.size(); ++i) {
    const RECTL &r = region[i];
    bounds = i == 0 ? r
                    : RECTL{std::min(bounds.left, r.left), std::min(bounds.top, r.top),
                            std::max(bounds.right, r.right), std::max(bounds.bottom, r.bottom)};
  }
  clip->rects.swap(region);
  clip->next = clip->rects.size();
  CLIPOBJ &obj = clip->obj;
  obj.iUniq = new_uniq();
  obj.rclBounds = bounds;
  obj.iDComplexity = static_cast<BYTE>(clip->rects.size() > 1 ? DC_COMPLEX : DC_RECT);
  obj.iFComplexity = static_cast<BYTE>(clip->rects.size() <= 1 ? FC_RECT : clip->rects.size() <= 4 ? FC_RECT4
                                                                                                    : FC_COMPLEX);
  obj.iMode = TC_RECTANGLES;
  return TRUE;
}

PLATAPI ULONG APIENTRY CLIPOBJ_cEnumStart(CLIPOBJ *pco, BOOL bAll, ULONG iType, ULONG iDirection, ULONG cLimit) {
  (void)bAll;
  (void)cLimit;
  EngineClip *clip = clip_record(pco);
  if (clip == nullptr || iType != CT_RECTANGLES) return 0;
  clip->bounds_only = pco->iDComplexity != DC_COMPLEX;
  // A trivial clip has nothing to enumerate.
  clip->bounds_pending = pco->iDComplexity == DC_RECT && !is_empty(pco->rclBounds);
  if (clip->bounds_only) return clip->bounds_pending ? 1 : 0;
  clip->next = 0;
  sort_for(clip->rects, iDirection);
  return static_cast<ULONG>(clip->rects.size());
}

PLATAPI BOOL APIENTRY CLIPOBJ_bEnum(CLIPOBJ *pco, ULONG cj, ULONG *pul) {
  if (pul == nullptr || cj < offsetof(ENUMRECTS, arcl) + sizeof(RECTL)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto *out = reinterpret_cast<ENUMRECTS *>(pul);
  out->c = 0;
  EngineClip *clip = clip_record(pco);
  if (clip == nullptr) return FALSE;
  // The buffer holds more rectangles than the one arcl declares.
  auto *rects = reinterpret_cast<RECTL *>(reinterpret_cast<BYTE *>(pul) + offsetof(ENUMRECTS, arcl));
  if (clip->bounds_only) {
    if (clip->bounds_pending) {
      rects[0] = pco->rclBounds;
      out->c = 1;
      clip->bounds_pending = false;
    }
    return FALSE;
  }
  const size_t room = (cj - offsetof(ENUMRECTS, arcl)) / sizeof(RECTL);
  const size_t n = std::min(room, clip->rects.size() - clip->next);
  for (size_t i = 0; i < n; ++i) rects[i] = clip->rects[clip->next + i];
  out->c = static_cast<ULONG>(n);
  clip->next += n;
  return clip->next < clip->rects.size();
}

}  // extern "C"
