// The key of an image's colour conversion (see colour_map_key.hpp).
#include "colour_map_key.hpp"

#include <poppler/Function.h>
#include <poppler/GfxState.h>
#include <xxhash.h>

#include <cstring>
#include <string_view>

namespace melv::print {

namespace {

// Spaces and functions nest (a palette over a separation over an ICC
// space...); poppler parses a few levels only, but the walk stops on its own.
constexpr int kDeepest = 16;

// The parts of a colour map written one after another, each a number or a
// run of bytes with its length, hashed as they come.
class Digest {
 public:
  // XXH3_createState can return null when memory runs out. Every update then does nothing, and
  // finish gives an empty key.
  Digest() : state_(XXH3_createState()) {
    if (state_ != nullptr) XXH3_128bits_reset(state_);
  }
  ~Digest() { XXH3_freeState(state_); }
  Digest(const Digest &) = delete;
  Digest &operator=(const Digest &) = delete;

  void bytes(const void *data, size_t size) {
    // The length goes in before the bytes, so runs cannot run together. "ab" then "c" hashes the
    // lengths 2 and 1, while "a" then "bc" hashes 1 and 2, so the two keys differ.
    number(double(size));
    if (state_ != nullptr && size > 0) XXH3_128bits_update(state_, data, size);
  }
  void number(double v) {
    // A number is hashed as the bytes of a double, so ints are widened first. 0 and -0 give
    // different keys.
    if (state_ != nullptr) XXH3_128bits_update(state_, &v, sizeof v);
  }
  void text(std::string_view s) { bytes(s.data(), s.size()); }
  // The 16 bytes of the hash; empty (no key: never kept) without memory
  // for the hash's state.
  std::string finish() {
    if (state_ == nullptr) return {};
    const XXH128_hash_t hash = XXH3_128bits_digest(state_);
    // The key is low64 then high64, each in the machine's byte order.
    std::string key(sizeof hash.low64 + sizeof hash.high64, '\0');
    std::memcpy(key.data(), &hash.low64, sizeof hash.low64);
    std::memcpy(key.data() + sizeof hash.low64, &hash.high64, sizeof hash.high64);
    return key;
  }

 private:
  XXH3_state_t *state_;
};

// Declared ahead because stitching functions and functions call each other.
void AddFunction(Digest &d, const Function *f, int depth);

// A function stitched from k parts has k+1 bounds and 2k encode values. For k = 2 that is 3 bounds
// and 4 encode numbers, then each part one level deeper.
void AddFunctions(Digest &d, const StitchingFunction &f, int depth) {
  const int k = f.getNumFuncs();
  d.number(k);
  for (int i = 0; i <= k; ++i) d.number(f.getBounds()[i]);
  for (int i = 0; i < 2 * k; ++i) d.number(f.getEncode()[i]);
  for (int i = 0; i < k; ++i) AddFunction(d, f.getFunc(i), depth + 1);
}

void AddFunction(Digest &d, const Function *f, int depth) {
  // -2 stands for a missing or too deep function, where a space uses -1. The depth limit also ends
  // a stitching chain that loops back on itself.
  if (f == nullptr || depth > kDeepest) {
    d.number(-2);
    return;
  }
  const int m = f->getInputSize(), n = f->getOutputSize();
  d.number(f->getType());
  d.number(m);
  d.number(n);
  for (int i = 0; i < m; ++i) d.number(f->getDomainMin(i)), d.number(f->getDomainMax(i));
  // The flag goes in before the range, so a function without a range cannot hash like one whose
  // range numbers happen to follow.
  d.number(f->getHasRange());
  if (f->getHasRange())
    for (int i = 0; i < n; ++i) d.number(f->getRangeMin(i)), d.number(f->getRangeMax(i));
  // These are the PDF function types: 0 sampled, 2 exponential, 3 stitching, 4 PostScript
  // calculator.
  switch (f->getType()) {
    case 0: {
      const auto &sampled = static_cast<const SampledFunction &>(*f);
      for (int i = 0; i < m; ++i)
        d.number(sampled.getSampleSize(i)), d.number(sampled.getEncodeMin(i)), d.number(sampled.getEncodeMax(i));
      for (int i = 0; i < n; ++i) d.number(sampled.getDecodeMin(i)), d.number(sampled.getDecodeMax(i));
      // getSampleNumber counts doubles, so the byte length is that count times sizeof(double).
      d.bytes(sampled.getSamples(), size_t(sampled.getSampleNumber()) * sizeof(double));
      break;
    }
    case 2: {
      const auto &exponential = static_cast<const ExponentialFunction &>(*f);
      for (int i = 0; i < n; ++i) d.number(exponential.getC0()[i]), d.number(exponential.getC1()[i]);
      d.number(exponential.getE());
      break;
    }
    case 3:
      AddFunctions(d, static_cast<const StitchingFunction &>(*f), depth);
      break;
    case 4: {
      const GooString *code = static_cast<const PostScriptFunction &>(*f).getCodeString();
      // A PostScript function is keyed by its program text. A null code hashes as a text of length
      // 0.
      d.text(code != nullptr ? code->toStr() : std::string());
      break;
    }
    default:  // the identity
      break;
  }
}

void AddSpace(Digest &d, GfxColorSpace *space, int depth) {
  // -1 stands for a missing space or one nested past kDeepest.
  if (space == nullptr || depth > kDeepest) {
    d.number(-1);
    return;
  }
  // Mode and component count come first for every space, so the device spaces differ by mode
  // alone.
  d.number(space->getMode());
  d.number(space->getNComps());
  switch (space->getMode()) {
    case csCalGray: {
      const auto &cal = static_cast<const GfxCalGrayColorSpace &>(*space);
      for (double v : {cal.getWhiteX(), cal.getWhiteY(), cal.getWhiteZ(), cal.getBlackX(), cal.getBlackY(),
                       cal.getBlackZ(), cal.getGamma()})
        d.number(v);
      break;
    }
    case csCalRGB: {
      const auto &cal = static_cast<const GfxCalRGBColorSpace &>(*space);
      for (double v : {cal.getWhiteX(), cal.getWhiteY(), cal.getWhiteZ(), cal.getBlackX(), cal.getBlackY(),
                       cal.getBlackZ(), cal.getGammaR(), cal.getGammaG(), cal.getGammaB()})
        d.number(v);
      for (int i = 0; i < 9; ++i) d.number(cal.getMatrix()[i]);
      break;
    }
    case csLab: {
      const auto &lab = static_cast<const GfxLabColorSpace &>(*space);
      for (double v : {lab.getWhiteX(), lab.getWhiteY(), lab.getWhiteZ(), lab.getBlackX(), lab.getBlackY(),
                       lab.getBlackZ(), lab.getAMin(), lab.getAMax(), lab.getBMin(), lab.getBMax()})
        d.number(v);
      break;
    }
    case csICCBased: {
      // The profile by the object that holds it.
      auto &icc = static_cast<GfxICCBasedColorSpace &>(*space);
      // An ICC profile is keyed by the object number and generation that hold it, not by its
      // bytes. Two equal profiles in different objects give different keys.
      d.number(icc.getRef().num);
      d.number(icc.getRef().gen);
      AddSpace(d, icc.getAlt(), depth + 1);
      break;
    }
    case csIndexed: {
      auto &indexed = static_cast<GfxIndexedColorSpace &>(*space);
      GfxColorSpace *base = indexed.getBase();
      AddSpace(d, base, depth + 1);
      d.number(indexed.getIndexHigh());
      if (base != nullptr)
        d.bytes(indexed.getLookup(), size_t(indexed.getIndexHigh() + 1) * size_t(base->getNComps()));
      break;
    }
    case csSeparation: {
      auto &separation = static_cast<GfxSeparationColorSpace &>(*space);
      d.text(separation.getName() != nullptr ? separation.getName()->toStr() : std::string());
      AddSpace(d, separation.getAlt(), depth + 1);
      // The function's depth starts again at 0, so the space nesting and the function nesting are
      // each bounded on their own.
      AddFunction(d, separation.getFunc(), 0);
      break;
    }
    case csDeviceN: {
      auto &deviceN = static_cast<GfxDeviceNColorSpace &>(*space);
      // Each colorant name goes in as text with its length, so the names' order counts.
      for (int i = 0; i < deviceN.getNComps(); ++i) d.text(deviceN.getColorantName(i));
      AddSpace(d, deviceN.getAlt(), depth + 1);
      AddFunction(d, deviceN.getTintTransformFunc(), 0);
      break;
    }
    default:  // the device spaces, and a pattern (which no image is in)
      break;
  }
}

}  // namespace

std::string ColourMapKey(GfxImageColorMap &colorMap) {
  Digest d;
  // The space comes first, then the pixel layout.
  AddSpace(d, colorMap.getColorSpace(), 0);
  // This counts pixel components, not space components: an indexed image has 1 per pixel whatever
  // its base has.
  const int comps = colorMap.getNumPixelComps();
  d.number(comps);
  d.number(colorMap.getBits());
  for (int i = 0; i < comps; ++i) d.number(colorMap.getDecodeLow(i)), d.number(colorMap.getDecodeHigh(i));
  // A matte colour adds numbers only when the soft mask has one.
  if (const GfxColor *matte = colorMap.getMatteColor())
    for (int i = 0; i < comps; ++i) d.number(matte->c[i]);
  // 16 bytes, or empty when the hash state could not be made.
  return d.finish();
}

}  // namespace melv::print
