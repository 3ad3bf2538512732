// Colour transforms: CreateColorTransformW from a logical colour space to a
// profile, DeleteColorTransform, and TranslateColors and
// TranslateBitmapBits through the transform's 16-bit LittleCMS form.
#include <cstring>
#include <vector>

#include "colour.hpp"
#include "modules/modules.hpp"
#include "plat/errors.h"
#include "plat/handles.h"

namespace plat::colour {

namespace {

BOOL fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

HANDLE fail_handle(DWORD error) {
  SetLastError(error);
  return nullptr;
}

// FXPT2DOT30 has 30 fraction bits, so 1 << 30 stands for 1.0; e.g. 0x20000000 gives 0.5.
double fixed_2_30(FXPT2DOT30 v) { return static_cast<double>(v) / (1 << 30); }

// An RGB profile from a calibrated logical colour space; null when its
// primaries or gammas make none.
cmsHPROFILE calibrated_rgb_profile(const LOGCOLORSPACEW &space) {
  const CIEXYZ *ends[3] = {&space.lcsEndpoints.ciexyzRed, &space.lcsEndpoints.ciexyzGreen,
                           &space.lcsEndpoints.ciexyzBlue};
  const DWORD gammas[3] = {space.lcsGammaRed, space.lcsGammaGreen, space.lcsGammaBlue};
  cmsCIExyYTRIPLE primaries;
  cmsCIExyY *slots[3] = {&primaries.Red, &primaries.Green, &primaries.Blue};
  cmsCIEXYZ white{0, 0, 0};
  // Each endpoint becomes a primary's chromaticity, and the three XYZ values are summed into the
  // white point, the colour of full red, green and blue together.
  for (int i = 0; i < 3; ++i) {
    const cmsCIEXYZ xyz{fixed_2_30(ends[i]->ciexyzX), fixed_2_30(ends[i]->ciexyzY), fixed_2_30(ends[i]->ciexyzZ)};
    // A primary whose XYZ sum is not positive has no chromaticity, and a gamma of 0 or above
    // 0xFFFF is refused, so either gives no profile.
    if (xyz.X + xyz.Y + xyz.Z <= 0 || gammas[i] == 0 || gammas[i] > 0xFFFF) return nullptr;
    cmsXYZ2xyY(slots[i], &xyz);
    white.X += xyz.X;
    white.Y += xyz.Y;
    white.Z += xyz.Z;
  }
  cmsCIExyY white_point;
  cmsXYZ2xyY(&white_point, &white);
  std::lock_guard<std::mutex> guard(lock());
  cmsToneCurve *curves[3] = {};
  // Gammas are read as 8.8 fixed point; e.g. 0x0233 is 563 / 256, about 2.2.
  for (int i = 0; i < 3; ++i) curves[i] = cmsBuildGamma(context(), gammas[i] / 256.0);
  cmsHPROFILE profile = curves[0] && curves[1] && curves[2]
                            ? cmsCreateRGBProfileTHR(context(), &white_point, &primaries, curves)
                            : nullptr;
  // Curves are freed on every path, including when only some were built.
  for (cmsToneCurve *curve : curves)
    if (curve != nullptr) cmsFreeToneCurve(curve);
  return profile;
}

// Wrapped after calibrated_rgb_profile has released the lock, since the deleter of own_profile
// takes it.
ProfilePtr calibrated_rgb(const LOGCOLORSPACEW &space) { return own_profile(calibrated_rgb_profile(space)); }

// The source profile of a logical colour space; null with the error.
ProfilePtr source_profile(const LOGCOLORSPACEW &space) {
  // A file name in the space takes priority over lcsCSType.
  if (space.lcsFilename[0] != 0) {
    // One WCHAR longer than lcsFilename, so a name filling the whole field still ends in a zero.
    WCHAR name[MAX_PATH + 1] = {};
    std::memcpy(name, space.lcsFilename, sizeof space.lcsFilename);
    std::string bytes;
    DWORD error = 0;
    if (!read_profile_file(name, bytes, error)) {
      SetLastError(error);
      return nullptr;
    }
    // Bytes that fail the checks give null with ERROR_INVALID_PROFILE. A valid profile that is not
    // RGB is reported as a colour-space error instead.
    ProfilePtr profile = profile_from_bytes(bytes);
    if (profile != nullptr && cmsGetColorSpace(profile.get()) != cmsSigRgbData) {
      SetLastError(ERROR_INVALID_COLORSPACE);
      return nullptr;
    }
    return profile;
  }
  // Both types map to the same standard profile.
  if (space.lcsCSType == LCS_sRGB || space.lcsCSType == LCS_WINDOWS_COLOR_SPACE) return standard_srgb();
  if (space.lcsCSType == LCS_CALIBRATED_RGB) {
    ProfilePtr profile = calibrated_rgb(space);
    if (profile == nullptr) SetLastError(ERROR_INVALID_COLORSPACE);
    return profile;
  }
  SetLastError(ERROR_INVALID_COLORSPACE);
  return nullptr;
}

// USE_RELATIVE_COLORIMETRIC in the flags overrides the space's intent. Otherwise business maps to
// saturation, graphics to relative colorimetric, absolute colorimetric to itself, and any other
// value to perceptual.
cmsUInt32Number intent_of(LCSGAMUTMATCH intent, DWORD flags) {
  if ((flags & USE_RELATIVE_COLORIMETRIC) != 0) return INTENT_RELATIVE_COLORIMETRIC;
  switch (intent) {
    case LCS_GM_BUSINESS:
      return INTENT_SATURATION;
    case LCS_GM_GRAPHICS:
      return INTENT_RELATIVE_COLORIMETRIC;
    case LCS_GM_ABS_COLORIMETRIC:
      return INTENT_ABSOLUTE_COLORIMETRIC;
    default:
      return INTENT_PERCEPTUAL;
  }
}

cmsUInt32Number quality_of(DWORD flags) {
  // Only the low 16 bits are compared, so flags in the high bits do not stop a match. Any other
  // mode adds no precalculation flag.
  switch (flags & 0xFFFF) {
    case BEST_MODE:
      return cmsFLAGS_HIGHRESPRECALC;
    case PROOF_MODE:
      return cmsFLAGS_LOWRESPRECALC;
    default:
      return 0;
  }
}

// The channels of a COLOR record type, and its LittleCMS format.
struct ColourType {
  COLORTYPE type;
  cmsUInt32Number format;
  size_t channels;
};
// A COLOR record holds up to four 16-bit words; this gives how many a type uses.
constexpr ColourType kColourTypes[] = {
    {COLOR_GRAY, TYPE_GRAY_16, 1},
    {COLOR_RGB, TYPE_RGB_16, 3},
    {COLOR_CMYK, TYPE_CMYK_16, 4},
};

const ColourType *colour_type(COLORTYPE type) {
  for (const ColourType &t : kColourTypes)
    if (t.type == type) return &t;
  return nullptr;
}

// Finds the channel count of a transform's output format; each format format16 returns appears
// here.
const ColourType *type_of_format(cmsUInt32Number format) {
  for (const ColourType &t : kColourTypes)
    if (t.format == format) return &t;
  return nullptr;
}

// A bitmap format: bytes a pixel, and the byte of each 16-bit channel of
// the LittleCMS format (-1 where none; the rest of the pixel is unused).
struct BitmapFormat {
  BMFORMAT format;
  cmsUInt32Number cms;
  size_t bytes;
  // Byte index within the pixel for each LittleCMS channel, in LittleCMS order.
  int channel[4];
};
// E.g. BM_xBGRQUADS puts red at byte 3, green at 2 and blue at 1, leaving byte 0 unused.
constexpr BitmapFormat kBitmapFormats[] = {
    {BM_RGBTRIPLETS, TYPE_RGB_16, 3, {0, 1, 2, -1}},   {BM_BGRTRIPLETS, TYPE_RGB_16, 3, {2, 1, 0, -1}},
    {BM_xRGBQUADS, TYPE_RGB_16, 4, {1, 2, 3, -1}},     {BM_xBGRQUADS, TYPE_RGB_16, 4, {3, 2, 1, -1}},
    {BM_CMYKQUADS, TYPE_CMYK_16, 4, {0, 1, 2, 3}},     {BM_KYMCQUADS, TYPE_CMYK_16, 4, {3, 2, 1, 0}},
    {BM_GRAY, TYPE_GRAY_16, 1, {0, -1, -1, -1}},
};

const BitmapFormat *bitmap_format(BMFORMAT format) {
  for (const BitmapFormat &f : kBitmapFormats)
    if (f.format == format) return &f;
  return nullptr;
}

// Rounds 16 bits to 8: 65535 gives 255, 32768 gives (8355840 + 32767) / 65535 = 128, and 128 gives
// 0.
WORD to_byte(WORD v) { return static_cast<WORD>((v * 255u + 32767u) / 65535u); }

}  // namespace

}  // namespace plat::colour

using plat::colour::Transform;

extern "C" {

PLATAPI HTRANSFORM WINAPI CreateColorTransformW(LPLOGCOLORSPACEW pLogColorSpace, HPROFILE hDestProfile,
                                                HPROFILE hTargetProfile, DWORD dwFlags) {
  using plat::colour::fail_handle;
  if (pLogColorSpace == nullptr) return fail_handle(ERROR_INVALID_PARAMETER);
  // A proofing target profile is refused.
  if (hTargetProfile != nullptr) return fail_handle(ERROR_NOT_SUPPORTED);
  const auto *destination = plat::colour::object_of<plat::colour::Profile>(hDestProfile);
  if (destination == nullptr) return nullptr;
  LOGCOLORSPACEW space;
  // Copied once, so the checks and the later reads all see the same value.
  std::memcpy(&space, pLogColorSpace, sizeof space);
  if (space.lcsSignature != LCS_SIGNATURE || space.lcsSize < sizeof space)
    return fail_handle(ERROR_INVALID_COLORSPACE);
  auto transform = std::make_unique<Transform>();
  transform->source = plat::colour::source_profile(space);
  // source_profile has already set the error.
  if (transform->source == nullptr) return nullptr;
  // The transform shares the destination profile, so closing that profile's handle leaves the
  // transform usable.
  transform->destination = destination->profile;
  transform->intent = plat::colour::intent_of(space.lcsIntent, dwFlags);
  transform->flags = cmsFLAGS_NOCACHE | plat::colour::quality_of(dwFlags);
  // profile_from_bytes ensures this is nonzero.
  transform->output_format = plat::colour::format16(transform->destination.get());
  {
    std::lock_guard<std::mutex> guard(plat::colour::lock());
    // Every transform takes 16-bit RGB in, with cmsFLAGS_NOCACHE always set.
    transform->rgb16 = cmsCreateTransformTHR(plat::colour::context(), transform->source.get(), TYPE_RGB_16,
                                             transform->destination.get(), transform->output_format,
                                             transform->intent, transform->flags);
  }
  // LittleCMS may refuse the pair of profiles or the intent; that is reported as an invalid
  // profile.
  if (transform->rgb16 == nullptr) return fail_handle(ERROR_INVALID_PROFILE);
  HANDLE handle = plat::colour::new_colour_handle(std::move(transform));
  return handle == nullptr ? fail_handle(ERROR_NOT_ENOUGH_MEMORY) : handle;
}

PLATAPI BOOL WINAPI DeleteColorTransform(HTRANSFORM hxform) {
  if (plat::colour::object_of<Transform>(hxform) == nullptr) return FALSE;
  return PlatHandleClose(hxform, PLAT_HANDLE_COLOR);
}

PLATAPI BOOL WINAPI TranslateColors(HTRANSFORM hColorTransform, PCOLOR paInputColors, DWORD nColors,
                                    COLORTYPE ctInput, PCOLOR paOutputColors, COLORTYPE ctOutput) {
  using plat::colour::fail;
  const Transform *transform = plat::colour::object_of<Transform>(hColorTransform);
  if (transform == nullptr) return FALSE;
  // Null arrays are allowed only when there are no colours.
  if ((paInputColors == nullptr || paOutputColors == nullptr) && nColors > 0) return fail(ERROR_INVALID_PARAMETER);
  const auto *in = plat::colour::colour_type(ctInput);
  const auto *out = plat::colour::colour_type(ctOutput);
  // Input must be an RGB record, and the output type must match the destination, e.g. COLOR_CMYK
  // for a CMYK profile.
  if (in == nullptr || out == nullptr || in->format != TYPE_RGB_16 || out->format != transform->output_format)
    return fail(ERROR_COLORSPACE_MISMATCH);
  // Channels are packed as contiguous 16-bit words: three per input colour, and out->channels per
  // output colour.
  std::vector<WORD> source(nColors * 3), result(nColors * out->channels);
  // The first three words of each COLOR record are taken as red, green and blue.
  for (DWORD i = 0; i < nColors; ++i) std::memcpy(&source[i * 3], &paInputColors[i], 3 * sizeof(WORD));
  cmsDoTransform(transform->rgb16, source.data(), result.data(), nColors);
  for (DWORD i = 0; i < nColors; ++i) {
    // Zeroed first, so the words an output type does not use read as 0.
    COLOR colour{};
    std::memcpy(&colour, &result[i * out->channels], out->channels * sizeof(WORD));
    paOutputColors[i] = colour;
  }
  return TRUE;
}

// Converts row by row: each row is widened to 16 bits, transformed in one call and narrowed back
// to bytes.
PLATAPI BOOL WINAPI TranslateBitmapBits(HTRANSFORM hColorTransform, PVOID pSrcBits, BMFORMAT bmInput, DWORD dwWidth,
                                        DWORD dwHeight, DWORD dwInputStride, PVOID pDestBits, BMFORMAT bmOutput,
                                        DWORD dwOutputStride, PBMCALLBACKFN pfnCallBack, LPARAM ulCallbackData) {
  using plat::colour::fail;
  const Transform *transform = plat::colour::object_of<Transform>(hColorTransform);
  if (transform == nullptr) return FALSE;
  const auto *in = plat::colour::bitmap_format(bmInput);
  const auto *out = plat::colour::bitmap_format(bmOutput);
  if (in == nullptr || out == nullptr || pSrcBits == nullptr || pDestBits == nullptr)
    return fail(ERROR_INVALID_PARAMETER);
  if (in->cms != TYPE_RGB_16 || out->cms != transform->output_format) return fail(ERROR_COLORSPACE_MISMATCH);
  // Row sizes are kept in 64 bits so that width times bytes cannot wrap.
  const unsigned long long in_row = static_cast<unsigned long long>(dwWidth) * in->bytes;
  const unsigned long long out_row = static_cast<unsigned long long>(dwWidth) * out->bytes;
  // A zero stride means rows padded to a multiple of 4; e.g. 5 RGB triplets are 15 bytes, padded
  // to 16.
  const unsigned long long in_stride = dwInputStride != 0 ? dwInputStride : (in_row + 3) / 4 * 4;
  const unsigned long long out_stride = dwOutputStride != 0 ? dwOutputStride : (out_row + 3) / 4 * 4;
  if (in_stride < in_row || out_stride < out_row || in_row > 0xFFFFFFFFull) return fail(ERROR_INVALID_PARAMETER);
  // Cannot be null, because out->cms equals the output format, one of the three table formats.
  const size_t out_channels = plat::colour::type_of_format(out->cms)->channels;
  std::vector<WORD> source(static_cast<size_t>(dwWidth) * 3), result(static_cast<size_t>(dwWidth) * out_channels);
  for (DWORD y = 0; y < dwHeight; ++y) {
    const BYTE *src = static_cast<const BYTE *>(pSrcBits) + y * in_stride;
    BYTE *dst = static_cast<BYTE *>(pDestBits) + y * out_stride;
    for (DWORD x = 0; x < dwWidth; ++x)
      for (size_t c = 0; c < 3; ++c) source[x * 3 + c] = static_cast<WORD>(src[x * in->bytes + in->channel[c]] * 257u);
    cmsDoTransform(transform->rgb16, source.data(), result.data(), dwWidth);
    for (DWORD x = 0; x < dwWidth; ++x) {
      BYTE *pixel = dst + x * out->bytes;
      // Bytes not mapped to a channel, such as the x of xRGB, are written as zero.
      std::memset(pixel, 0, out->bytes);
      for (size_t c = 0; c < out_channels; ++c)
        pixel[out->channel[c]] = static_cast<BYTE>(plat::colour::to_byte(result[x * out_channels + c]));
    }
    // The callback gets the total rows and the rows done. Returning FALSE stops with
    // ERROR_CANCELLED, and the rows already written stay written.
    if (pfnCallBack != nullptr && !pfnCallBack(dwHeight, y + 1, ulCallbackData)) return fail(ERROR_CANCELLED);
  }
  return TRUE;
}

}  // extern "C"

namespace plat {

// Maps each exported name to its function; count receives the number of entries, six.
const SystemExport *mscms_exports(size_t &count) {
  static const SystemExport exports[] = {
      {"CloseColorProfile", reinterpret_cast<FARPROC>(&CloseColorProfile)},
      {"CreateColorTransformW", reinterpret_cast<FARPROC>(&CreateColorTransformW)},
      {"DeleteColorTransform", reinterpret_cast<FARPROC>(&DeleteColorTransform)},
      {"OpenColorProfileW", reinterpret_cast<FARPROC>(&OpenColorProfileW)},
      {"TranslateBitmapBits", reinterpret_cast<FARPROC>(&TranslateBitmapBits)},
      {"TranslateColors", reinterpret_cast<FARPROC>(&TranslateColors)},
  };
  count = sizeof exports / sizeof exports[0];
  return exports;
}

}  // namespace plat
