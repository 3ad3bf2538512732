// A curves-and-matrices profile converted as the library converts it (see
// shaper_conversion.hpp).
#include "shaper_conversion.hpp"

#include <lcms2.h>
#include <lcms2_plugin.h>
#include <poppler/GfxState.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

// The library's own pass over a linked pipeline, which keeps all its
// precision when asked not to optimise: exported, though not declared.
extern "C" cmsBool CMSEXPORT _cmsOptimizePipeline(cmsContext ContextID, cmsPipeline **PtrLut, cmsUInt32Number Intent,
                                                  cmsUInt32Number *InputFormat, cmsUInt32Number *OutputFormat,
                                                  cmsUInt32Number *dwFlags);

namespace melv::print {

namespace {

// The renderer's transforms: relative colorimetric with black point
// compensation, kept as read.
constexpr cmsUInt32Number kIntent = INTENT_RELATIVE_COLORIMETRIC;
constexpr cmsUInt32Number kFlags = cmsFLAGS_BLACKPOINTCOMPENSATION;
// The matrices' answers whose output bytes are found by the steps.
constexpr float kLow = -4.0f, kHigh = 4.0f;

// A transform factory that declines every transform, keeping the pipeline
// it was offered (the profiles linked, before any pass over them).
cmsBool KeepPipeline(_cmsTransform2Fn *, void **, _cmsFreeUserDataFn *, cmsPipeline **lut, cmsUInt32Number *,
                     cmsUInt32Number *, cmsUInt32Number *) {
  auto *kept = static_cast<cmsPipeline **>(cmsGetContextUserData(cmsGetPipelineContextID(*lut)));
  if (*kept == nullptr) *kept = cmsPipelineDup(*lut);
  return FALSE;
}

// The library's 16-bit answer of a stage's float, and its byte.
uint16_t SaturatedWord(double d) {
  d += 0.5;
  if (d <= 0) return 0;
  if (d >= 65535.0) return 0xffff;
  // Its floor, through the same sum as the library's (exact to 2^-16).
  const double shifted = (d - 32767.0) + 68719476736.0 * 1.5;
  uint64_t bits;
  std::memcpy(&bits, &shifted, sizeof bits);
  return uint16_t(unsigned(int32_t(uint32_t(bits)) >> 16) + 32767u);
}
uint8_t ByteOfWord(uint16_t w) { return uint8_t(((uint32_t(w) * 65281u + 8388608u) >> 24) & 0xffu); }
float FloatOfByte(int v) { return float(uint16_t(v << 8 | v)) / 65535.0f; }

// Floats in order as unsigned numbers.
uint32_t Ordered(float f) {
  uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return (b & 0x80000000u) != 0 ? ~b : b | 0x80000000u;
}
float OfOrdered(uint32_t k) {
  const uint32_t b = (k & 0x80000000u) != 0 ? k & 0x7fffffffu : ~k;
  float f;
  std::memcpy(&f, &b, sizeof f);
  return f;
}

}  // namespace

// The library's context and the stages after the matrices, which answer
// the bytes of matrix answers outside the steps' range.
struct ShaperOutputCurve {
  cmsContext context = nullptr;
  cmsPipeline *stages = nullptr;
  ShaperOutputCurve() = default;
  ShaperOutputCurve(const ShaperOutputCurve &) = delete;
  ShaperOutputCurve &operator=(const ShaperOutputCurve &) = delete;
  ~ShaperOutputCurve() {
    if (stages != nullptr) cmsPipelineFree(stages);
    if (context != nullptr) cmsDeleteContext(context);
  }
  uint8_t byte(int channel, float x) const {
    float in[3] = {x, x, x}, out[3] = {x, x, x};
    if (stages != nullptr) cmsPipelineEvalFloat(in, out, stages);
    return ByteOfWord(SaturatedWord(out[channel] * 65535.0));
  }
};

// A matrix stage's terms and offset as the library keeps them.
struct ShaperMatrix {
  std::array<double, 9> terms;
  std::array<double, 3> offset;
  bool hasOffset;
};

struct ShaperConversion::Profiled {
  GfxLCMSProfilePtr profile;  // kept, so that no other takes its place
  ShaperOutputCurve curve;
  // Each byte through the input curves, before a colour map's decoding.
  std::array<std::array<float, 256>, 3> levels{};
  std::vector<ShaperMatrix> matrices;
  // Per channel: the least input at which the output byte reaches k + 1,
  // in the range [kLow, kHigh]; outside it the library's stage is asked.
  std::array<std::array<float, 255>, 3> steps{};
  // Per channel, for each of kBuckets even parts of [kFrom, kTo): how many
  // steps lie below it, from which a byte is found in a step or two.
  static constexpr int kBuckets = 32768;
  static constexpr float kFrom = -1.0f, kTo = 2.0f;
  std::array<std::vector<uint8_t>, 3> below;

  // The profile's part, or null where it is not curves and matrices.
  static std::shared_ptr<Profiled> Make(const GfxLCMSProfilePtr &profile);

  uint8_t output(int channel, float x) const {
    if (!(x >= kLow && x <= kHigh)) return curve.byte(channel, x);
    const float *s = steps[size_t(channel)].data();
    int count = 0;
    if (x >= kFrom && x < kTo) {
      const int bucket = std::min(int((x - kFrom) * (kBuckets / (kTo - kFrom))), kBuckets - 1);
      count = below[size_t(channel)][size_t(bucket)];
      while (count < 255 && s[count] <= x) ++count;
      return uint8_t(count);
    }
    for (int half = 128; half > 0; half >>= 1)
      if (count + half <= 255 && s[count + half - 1] <= x) count += half;
    return uint8_t(count);
  }
};

std::shared_ptr<ShaperConversion::Profiled> ShaperConversion::Profiled::Make(const GfxLCMSProfilePtr &profile) {
  auto made = std::make_shared<Profiled>();
  made->profile = profile;
  ShaperOutputCurve &curve = made->curve;
  cmsPipeline *kept = nullptr;
  cmsPluginTransform keeper{};
  keeper.base.Magic = cmsPluginMagicNumber;
  keeper.base.ExpectedVersion = LCMS_VERSION;
  keeper.base.Type = cmsPluginTransformSig;
  keeper.factories.xform = KeepPipeline;
  curve.context = cmsCreateContext(&keeper, &kept);
  if (curve.context == nullptr) return nullptr;
  cmsUInt32Number in = CHANNELS_SH(3) | BYTES_SH(1), out = TYPE_RGB_8;
  if (cmsHTRANSFORM t = cmsCreateTransformTHR(curve.context, profile.get(), in, GfxState::sRGBProfile.get(), out,
                                              kIntent, kFlags))
    cmsDeleteTransform(t);
  if (kept == nullptr) return nullptr;
  cmsUInt32Number flags = kFlags | cmsFLAGS_NOOPTIMIZE;
  _cmsOptimizePipeline(curve.context, &kept, kIntent, &in, &out, &flags);
  std::unique_ptr<cmsPipeline, void (*)(cmsPipeline *)> pipeline(kept, cmsPipelineFree);
  if (cmsPipelineInputChannels(kept) != 3 || cmsPipelineOutputChannels(kept) != 3) return nullptr;

  // Curves, matrices, curves: nothing else is made here.
  cmsPipeline *before = cmsPipelineAlloc(curve.context, 3, 3);
  std::unique_ptr<cmsPipeline, void (*)(cmsPipeline *)> firstCurves(before, cmsPipelineFree);
  curve.stages = cmsPipelineAlloc(curve.context, 3, 3);
  if (before == nullptr || curve.stages == nullptr) return nullptr;
  int part = 0;
  for (cmsStage *stage = cmsPipelineGetPtrToFirstStage(kept); stage != nullptr; stage = cmsStageNext(stage)) {
    if (cmsStageInputChannels(stage) != 3 || cmsStageOutputChannels(stage) != 3) return nullptr;
    const cmsStageSignature type = cmsStageType(stage);
    if (type == cmsSigMatrixElemType && part < 2) {
      part = 1;
      const auto *data = static_cast<const _cmsStageMatrixData *>(cmsStageData(stage));
      ShaperMatrix m{};
      std::memcpy(m.terms.data(), data->Double, sizeof m.terms);
      m.hasOffset = data->Offset != nullptr;
      if (m.hasOffset) std::memcpy(m.offset.data(), data->Offset, sizeof m.offset);
      made->matrices.push_back(m);
      continue;
    }
    if (type != cmsSigCurveSetElemType) return nullptr;
    if (part == 1) part = 2;
    if (!cmsPipelineInsertStage(part == 0 ? before : curve.stages, cmsAT_END, cmsStageDup(stage))) return nullptr;
  }

  for (int v = 0; v < 256; ++v) {
    float level[3] = {FloatOfByte(v), FloatOfByte(v), FloatOfByte(v)}, curved[3];
    cmsPipelineEvalFloat(level, curved, before);
    for (int c = 0; c < 3; ++c) made->levels[size_t(c)][size_t(v)] = curved[c];
  }
  for (int c = 0; c < 3; ++c) {
    std::array<float, 255> &steps = made->steps[size_t(c)];
    for (int k = 1; k < 256; ++k) {
      float &step = steps[size_t(k - 1)];
      if (curve.byte(c, kLow) >= k) {
        step = kLow;
      } else if (curve.byte(c, kHigh) < k) {
        step = kHigh * 2;
      } else {
        uint32_t lo = Ordered(kLow), hi = Ordered(kHigh);  // byte(lo) < k <= byte(hi)
        while (hi - lo > 1) {
          const uint32_t mid = lo + (hi - lo) / 2;
          (curve.byte(c, OfOrdered(mid)) >= k ? hi : lo) = mid;
        }
        step = OfOrdered(hi);
      }
    }
    std::vector<uint8_t> &below = made->below[size_t(c)];
    below.resize(kBuckets);
    int count = 0;
    for (int b = 0; b < kBuckets; ++b) {
      // A bucket's part begun a part early, so that a value the index's
      // sum rounds into it is not below it.
      const float from = kFrom + float(b - 1) * ((kTo - kFrom) / kBuckets);
      while (count < 255 && steps[size_t(count)] <= from) ++count;
      below[size_t(b)] = uint8_t(count);
    }
  }
  return made;
}

namespace {

// Colours spread over the cube.
std::vector<uint8_t> SpreadColours(size_t count) {
  std::vector<uint8_t> colours(3 * count);
  uint32_t seed = 0x2545F491u;
  for (uint8_t &b : colours) {
    seed = seed * 1664525u + 1013904223u;
    b = uint8_t(seed >> 24);
  }
  return colours;
}

// Whether the conversion gives the colour map's own bytes for `colours`.
bool SameAsTheMap(const ShaperConversion &conversion, GfxImageColorMap &map, std::vector<uint8_t> colours) {
  std::vector<uint8_t> ours = colours, answers(colours.size());
  map.getRGBLine(colours.data(), answers.data(), int(colours.size() / 3));
  conversion.convert(ours.data(), ours.size() / 3);
  return ours == answers;
}

}  // namespace

std::unique_ptr<ShaperConversion> ShaperConversion::Make(GfxImageColorMap &map) {
  GfxColorSpace *space = map.getColorSpace();
  if (map.getBits() != 8 || map.getNumPixelComps() != 3 || space->getMode() != csICCBased || !map.useRGBLine())
    return nullptr;
  GfxLCMSProfilePtr profile = static_cast<GfxICCBasedColorSpace *>(space)->getProfile();
  if (!profile || !GfxState::sRGBProfile) return nullptr;

  // The profiles' parts made, the last few; a profile that is not curves
  // and matrices is kept as such.
  static std::mutex lock;
  static std::deque<std::pair<GfxLCMSProfilePtr, std::shared_ptr<const Profiled>>> kept;
  std::unique_ptr<ShaperConversion> made(new ShaperConversion);
  bool first = false;
  {
    std::lock_guard<std::mutex> hold(lock);
    auto found = std::find_if(kept.begin(), kept.end(), [&](const auto &k) { return k.first == profile; });
    if (found == kept.end()) {
      kept.emplace_back(profile, Profiled::Make(profile));
      if (kept.size() > 8) kept.pop_front();
      found = kept.end() - 1;
      first = true;
    }
    made->profiled_ = found->second;
  }
  if (made->profiled_ == nullptr) return nullptr;

  // The colour map's decoding of each byte, as it decodes a line in place.
  std::vector<uint8_t> levels(256 * 3), answers(256 * 3);
  for (int v = 0; v < 256; ++v) levels[size_t(3 * v)] = levels[size_t(3 * v + 1)] = levels[size_t(3 * v + 2)] = uint8_t(v);
  map.getRGBLine(levels.data(), answers.data(), 256);
  for (int v = 0; v < 256; ++v)
    for (int c = 0; c < 3; ++c) made->input_[size_t(c)][size_t(v)] = made->profiled_->levels[size_t(c)][levels[size_t(3 * v + c)]];

  // Held to the library on the grey levels and on colours spread over the
  // cube (more of them the profile's first time); any answer apart leaves
  // the conversion to it.
  std::vector<uint8_t> tried(256 * 3);
  for (int v = 0; v < 256; ++v) tried[size_t(3 * v)] = tried[size_t(3 * v + 1)] = tried[size_t(3 * v + 2)] = uint8_t(v);
  made->convert(tried.data(), 256);
  if (tried != answers || !SameAsTheMap(*made, map, SpreadColours(first ? 4096 : 256))) return nullptr;
  return made;
}

void ShaperConversion::convert(uint8_t *pixels, size_t count) const {
  const Profiled &profiled = *profiled_;
  uint8_t lastIn[3] = {0, 0, 0}, lastOut[3] = {0, 0, 0};
  bool any = false;
  for (size_t i = 0; i < count; ++i) {
    uint8_t *p = pixels + 3 * i;
    if (any && p[0] == lastIn[0] && p[1] == lastIn[1] && p[2] == lastIn[2]) {
      std::memcpy(p, lastOut, 3);
      continue;
    }
    std::memcpy(lastIn, p, 3);
    float v[3] = {input_[0][p[0]], input_[1][p[1]], input_[2][p[2]]};
    // As the library sums a matrix stage: in double, term by term.
    for (const ShaperMatrix &m : profiled.matrices) {
      float next[3];
      for (int r = 0; r < 3; ++r) {
        double sum = 0;
        for (int c = 0; c < 3; ++c) sum += double(v[c]) * m.terms[size_t(3 * r + c)];
        if (m.hasOffset) sum += m.offset[size_t(r)];
        next[r] = float(sum);
      }
      std::memcpy(v, next, sizeof v);
    }
    for (int c = 0; c < 3; ++c) p[c] = profiled.output(c, v[c]);
    std::memcpy(lastOut, p, 3);
    any = true;
  }
}

}  // namespace melv::print
