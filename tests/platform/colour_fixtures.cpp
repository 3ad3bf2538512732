// Printer profiles built with LittleCMS.
#include "colour_fixtures.hpp"

#include <lcms2.h>

#include <algorithm>

namespace melv::test {

namespace {

// Serialises a profile in two cmsSaveProfileToMem calls: the first, with a null buffer, only
// reports the size, and the second fills a string of that size. The profile is closed here
// whenever it is not null, so callers hand it over. A null profile or a failed size query gives an
// empty string.
std::string saved(cmsHPROFILE profile) {
  cmsUInt32Number size = 0;
  std::string bytes;
  if (profile != nullptr && cmsSaveProfileToMem(profile, nullptr, &size)) {
    bytes.resize(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
  }
  if (profile != nullptr) cmsCloseProfile(profile);
  return bytes;
}

// The model both tables sample: device CMYK to sRGB and back.
struct Model {
  // sRGB (doubles) to Lab, used by cmyk_to_lab; both transforms reach the samplers through the
  // cargo pointer.
  cmsHTRANSFORM rgb_to_lab;
  // Lab to sRGB (doubles), used by lab_to_cmyk.
  cmsHTRANSFORM lab_to_rgb;
};

// Sampler for the device-to-Lab table. Each grid point is read as CMYK in 0..1, turned into RGB by
// (1 - c)(1 - k) per channel, then taken through sRGB to Lab. Example: C = 65535 and K = 0 give
// RGB (0, 1, 1), a cyan.
int cmyk_to_lab(const cmsUInt16Number in[], cmsUInt16Number out[], void *cargo) {
  const auto *model = static_cast<const Model *>(cargo);
  const double k = in[3] / 65535.0;
  double rgb[3];
  for (int i = 0; i < 3; ++i) rgb[i] = (1.0 - in[i] / 65535.0) * (1.0 - k);
  cmsCIELab lab;
  cmsDoTransform(model->rgb_to_lab, rgb, &lab, 1);
  cmsFloat2LabEncoded(out, &lab);
  return TRUE;
}

// Sampler for the Lab-to-device table. The Lab point becomes sRGB clamped to 0..1, CMY = 1 - RGB,
// black takes the smallest of the three, and what is left is rescaled by 1 / (1 - k). Example: RGB
// 0.5 on each channel gives CMY 0.5 each, k = 0.5, C = M = Y = 0 and K = 32767.
int lab_to_cmyk(const cmsUInt16Number in[], cmsUInt16Number out[], void *cargo) {
  const auto *model = static_cast<const Model *>(cargo);
  cmsCIELab lab;
  cmsLabEncoded2Float(&lab, in);
  double rgb[3];
  cmsDoTransform(model->lab_to_rgb, &lab, rgb, 1);
  double cmy[3];
  for (int i = 0; i < 3; ++i) cmy[i] = 1.0 - std::clamp(rgb[i], 0.0, 1.0);
  const double k = std::min({cmy[0], cmy[1], cmy[2]});
  // When k reaches 1 the colour is pure black, so the division by 1 - k is skipped and C, M and Y
  // are 0.
  for (int i = 0; i < 3; ++i) out[i] = static_cast<cmsUInt16Number>(k < 1.0 ? (cmy[i] - k) / (1.0 - k) * 65535.0 : 0);
  out[3] = static_cast<cmsUInt16Number>(k * 65535.0);
  return TRUE;
}

// Builds identity curves, then a 16-bit CLUT with grid points on each input axis, then identity
// curves again. The CLUT is filled here by calling the sampler once per point with the model as
// cargo, so the model's transforms only need to live through this call.
cmsPipeline *sampled(cmsUInt32Number grid, cmsUInt32Number in, cmsUInt32Number out, cmsSAMPLER16 sampler,
                     Model &model) {
  cmsPipeline *pipeline = cmsPipelineAlloc(nullptr, in, out);
  cmsStage *table = cmsStageAllocCLut16bit(nullptr, grid, in, out, nullptr);
  cmsStageSampleCLut16bit(table, sampler, &model, 0);
  // An ICC v4 table needs its curves on both sides, plain ones here.
  cmsPipelineInsertStage(pipeline, cmsAT_END, cmsStageAllocToneCurves(nullptr, in, nullptr));
  cmsPipelineInsertStage(pipeline, cmsAT_END, table);
  cmsPipelineInsertStage(pipeline, cmsAT_END, cmsStageAllocToneCurves(nullptr, out, nullptr));
  return pipeline;
}

}  // namespace

std::string rgb_printer_profile() {
  const cmsCIExyY white{0.3127, 0.3290, 1.0};
  const cmsCIExyYTRIPLE primaries{{0.68, 0.31, 1.0}, {0.21, 0.70, 1.0}, {0.15, 0.05, 1.0}};
  cmsToneCurve *gamma = cmsBuildGamma(nullptr, 1.8);
  cmsToneCurve *curves[3] = {gamma, gamma, gamma};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
  // One curve serves all three channels and is freed once the profile has been built.
  cmsFreeToneCurve(gamma);
  cmsSetDeviceClass(profile, cmsSigOutputClass);
  return saved(profile);
}

std::string cmyk_printer_profile() {
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
  Model model{cmsCreateTransform(srgb, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE),
              cmsCreateTransform(lab, TYPE_Lab_DBL, srgb, TYPE_RGB_DBL, INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE)};
  cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
  cmsSetProfileVersion(profile, 4.3);
  cmsSetDeviceClass(profile, cmsSigOutputClass);
  cmsSetColorSpace(profile, cmsSigCmykData);
  cmsSetPCS(profile, cmsSigLabData);
  cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
  // 5 points on each of the 4 CMYK axes gives 625 samples; the reverse table uses 9 points on each
  // of 3 Lab axes, 729 samples.
  cmsPipeline *a2b = sampled(5, 4, 3, cmyk_to_lab, model);
  cmsPipeline *b2a = sampled(9, 3, 4, lab_to_cmyk, model);
  cmsWriteTag(profile, cmsSigAToB0Tag, a2b);
  cmsWriteTag(profile, cmsSigBToA0Tag, b2a);
  cmsPipelineFree(a2b);
  cmsPipelineFree(b2a);
  // The transforms were needed only while sampling, so they and both helper profiles go once the
  // tables are written.
  cmsDeleteTransform(model.rgb_to_lab);
  cmsDeleteTransform(model.lab_to_rgb);
  cmsCloseProfile(srgb);
  cmsCloseProfile(lab);
  return saved(profile);
}

// LittleCMS's built-in sRGB, not the file the set-up installs; the test with a missing set-up file
// compares against this one.
std::string builtin_srgb_profile() { return saved(cmsCreate_sRGBProfile()); }

std::string grey_profile() {
  cmsToneCurve *gamma = cmsBuildGamma(nullptr, 2.2);
  cmsHPROFILE profile = cmsCreateGrayProfile(cmsD50_xyY(), gamma);
  cmsFreeToneCurve(gamma);
  return saved(profile);
}

}  // namespace melv::test
