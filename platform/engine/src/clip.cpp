// Clip objects: a region of the engine with its enumeration, its outline as
// a path, and the builders that give it rectangles or combine two clips.
#include <algorithm>
#include <cstddef>

#include "clip.hpp"
#include "memory.hpp"
#include "uniq.hpp"

namespace eng {

namespace {

// Every pixel a clip can name; a DC_TRIVIAL clip as a region.
constexpr RECTL kEverything{-PLAT_CLIP_LIMIT, -PLAT_CLIP_LIMIT, PLAT_CLIP_LIMIT, PLAT_CLIP_LIMIT};

struct EngineClip {
  CLIPOBJ obj;  // first: the CLIPOBJ handed out is this record
  Region region;
  // Enumeration: for a DC_RECT clip whether its bounds are still to come
  // (callers may set a rectangle clip's public fields themselves); for a
  // complex one the band being read, [band_first, band_last), and how many
  // of its rectangles were given.
  bool bounds_only;
  bool bounds_pending;
  bool upward;
  bool leftward;
  size_t band_first;
  size_t band_last;
  size_t taken;
  size_t remaining;
};

EngineClip *clip_record(const CLIPOBJ *pco) { return find_live<EngineClip>(pco); }

bool refuse(DWORD error) {
  SetLastError(error);
  return false;
}

bool same(const RECTL &a, const RECTL &b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

size_t band_start_before(const Vec<RECTL> &rects, size_t end) {
  const LONG top = rects[end - 1].top;
  while (end > 0 && rects[end - 1].top == top) --end;
  return end;
}

size_t band_end_after(const Vec<RECTL> &rects, size_t start) {
  const LONG top = rects[start].top;
  while (start < rects.size() && rects[start].top == top) ++start;
  return start;
}

// The next rectangle of a complex clip's enumeration.
RECTL next_rect(EngineClip &clip) {
  const Vec<RECTL> &rects = clip.region.rects();
  if (clip.taken == clip.band_last - clip.band_first) {
    if (clip.upward) {
      clip.band_last = clip.band_first;
      clip.band_first = band_start_before(rects, clip.band_last);
    } else {
      clip.band_first = clip.band_last;
      clip.band_last = band_end_after(rects, clip.band_first);
    }
    clip.taken = 0;
  }
  const size_t i = clip.leftward ? clip.band_last - 1 - clip.taken : clip.band_first + clip.taken;
  ++clip.taken;
  --clip.remaining;
  return rects[i];
}

}  // namespace

bool clip_as_region(const CLIPOBJ *pco, Region &out) {
  if (pco == nullptr || pco->iDComplexity == DC_TRIVIAL) return out.assign_union(&kEverything, 1);
  if (pco->iDComplexity != DC_COMPLEX) return out.assign_union(&pco->rclBounds, 1);
  const EngineClip *clip = clip_record(pco);
  if (clip == nullptr) return refuse(ERROR_INVALID_PARAMETER);
  return out.assign_union(clip->region.rects().data(), clip->region.rects().size());
}

namespace {

bool add_rectangle(PATHOBJ *path, const RECTL &rect) {
  const RECTL r = intersect(rect, kEverything);  // whole points only
  if (is_empty(r)) return true;
  POINTFIX corners[3] = {{LTOFX(r.right), LTOFX(r.top)}, {LTOFX(r.right), LTOFX(r.bottom)},
                         {LTOFX(r.left), LTOFX(r.bottom)}};
  return PATHOBJ_bMoveTo(path, POINTFIX{LTOFX(r.left), LTOFX(r.top)}) && PATHOBJ_bPolyLineTo(path, corners, 3) &&
         PATHOBJ_bCloseFigure(path);
}

}  // namespace

const Region *complex_region(const CLIPOBJ *pco) {
  const EngineClip *clip = clip_record(pco);
  return clip == nullptr ? nullptr : &clip->region;
}

bool install_region(CLIPOBJ *pco, Region &region) {
  EngineClip *clip = clip_record(pco);
  if (clip == nullptr) return refuse(ERROR_INVALID_PARAMETER);
  clip->region.swap(region);
  const Vec<RECTL> &rects = clip->region.rects();
  CLIPOBJ &obj = clip->obj;
  obj.iUniq = new_uniq();
  obj.rclBounds = clip->region.bounds();
  obj.iMode = TC_RECTANGLES;
  clip->remaining = 0;
  if (rects.size() == 1 && same(rects[0], kEverything)) {
    obj.iDComplexity = DC_TRIVIAL;
    obj.iFComplexity = FC_RECT;
    clip->region.clear();
    return true;
  }
  obj.iDComplexity = static_cast<BYTE>(rects.size() > 1 ? DC_COMPLEX : DC_RECT);
  obj.iFComplexity = static_cast<BYTE>(rects.size() <= 1 ? FC_RECT : rects.size() <= 4 ? FC_RECT4 : FC_COMPLEX);
  return true;
}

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
  if (clip_record(pco) == nullptr || (c != 0 && prcl == nullptr)) return refuse(ERROR_INVALID_PARAMETER);
  Vec<RECTL> input;
  if (!input.reserve(c)) return FALSE;
  for (ULONG i = 0; i < c; ++i) input.push(intersect(normalized(prcl[i]), kEverything));
  Region region;
  return region.assign_union(input.data(), input.size()) && install_region(pco, region);
}

PLATAPI BOOL PlatEngCopyClip(CLIPOBJ *pcoDst, CLIPOBJ *pcoSrc, LONG dx, LONG dy) {
  if (clip_record(pcoDst) == nullptr) return refuse(ERROR_INVALID_PARAMETER);
  Region from;
  if (!clip_as_region(pcoSrc, from)) return FALSE;
  if (pcoSrc == nullptr || pcoSrc->iDComplexity == DC_TRIVIAL) return install_region(pcoDst, from);
  // Unmoved, the copy lets the same pixels through: it keeps the id, so
  // that a driver keeps what it sent under the clip for the calls that
  // each carry a copy of it.
  if (dx == 0 && dy == 0) {
    const ULONG id = pcoSrc->iUniq;
    if (!install_region(pcoDst, from)) return FALSE;
    if (id != 0) pcoDst->iUniq = id;
    return TRUE;
  }
  const auto move = [](LONG v, LONG d) {
    return static_cast<LONG>(std::clamp<int64_t>(int64_t{v} + d, -PLAT_CLIP_LIMIT, PLAT_CLIP_LIMIT));
  };
  Vec<RECTL> moved;
  if (!moved.reserve(from.rects().size())) return FALSE;
  bool clamped = false;
  for (size_t i = 0; i < from.rects().size(); ++i) {
    const RECTL &r = from.rects()[i];
    const RECTL to{move(r.left, dx), move(r.top, dy), move(r.right, dx), move(r.bottom, dy)};
    clamped = clamped || int64_t{to.left} - r.left != dx || int64_t{to.right} - r.right != dx ||
              int64_t{to.top} - r.top != dy || int64_t{to.bottom} - r.bottom != dy;
    moved.push(to);
  }
  // Bands moved whole stay in order, apart and unlike their neighbours:
  // only where the limit cut some are they made again.
  Region region;
  if (!clamped) {
    region.assign_bands(moved);
    return install_region(pcoDst, region);
  }
  return region.assign_union(moved.data(), moved.size()) && install_region(pcoDst, region);
}

PLATAPI BOOL PlatEngCombineClip(CLIPOBJ *pcoDst, CLIPOBJ *pcoA, CLIPOBJ *pcoB, ULONG iMode) {
  if (clip_record(pcoDst) == nullptr || pcoA == nullptr || iMode < RGN_AND || iMode > RGN_COPY ||
      (iMode != RGN_COPY && pcoB == nullptr))
    return refuse(ERROR_INVALID_PARAMETER);
  Region a, b, result;
  if (!clip_as_region(pcoA, a)) return FALSE;
  if (iMode == RGN_COPY) return install_region(pcoDst, a);
  return clip_as_region(pcoB, b) && combine_regions(a, b, static_cast<RegionOp>(iMode), result) &&
         install_region(pcoDst, result);
}

PLATAPI ULONG APIENTRY CLIPOBJ_cEnumStart(CLIPOBJ *pco, BOOL bAll, ULONG iType, ULONG iDirection, ULONG cLimit) {
  (void)bAll;
  EngineClip *clip = clip_record(pco);
  if (clip == nullptr || iType != CT_RECTANGLES) return 0;
  clip->bounds_only = pco->iDComplexity != DC_COMPLEX;
  // A trivial clip has nothing to enumerate.
  clip->bounds_pending = pco->iDComplexity == DC_RECT && !is_empty(pco->rclBounds);
  const size_t count = clip->bounds_only ? (clip->bounds_pending ? 1 : 0) : clip->region.rects().size();
  if (!clip->bounds_only) {
    clip->upward = iDirection == CD_RIGHTUP || iDirection == CD_LEFTUP;
    clip->leftward = iDirection == CD_LEFTDOWN || iDirection == CD_LEFTUP;
    clip->band_first = clip->band_last = clip->upward ? count : 0;
    clip->taken = 0;
    clip->remaining = count;
  }
  return cLimit != 0 && count > cLimit ? 0xFFFFFFFFu : static_cast<ULONG>(count);
}

PLATAPI BOOL APIENTRY CLIPOBJ_bEnum(CLIPOBJ *pco, ULONG cj, ULONG *pul) {
  if (pul == nullptr || cj < offsetof(ENUMRECTS, arcl) + sizeof(RECTL)) return refuse(ERROR_INVALID_PARAMETER);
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
  const size_t n = std::min(room, clip->remaining);
  for (size_t i = 0; i < n; ++i) rects[i] = next_rect(*clip);
  out->c = static_cast<ULONG>(n);
  return clip->remaining != 0;
}

PLATAPI PATHOBJ *APIENTRY CLIPOBJ_ppoGetPath(CLIPOBJ *pco) {
  if (pco == nullptr || pco->iDComplexity == DC_TRIVIAL) {
    refuse(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const Region *region = pco->iDComplexity == DC_COMPLEX ? complex_region(pco) : nullptr;
  if (pco->iDComplexity == DC_COMPLEX && region == nullptr) {
    refuse(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  PATHOBJ *path = EngCreatePath();
  if (path == nullptr) return nullptr;
  bool built = true;
  if (region == nullptr) {
    if (!is_empty(pco->rclBounds)) built = add_rectangle(path, normalized(pco->rclBounds));
  } else {
    for (size_t i = 0; built && i < region->rects().size(); ++i) built = add_rectangle(path, region->rects()[i]);
  }
  if (!built) {
    EngDeletePath(path);
    return nullptr;
  }
  return path;
}

}  // extern "C"
