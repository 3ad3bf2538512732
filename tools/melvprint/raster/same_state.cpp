// Values of a graphics state compared by what they are (see same_state.hpp).
#include "same_state.hpp"

#include <algorithm>
#include <cstring>

namespace melv::print {

namespace {

// Numbers equal to the bit.
bool SameNumbers(const double *a, const double *b, int count) {
  // A count of zero or less is equal without reading either pointer; memcmp compares bit patterns,
  // so 0.0 and -0.0 differ while two NaNs of one pattern match.
  return count <= 0 || std::memcmp(a, b, size_t(count) * sizeof(double)) == 0;
}

// Deeper than a page's own functions and spaces nest: counted as different.
constexpr int kDeepest = 16;

// Depth starts at 0 from SameFunction and grows by one per stitched part; past kDeepest the answer
// is false, which also ends a chain of functions that leads back to itself.
bool SameFunctionAt(const Function *a, const Function *b, int depth) {
  if (a == b) return true;
  // Pointers are tested for null before either one's type is read.
  if (a == nullptr || b == nullptr || depth > kDeepest || a->getType() != b->getType()) return false;
  const int m = a->getInputSize(), n = a->getOutputSize();
  // The input and output sizes match from here on, so the loops below can index both functions
  // with a's counts.
  if (m != b->getInputSize() || n != b->getOutputSize() || a->getHasRange() != b->getHasRange()) return false;
  for (int i = 0; i < m; ++i)
    if (a->getDomainMin(i) != b->getDomainMin(i) || a->getDomainMax(i) != b->getDomainMax(i)) return false;
  // The range flags are already equal, so b has a range exactly when a does.
  if (a->getHasRange())
    for (int i = 0; i < n; ++i)
      if (a->getRangeMin(i) != b->getRangeMin(i) || a->getRangeMax(i) != b->getRangeMax(i)) return false;
  switch (a->getType()) {
    case 0: {
      const auto *sa = static_cast<const SampledFunction *>(a), *sb = static_cast<const SampledFunction *>(b);
      for (int i = 0; i < m; ++i)
        if (sa->getSampleSize(i) != sb->getSampleSize(i) || sa->getEncodeMin(i) != sb->getEncodeMin(i) ||
            sa->getEncodeMax(i) != sb->getEncodeMax(i))
          return false;
      for (int i = 0; i < n; ++i)
        if (sa->getDecodeMin(i) != sb->getDecodeMin(i) || sa->getDecodeMax(i) != sb->getDecodeMax(i)) return false;
      // The sample counts are compared first, so the memcmp reads the same number of doubles from
      // each table.
      return sa->getSampleNumber() == sb->getSampleNumber() &&
             SameNumbers(sa->getSamples(), sb->getSamples(), sa->getSampleNumber());
    }
    case 2: {
      const auto *ea = static_cast<const ExponentialFunction *>(a), *eb = static_cast<const ExponentialFunction *>(b);
      // C0 and C1 each hold one number per output, n of them, which match in count.
      return ea->getE() == eb->getE() && SameNumbers(ea->getC0(), eb->getC0(), n) &&
             SameNumbers(ea->getC1(), eb->getC1(), n);
    }
    case 3: {
      const auto *ta = static_cast<const StitchingFunction *>(a), *tb = static_cast<const StitchingFunction *>(b);
      const int k = ta->getNumFuncs();
      // The part counts are compared first, so both are read with k: k parts have k+1 bounds and
      // 2k encode numbers, e.g. k = 2 gives 3 bounds and 4 encode values.
      if (k != tb->getNumFuncs() || !SameNumbers(ta->getBounds(), tb->getBounds(), k + 1) ||
          !SameNumbers(ta->getEncode(), tb->getEncode(), 2 * k))
        return false;
      for (int i = 0; i < k; ++i)
        if (!SameFunctionAt(ta->getFunc(i), tb->getFunc(i), depth + 1)) return false;
      return true;
    }
    case 4: {
      const GooString *ca = static_cast<const PostScriptFunction *>(a)->getCodeString();
      const GooString *cb = static_cast<const PostScriptFunction *>(b)->getCodeString();
      // A program missing on either side, even on both, counts as different.
      return ca != nullptr && cb != nullptr && ca->toStr() == cb->toStr();
    }
    default: return true;  // the identity
  }
}

// The mode and the number of components match before the switch, so each case can cast both spaces
// to the same class.
bool SameSpaceAt(const GfxColorSpace *a, const GfxColorSpace *b, int depth) {
  if (a == b) return true;
  if (a == nullptr || b == nullptr || depth > kDeepest || a->getMode() != b->getMode() ||
      a->getNComps() != b->getNComps())
    return false;
  // The library's getters of a space's parts are not const.
  auto *ma = const_cast<GfxColorSpace *>(a), *mb = const_cast<GfxColorSpace *>(b);
  switch (a->getMode()) {
    case csDeviceGray:
    case csDeviceRGB:
    // These spaces have no parameters beyond their mode.
    case csDeviceCMYK: return true;
    case csCalGray: {
      const auto *ga = static_cast<const GfxCalGrayColorSpace *>(a), *gb = static_cast<const GfxCalGrayColorSpace *>(b);
      const double pa[] = {ga->getWhiteX(), ga->getWhiteY(), ga->getWhiteZ(), ga->getBlackX(), ga->getBlackY(),
                           ga->getBlackZ(), ga->getGamma()};
      const double pb[] = {gb->getWhiteX(), gb->getWhiteY(), gb->getWhiteZ(), gb->getBlackX(), gb->getBlackY(),
                           gb->getBlackZ(), gb->getGamma()};
      // White point, black point and gamma, seven numbers compared bit for bit.
      return SameNumbers(pa, pb, 7);
    }
    case csCalRGB: {
      const auto *ra = static_cast<const GfxCalRGBColorSpace *>(a), *rb = static_cast<const GfxCalRGBColorSpace *>(b);
      const double pa[] = {ra->getWhiteX(), ra->getWhiteY(), ra->getWhiteZ(), ra->getBlackX(), ra->getBlackY(),
                           ra->getBlackZ(), ra->getGammaR(), ra->getGammaG(), ra->getGammaB()};
      const double pb[] = {rb->getWhiteX(), rb->getWhiteY(), rb->getWhiteZ(), rb->getBlackX(), rb->getBlackY(),
                           rb->getBlackZ(), rb->getGammaR(), rb->getGammaG(), rb->getGammaB()};
      // Nine white, black and gamma numbers, then the 3x3 matrix's nine terms.
      return SameNumbers(pa, pb, 9) && SameNumbers(ra->getMatrix(), rb->getMatrix(), 9);
    }
    case csLab: {
      const auto *la = static_cast<const GfxLabColorSpace *>(a), *lb = static_cast<const GfxLabColorSpace *>(b);
      const double pa[] = {la->getWhiteX(), la->getWhiteY(), la->getWhiteZ(), la->getBlackX(), la->getBlackY(),
                           la->getBlackZ(), la->getAMin(),   la->getAMax(),   la->getBMin(),   la->getBMax()};
      const double pb[] = {lb->getWhiteX(), lb->getWhiteY(), lb->getWhiteZ(), lb->getBlackX(), lb->getBlackY(),
                           lb->getBlackZ(), lb->getAMin(),   lb->getAMax(),   lb->getBMin(),   lb->getBMax()};
      return SameNumbers(pa, pb, 10);
    }
    case csICCBased: {
      // A profile is its stream; one not read from a stream of its own is
      // told by nothing, so taken as another.
      const Ref ra = static_cast<GfxICCBasedColorSpace *>(ma)->getRef();
      // Only a's number is tested: equal refs give b the same number.
      return ra.num >= 0 && ra == static_cast<GfxICCBasedColorSpace *>(mb)->getRef();
    }
    case csIndexed: {
      auto *ia = static_cast<GfxIndexedColorSpace *>(ma), *ib = static_cast<GfxIndexedColorSpace *>(mb);
      // The high index and the base are compared first, so both lookups hold the same number of
      // bytes.
      if (ia->getIndexHigh() != ib->getIndexHigh() || !SameSpaceAt(ia->getBase(), ib->getBase(), depth + 1)) return false;
      // One byte per base component per entry, e.g. a high index of 255 over an RGB base gives 256
      // x 3 = 768 bytes; std::max keeps a negative component count from wrapping into a huge size.
      const size_t entries = size_t(ia->getIndexHigh() + 1) * size_t(std::max(ia->getBase()->getNComps(), 0));
      return std::memcmp(ia->getLookup(), ib->getLookup(), entries) == 0;
    }
    case csSeparation: {
      auto *sa = static_cast<GfxSeparationColorSpace *>(ma), *sb = static_cast<GfxSeparationColorSpace *>(mb);
      // The name is compared as text first, then the alternate space, then the tint function, each
      // nested compare one level deeper.
      return sa->getName()->toStr() == sb->getName()->toStr() && SameSpaceAt(sa->getAlt(), sb->getAlt(), depth + 1) &&
             SameFunctionAt(sa->getFunc(), sb->getFunc(), depth + 1);
    }
    case csDeviceN: {
      auto *na = static_cast<GfxDeviceNColorSpace *>(ma), *nb = static_cast<GfxDeviceNColorSpace *>(mb);
      // The component counts already match, so each colorant index is valid in both spaces.
      for (int i = 0; i < na->getNComps(); ++i)
        if (na->getColorantName(i) != nb->getColorantName(i)) return false;
      return SameSpaceAt(na->getAlt(), nb->getAlt(), depth + 1) &&
             SameFunctionAt(na->getTintTransformFunc(), nb->getTintTransformFunc(), depth + 1);
    }
    // Only the underlying spaces are compared; two patterns with no underlying space both give
    // null, and equal pointers count as the same.
    case csPattern:
      return SameSpaceAt(static_cast<GfxPatternColorSpace *>(ma)->getUnder(),
                         static_cast<GfxPatternColorSpace *>(mb)->getUnder(), depth + 1);
  }
  // A mode the switch does not list counts as different.
  return false;
}

}  // namespace

// The entry points start at depth 0, leaving kDeepest levels of nesting below.
bool SameFunction(const Function *a, const Function *b) { return SameFunctionAt(a, b, 0); }

bool SameSpace(const GfxColorSpace *a, const GfxColorSpace *b) { return SameSpaceAt(a, b, 0); }

}  // namespace melv::print
