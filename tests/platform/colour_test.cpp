// Colour management: profiles opened from memory and files, transforms from
// a logical colour space to the project's printer profiles that give what
// LittleCMS computes for the same profiles, bitmaps that agree with single
// colours, and damaged profiles refused.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cstring>
#include <string>
#include <vector>

#include "colour_fixtures.hpp"
#include "fresh_root.hpp"
#include "plat/errors.h"
#include "plat/files.h"
#include "plat/icm.h"
#include "plat/module.h"

namespace {

// The expected values are computed from this file's bytes, so by default the transforms under test
// must agree with LittleCMS run on the same file.
constexpr const char *kSetupSrgb = "/usr/share/color/icc/sRGB.icc";

// A minimal valid logical space for sRGB with image intent. Tests copy it and change one field to
// reach each rejection.
LOGCOLORSPACEW srgb_space() {
  LOGCOLORSPACEW space{};
  space.lcsSignature = LCS_SIGNATURE;
  space.lcsVersion = 0x400;
  space.lcsSize = sizeof space;
  space.lcsCSType = LCS_sRGB;
  space.lcsIntent = LCS_GM_IMAGES;
  return space;
}

// Wraps the string's bytes in a memory-buffer PROFILE for reading; the string must outlive the
// call. Returns null on refusal, with the reason left in GetLastError.
HPROFILE open_memory(const std::string &bytes) {
  PROFILE profile{PROFILE_MEMBUFFER, const_cast<char *>(bytes.data()), static_cast<DWORD>(bytes.size())};
  return OpenColorProfileW(&profile, PROFILE_READ, FILE_SHARE_READ, OPEN_EXISTING);
}

// What LittleCMS itself makes of 16-bit RGB colours between two profiles,
// with the intent and flags CreateColorTransformW(..., BEST_MODE) uses.
std::vector<WORD> expected(const std::string &source, const std::string &destination, cmsUInt32Number output,
                           const std::vector<WORD> &rgb) {
  // Opens both profiles from their bytes and runs every colour through one transform: three words
  // in per colour, T_CHANNELS(output) words out per colour. Example: one red and a CMYK format
  // give 4 words.
  cmsHPROFILE from = cmsOpenProfileFromMem(source.data(), static_cast<cmsUInt32Number>(source.size()));
  cmsHPROFILE to = cmsOpenProfileFromMem(destination.data(), static_cast<cmsUInt32Number>(destination.size()));
  cmsHTRANSFORM t = cmsCreateTransform(from, TYPE_RGB_16, to, output, INTENT_PERCEPTUAL,
                                       cmsFLAGS_NOCACHE | cmsFLAGS_HIGHRESPRECALC);
  std::vector<WORD> out(rgb.size() / 3 * T_CHANNELS(output));
  cmsDoTransform(t, rgb.data(), out.data(), static_cast<cmsUInt32Number>(rgb.size() / 3));
  cmsDeleteTransform(t);
  cmsCloseProfile(from);
  cmsCloseProfile(to);
  return out;
}

// Packs each RGB triple into a COLOR and translates all of them in one call. It then copies the
// first channels 16-bit words of each output COLOR by raw byte offset, so the order follows the
// COLOR layout of the chosen type. The result holds one word per channel per colour.
std::vector<WORD> translate(HTRANSFORM t, const std::vector<WORD> &rgb, COLORTYPE type, size_t channels) {
  std::vector<COLOR> in(rgb.size() / 3), out(in.size());
  for (size_t i = 0; i < in.size(); ++i) in[i].rgb = {rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]};
  EXPECT_TRUE(TranslateColors(t, in.data(), static_cast<DWORD>(in.size()), COLOR_RGB, out.data(), type));
  std::vector<WORD> words;
  for (const COLOR &c : out)
    for (size_t k = 0; k < channels; ++k) {
      WORD w = 0;
      // Two bytes at offset 2 * k: for CMYK, k = 3 reads bytes 6 and 7 of the COLOR.
      std::memcpy(&w, reinterpret_cast<const BYTE *>(&c) + 2 * k, 2);
      words.push_back(w);
    }
  return words;
}

// A missing file fails the test with a hint, but the empty string is still returned, and later
// comparisons fail too.
std::string setup_srgb() {
  const std::string bytes = melv::test::read_file(kSetupSrgb);
  EXPECT_FALSE(bytes.empty()) << kSetupSrgb << " comes with the set-up (scripts/setup)";
  return bytes;
}

// The same pure red goes to an RGB and to a CMYK printer. Each result must equal LittleCMS's own,
// computed with the set-up sRGB as source.
TEST(Colour, PureRedBecomesWhatLittleCmsComputesForTheSameProfiles) {
  const std::vector<WORD> red = {65535, 0, 0};
  struct Case {
    const char *what;
    std::string printer;
    COLORTYPE type;
    cmsUInt32Number format;
    size_t channels;
  };
  const Case cases[] = {
      {"RGB printer", melv::test::rgb_printer_profile(), COLOR_RGB, TYPE_RGB_16, 3},
      {"CMYK printer", melv::test::cmyk_printer_profile(), COLOR_CMYK, TYPE_CMYK_16, 4},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    HPROFILE profile = open_memory(c.printer);
    ASSERT_NE(profile, nullptr) << GetLastError();
    LOGCOLORSPACEW space = srgb_space();
    HTRANSFORM t = CreateColorTransformW(&space, profile, nullptr, BEST_MODE);
    ASSERT_NE(t, nullptr) << GetLastError();
    // The profile is closed before the transform is used, so the transform must not depend on the
    // profile handle staying open.
    EXPECT_TRUE(CloseColorProfile(profile)) << "the transform keeps what it needs";
    const std::vector<WORD> want = expected(setup_srgb(), c.printer, c.format, red);
    EXPECT_EQ(translate(t, red, c.type, c.channels), want);
    // Guards against both sides being all zero, which would pass without proving anything.
    EXPECT_NE(want, std::vector<WORD>(want.size(), 0));
    EXPECT_TRUE(DeleteColorTransform(t));
  }
}

TEST(Colour, WithoutTheSetupsFileSrgbIsLittleCmsOwn) {
  // Points the sRGB setting at a path that does not exist, so the expected values use the built-in
  // sRGB.
  melv::test::write_platform_ini("[colour]\nsrgb_profile = /nonexistent/sRGB.icc\n");
  const std::string printer = melv::test::rgb_printer_profile();
  HPROFILE profile = open_memory(printer);
  LOGCOLORSPACEW space = srgb_space();
  HTRANSFORM t = CreateColorTransformW(&space, profile, nullptr, BEST_MODE);
  ASSERT_NE(t, nullptr);
  // Red, an uneven mix and mid grey at 32768.
  const std::vector<WORD> colours = {65535, 0, 0, 1000, 30000, 65535, 32768, 32768, 32768};
  EXPECT_EQ(translate(t, colours, COLOR_RGB, 3),
            expected(melv::test::builtin_srgb_profile(), printer, TYPE_RGB_16, colours));
  DeleteColorTransform(t);
  CloseColorProfile(profile);
}

TEST(Colour, ABitmapRowGivesWhatEachPixelGivesAlone) {
  const std::string printers[] = {melv::test::rgb_printer_profile(), melv::test::cmyk_printer_profile()};
  const BYTE pixels[][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {12, 200, 99}, {255, 255, 255}, {1, 2, 3}};
  const DWORD width = 6;
  for (const std::string &printer : printers) {
    HPROFILE profile = open_memory(printer);
    LOGCOLORSPACEW space = srgb_space();
    HTRANSFORM t = CreateColorTransformW(&space, profile, nullptr, BEST_MODE);
    ASSERT_NE(t, nullptr);
    // The CMYK run is told apart by address, since the loop walks the printers array in order.
    const bool cmyk = &printer == &printers[1];
    // The same row in two input layouts; each pixel alone through TranslateColors.
    std::vector<BYTE> rgb_row, bgr_row;
    std::vector<WORD> colours;
    for (const auto &p : pixels) {
      rgb_row.insert(rgb_row.end(), {p[0], p[1], p[2]});
      bgr_row.insert(bgr_row.end(), {p[2], p[1], p[0]});
      // Multiplying by 257 widens 8 bits to 16 exactly: 255 becomes 65535 and 1 becomes 257.
      colours.insert(colours.end(), {WORD(p[0] * 257), WORD(p[1] * 257), WORD(p[2] * 257)});
    }
    const size_t channels = cmyk ? 4 : 3;
    const std::vector<WORD> single = translate(t, colours, cmyk ? COLOR_CMYK : COLOR_RGB, channels);
    struct Layout {
      BMFORMAT output;
      size_t bytes;
      int channel[4];  // where channel k of the colour lands in the pixel
    };
    // In BM_xRGBQUADS the first byte is skipped, so R, G and B land at bytes 1 to 3. The -1
    // entries are never read, because these layouts are used only with 3 channels.
    const std::vector<Layout> layouts =
        cmyk ? std::vector<Layout>{{BM_CMYKQUADS, 4, {0, 1, 2, 3}}, {BM_KYMCQUADS, 4, {3, 2, 1, 0}}}
             : std::vector<Layout>{{BM_RGBTRIPLETS, 3, {0, 1, 2, -1}}, {BM_BGRTRIPLETS, 3, {2, 1, 0, -1}},
                                   {BM_xRGBQUADS, 4, {1, 2, 3, -1}}};
    // Both input rows hold the same pixels in different byte orders, so every layout must give the
    // same output from either.
    for (const auto &[input, row] : {std::pair{BM_RGBTRIPLETS, &rgb_row}, std::pair{BM_BGRTRIPLETS, &bgr_row}}) {
      for (const Layout &layout : layouts) {
        SCOPED_TRACE(testing::Message() << "in " << input << " out " << layout.output);
        // 8 spare bytes of 0xEE follow the row; 6 RGB triplets take 18 bytes.
        std::vector<BYTE> out(width * layout.bytes + 8, 0xEE);
        ASSERT_TRUE(TranslateBitmapBits(t, row->data(), input, width, 1, 0, out.data(), layout.output, 0, nullptr, 0));
        // Each byte must be the 16-bit single-colour result rounded to 8 bits by (w * 255 + 32767)
        // / 65535. Example: 32768 gives 8388607 / 65535, which is 128.
        for (DWORD x = 0; x < width; ++x)
          for (size_t k = 0; k < channels; ++k)
            EXPECT_EQ(out[x * layout.bytes + layout.channel[k]], (single[x * channels + k] * 255u + 32767u) / 65535u)
                << "pixel " << x << " channel " << k;
      }
    }
    DeleteColorTransform(t);
    CloseColorProfile(profile);
  }
}

TEST(Colour, BitmapRowsFollowTheirStridesAndTheCallbackMayStop) {
  HPROFILE profile = open_memory(melv::test::rgb_printer_profile());
  LOGCOLORSPACEW space = srgb_space();
  // NORMAL_MODE is enough here, since only layout and error paths are checked, not colour values.
  HTRANSFORM t = CreateColorTransformW(&space, profile, nullptr, NORMAL_MODE);
  ASSERT_NE(t, nullptr);
  // Two rows of one pixel: 3 bytes each, padded to 4 with stride 0.
  BYTE in[8] = {10, 20, 30, 0x77, 10, 20, 30, 0x77};
  BYTE out[8];
  std::memset(out, 0xEE, sizeof out);
  // With stride 0 a row of one 3-byte pixel is padded to 4 bytes, so the second row starts at
  // offset 4.
  ASSERT_TRUE(TranslateBitmapBits(t, in, BM_RGBTRIPLETS, 1, 2, 0, out, BM_RGBTRIPLETS, 0, nullptr, 0));
  // Identical input rows must give identical output rows.
  EXPECT_EQ(std::memcmp(out, out + 4, 3), 0);
  EXPECT_EQ(out[3], 0xEE) << "the padding is not written";
  // Two 3-byte pixels need 6 bytes, so an explicit stride of 5 is refused.
  EXPECT_FALSE(TranslateBitmapBits(t, in, BM_RGBTRIPLETS, 2, 1, 5, out, BM_RGBTRIPLETS, 0, nullptr, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << "a stride shorter than a row";
  // The transform targets an RGB printer, so CMYK output does not match its colour space.
  EXPECT_FALSE(TranslateBitmapBits(t, in, BM_RGBTRIPLETS, 1, 1, 0, out, BM_CMYKQUADS, 0, nullptr, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_COLORSPACE_MISMATCH));
  // Static, so that a captureless lambda, which converts to a plain function pointer, can record
  // the count. It is reset because a static keeps its value across repeated runs.
  static int rows = 0;
  rows = 0;
  const PBMCALLBACKFN stop_after_one = [](ULONG, ULONG done, LPARAM) -> BOOL {
    rows = static_cast<int>(done);
    return FALSE;
  };
  // The callback returns FALSE after the first of two rows, which cancels the call and leaves 1 as
  // the last count of rows done.
  EXPECT_FALSE(TranslateBitmapBits(t, in, BM_RGBTRIPLETS, 1, 2, 0, out, BM_RGBTRIPLETS, 0, stop_after_one, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANCELLED));
  EXPECT_EQ(rows, 1);
  COLOR c{};
  EXPECT_FALSE(TranslateColors(t, &c, 1, COLOR_RGB, &c, COLOR_CMYK));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_COLORSPACE_MISMATCH));
  DeleteColorTransform(t);
  CloseColorProfile(profile);
}

TEST(Colour, DamagedOrForeignProfilesAreRefused) {
  const std::string good = melv::test::rgb_printer_profile();
  // The corruptions are made on copies of a valid profile. Byte 0 is the high byte of the header's
  // big-endian size, so 0x7F claims far more bytes than exist. Byte 36 starts the acsp signature.
  // The bytes from 132 on fall in the tag table, which follows the 128-byte header and the 4-byte
  // tag count.
  std::string big_size = good;
  big_size[0] = 0x7F;
  std::string no_signature = good;
  no_signature[36] = 'x';
  std::string broken_tags = good;
  for (size_t i = 132; i < std::min<size_t>(broken_tags.size(), 200); ++i) broken_tags[i] = '\xFF';
  // A well-formed Lab profile, saved in the same two steps as the fixtures; it must be refused as
  // well, as one the platform does not take.
  cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(lab, nullptr, &size);
  std::string lab_profile(size, '\0');
  cmsSaveProfileToMem(lab, lab_profile.data(), &size);
  cmsCloseProfile(lab);
  struct Case {
    const char *what;
    std::string bytes;
  };
  const Case cases[] = {
      {"cut in half", good.substr(0, good.size() / 2)},
      {"a size beyond the bytes", big_size},
      {"no acsp", no_signature},
      {"a tag table of rubbish", broken_tags},
      {"ten bytes", std::string(10, 'x')},
      {"a Lab profile", lab_profile},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(open_memory(c.bytes), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PROFILE));
  }
  // A null buffer with a non-zero size is an argument error, not a damaged profile.
  PROFILE none{PROFILE_MEMBUFFER, nullptr, 10};
  EXPECT_EQ(OpenColorProfileW(&none, PROFILE_READ, FILE_SHARE_READ, OPEN_EXISTING), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  PROFILE given{PROFILE_MEMBUFFER, const_cast<char *>(good.data()), static_cast<DWORD>(good.size())};
  // CREATE_ALWAYS on a memory buffer is refused as unsupported, even with good bytes.
  EXPECT_EQ(OpenColorProfileW(&given, PROFILE_READ, FILE_SHARE_READ, CREATE_ALWAYS), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
}

TEST(Colour, LogicalColourSpacesAndHandlesAreChecked) {
  HPROFILE profile = open_memory(melv::test::rgb_printer_profile());
  ASSERT_NE(profile, nullptr);
  LOGCOLORSPACEW bad_signature = srgb_space();
  bad_signature.lcsSignature = 0;
  LOGCOLORSPACEW unknown = srgb_space();
  unknown.lcsCSType = 0x1234;
  LOGCOLORSPACEW no_gamma = srgb_space();
  no_gamma.lcsCSType = LCS_CALIBRATED_RGB;
  // Three spaces, each refused with ERROR_INVALID_COLORSPACE: a zero signature, an unknown type,
  // and calibrated RGB whose gammas stayed at zero from srgb_space.
  for (LOGCOLORSPACEW *space : {&bad_signature, &unknown, &no_gamma}) {
    EXPECT_EQ(CreateColorTransformW(space, profile, nullptr, BEST_MODE), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_COLORSPACE));
  }
  LOGCOLORSPACEW space = srgb_space();
  // Passing a profile as the third argument as well is refused as unsupported.
  EXPECT_EQ(CreateColorTransformW(&space, profile, profile, BEST_MODE), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));

  // A calibrated space with sRGB's primaries and gamma 2.2 lands near sRGB.
  LOGCOLORSPACEW calibrated = srgb_space();
  calibrated.lcsCSType = LCS_CALIBRATED_RGB;
  const double xyz[3][3] = {{0.4361, 0.2225, 0.0139}, {0.3851, 0.7169, 0.0971}, {0.1431, 0.0606, 0.7141}};
  CIEXYZ *ends[3] = {&calibrated.lcsEndpoints.ciexyzRed, &calibrated.lcsEndpoints.ciexyzGreen,
                     &calibrated.lcsEndpoints.ciexyzBlue};
  // Endpoints are 2.30 fixed point, the value times 2^30; for example 0.4361 becomes about 468
  // million.
  for (int i = 0; i < 3; ++i)
    *ends[i] = {static_cast<LONG>(xyz[i][0] * (1 << 30)), static_cast<LONG>(xyz[i][1] * (1 << 30)),
                static_cast<LONG>(xyz[i][2] * (1 << 30))};
  calibrated.lcsGammaRed = calibrated.lcsGammaGreen = calibrated.lcsGammaBlue = 563;  // 2.2 in 8.8
  HTRANSFORM by_calibrated = CreateColorTransformW(&calibrated, profile, nullptr, BEST_MODE);
  HTRANSFORM by_srgb = CreateColorTransformW(&space, profile, nullptr, BEST_MODE);
  ASSERT_NE(by_calibrated, nullptr) << GetLastError();
  const std::vector<WORD> red = {65535, 0, 0};
  const std::vector<WORD> a = translate(by_calibrated, red, COLOR_RGB, 3), b = translate(by_srgb, red, COLOR_RGB, 3);
  // A tolerance of 2000 out of 65535 allows for gamma 2.2 against sRGB's own curve and for
  // rounding in the endpoints.
  for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(a[k], b[k], 2000) << k;

  // Handles of the other kind are refused.
  EXPECT_FALSE(CloseColorProfile(by_srgb));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(DeleteColorTransform(profile));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(CreateColorTransformW(&space, by_srgb, nullptr, BEST_MODE), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_TRUE(DeleteColorTransform(by_calibrated));
  EXPECT_TRUE(DeleteColorTransform(by_srgb));
  EXPECT_TRUE(CloseColorProfile(profile));
  // The second close of the same profile must fail.
  EXPECT_FALSE(CloseColorProfile(profile));
}

TEST(Colour, ProfilesOpenFromTheColourFolderAndMscmsLoadsByName) {
  const std::string printer = melv::test::cmyk_printer_profile();
  // The CMYK profile is written into the colour folder of the emulated C: drive, where a bare file
  // name is looked up.
  melv::test::write_file("drives/c/Windows/system32/spool/drivers/color/Kestro.icc", printer);
  PROFILE by_name{PROFILE_FILENAME, const_cast<char16_t *>(u"Kestro.icc"), 0};
  HPROFILE profile = OpenColorProfileW(&by_name, PROFILE_READ, FILE_SHARE_READ, OPEN_EXISTING);
  ASSERT_NE(profile, nullptr) << GetLastError();
  CloseColorProfile(profile);
  PROFILE missing{PROFILE_FILENAME, const_cast<char16_t *>(u"C:\\nowhere\\none.icc"), 0};
  EXPECT_EQ(OpenColorProfileW(&missing, PROFILE_READ, FILE_SHARE_READ, OPEN_EXISTING), nullptr);
  // A full path whose folder does not exist gives ERROR_PATH_NOT_FOUND.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

  HMODULE mscms = LoadLibraryW(u"mscms.dll");
  ASSERT_NE(mscms, nullptr);
  // The export found by name must be the very function the test links against.
  EXPECT_EQ(reinterpret_cast<void *>(GetProcAddress(mscms, "TranslateColors")), reinterpret_cast<void *>(&TranslateColors));
  EXPECT_NE(GetProcAddress(mscms, "CreateColorTransformW"), nullptr);
  EXPECT_TRUE(FreeLibrary(mscms));
}

}  // namespace
