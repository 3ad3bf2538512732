/* Colour management: the calls of "mscms.dll", built into the layer (a
 * system module, plat/module.h, whose exports are also the layer's own) and
 * backed by LittleCMS.
 *
 * Profiles
 *   OpenColorProfileW opens an ICC profile from memory (PROFILE_MEMBUFFER:
 *   pProfileData and cbDataSize; the bytes are copied, so the caller may free
 *   them) or from a file (PROFILE_FILENAME: pProfileData a platform path, or
 *   a bare file name in the colour folder "<system folder>\spool\drivers\
 *   color"), with PROFILE_READ or PROFILE_READWRITE (nothing writes to it)
 *   and OPEN_EXISTING; any share mode. Profiles are outside input: one that
 *   is not a whole ICC profile (its header's size beyond the bytes given,
 *   no "acsp" signature, a tag table LittleCMS refuses), of a colour space
 *   other than gray, RGB or CMYK, or larger than 32 MiB is refused with
 *   ERROR_INVALID_PROFILE. Other errors: ERROR_INVALID_PARAMETER (no
 *   record, a NULL or empty buffer, another type or access),
 *   ERROR_NOT_SUPPORTED (another creation mode), the file calls' errors.
 *   CloseColorProfile closes it (ERROR_INVALID_HANDLE for anything else).
 *
 * Transforms
 *   CreateColorTransformW makes a transform from a logical colour space to
 *   a destination profile; a target (proofing) profile is not supported
 *   (ERROR_NOT_SUPPORTED). The logical colour space: lcsSignature
 *   LCS_SIGNATURE, lcsSize at least its size, then by lcsFilename (a profile
 *   file as above) when not empty, else by lcsCSType: LCS_sRGB and
 *   LCS_WINDOWS_COLOR_SPACE are the standard sRGB profile, LCS_CALIBRATED_RGB
 *   is built from lcsEndpoints (2.30 fixed point XYZ of the primaries; white
 *   is their sum) and the 8.8 fixed point gammas; anything else
 *   ERROR_INVALID_COLORSPACE. lcsIntent picks the rendering intent:
 *   LCS_GM_BUSINESS saturation, LCS_GM_GRAPHICS relative colorimetric,
 *   LCS_GM_IMAGES perceptual, LCS_GM_ABS_COLORIMETRIC absolute colorimetric
 *   (USE_RELATIVE_COLORIMETRIC in dwFlags makes it relative colorimetric).
 *   The low word of dwFlags is the quality: BEST_MODE asks LittleCMS for
 *   cmsFLAGS_HIGHRESPRECALC, PROOF_MODE for cmsFLAGS_LOWRESPRECALC,
 *   NORMAL_MODE (or 0) for neither; every transform also has
 *   cmsFLAGS_NOCACHE, so one transform may be used by several threads.
 *   A transform keeps what it needs: the profile may be closed at once.
 *   LittleCMS's refusal of the pair gives ERROR_INVALID_PROFILE.
 *   DeleteColorTransform deletes it.
 *
 *   The standard sRGB profile is the file that platform.ini names in
 *   [colour] srgb_profile (a host path; by default /usr/share/color/icc/
 *   sRGB.icc, which the set-up installs), else, when that cannot be read or
 *   is no RGB profile, LittleCMS's own sRGB profile.
 *
 * Translating
 *   TranslateColors works on COLOR records of 16-bit channels: the input
 *   type is COLOR_RGB (the source is an RGB colour space), the output type
 *   that of the destination profile (COLOR_GRAY, COLOR_RGB or COLOR_CMYK);
 *   another pair gives ERROR_COLORSPACE_MISMATCH. Each record is transformed
 *   as LittleCMS transforms TYPE_RGB_16 into TYPE_GRAY_16, TYPE_RGB_16 or
 *   TYPE_CMYK_16.
 *   TranslateBitmapBits works on rows of 8-bit channels. In memory order:
 *   BM_RGBTRIPLETS red, green, blue; BM_BGRTRIPLETS blue, green, red;
 *   BM_xRGBQUADS an unused byte, red, green, blue; BM_xBGRQUADS an unused
 *   byte, blue, green, red; BM_CMYKQUADS cyan, magenta, yellow, black;
 *   BM_KYMCQUADS black, yellow, magenta, cyan; BM_GRAY one byte. A stride
 *   of 0 means rows padded to 4 bytes. Each channel v becomes v * 257 and
 *   goes through the 16-bit transform above; the result r is stored as
 *   (r * 255 + 32767) / 65535, so a pixel gives what TranslateColors gives
 *   for the same colour. An unused output byte is written as 0. The
 *   callback, when given, is called after each row with (rows done, rows,
 *   ulCallbackData); FALSE stops the call with ERROR_CANCELLED.
 *   Errors: ERROR_INVALID_HANDLE, ERROR_INVALID_PARAMETER (NULL buffers, a
 *   stride shorter than a row, an unknown format), ERROR_COLORSPACE_MISMATCH.
 */
#ifndef PLAT_ICM_H
#define PLAT_ICM_H

#include "plat/types.h"

typedef HANDLE HPROFILE;
typedef HANDLE HTRANSFORM;

#define PROFILE_FILENAME 1u
#define PROFILE_MEMBUFFER 2u
#define PROFILE_READ 1u
#define PROFILE_READWRITE 2u

typedef struct tagPROFILE {
  DWORD dwType;
  PVOID pProfileData;
  DWORD cbDataSize;
} PROFILE, *PPROFILE, *LPPROFILE;

/* ---- Logical colour spaces ---------------------------------------------- */

typedef LONG FXPT2DOT30;
typedef LONG LCSCSTYPE;
typedef LONG LCSGAMUTMATCH;

typedef struct tagCIEXYZ {
  FXPT2DOT30 ciexyzX;
  FXPT2DOT30 ciexyzY;
  FXPT2DOT30 ciexyzZ;
} CIEXYZ;

typedef struct tagICEXYZTRIPLE {
  CIEXYZ ciexyzRed;
  CIEXYZ ciexyzGreen;
  CIEXYZ ciexyzBlue;
} CIEXYZTRIPLE;

typedef struct tagLOGCOLORSPACEW {
  DWORD lcsSignature;
  DWORD lcsVersion;
  DWORD lcsSize;
  LCSCSTYPE lcsCSType;
  LCSGAMUTMATCH lcsIntent;
  CIEXYZTRIPLE lcsEndpoints;
  DWORD lcsGammaRed;
  DWORD lcsGammaGreen;
  DWORD lcsGammaBlue;
  WCHAR lcsFilename[MAX_PATH];
} LOGCOLORSPACEW, *LPLOGCOLORSPACEW;

#define LCS_SIGNATURE 0x50534F43 /* 'PSOC' */
#define LCS_CALIBRATED_RGB 0x00000000L
#define LCS_sRGB 0x73524742L                /* 'sRGB' */
#define LCS_WINDOWS_COLOR_SPACE 0x57696E20L /* 'Win ' */
#define LCS_GM_BUSINESS 0x00000001L
#define LCS_GM_GRAPHICS 0x00000002L
#define LCS_GM_IMAGES 0x00000004L
#define LCS_GM_ABS_COLORIMETRIC 0x00000008L

/* CreateColorTransformW dwFlags. */
#define PROOF_MODE 0x00000001u
#define NORMAL_MODE 0x00000002u
#define BEST_MODE 0x00000003u
#define ENABLE_GAMUT_CHECKING 0x00010000u
#define USE_RELATIVE_COLORIMETRIC 0x00020000u
#define FAST_TRANSLATE 0x00040000u

/* ---- Colours and bitmaps -------------------------------------------------- */

typedef struct tagGRAYCOLOR {
  WORD gray;
} GRAYCOLOR;
typedef struct tagRGBCOLOR {
  WORD red;
  WORD green;
  WORD blue;
} RGBCOLOR;
typedef struct tagCMYKCOLOR {
  WORD cyan;
  WORD magenta;
  WORD yellow;
  WORD black;
} CMYKCOLOR;

/* 16 bytes, as the platform's union with its pointer-sized member is. */
typedef union tagCOLOR {
  GRAYCOLOR gray;
  RGBCOLOR rgb;
  CMYKCOLOR cmyk;
  BYTE hifi[8];
  struct {
    DWORD reserved1;
    PVOID reserved2;
  } reserved;
} COLOR, *PCOLOR, *LPCOLOR;

typedef enum {
  COLOR_GRAY = 1,
  COLOR_RGB,
  COLOR_XYZ,
  COLOR_Yxy,
  COLOR_Lab,
  COLOR_3_CHANNEL,
  COLOR_CMYK,
  COLOR_5_CHANNEL,
  COLOR_6_CHANNEL,
  COLOR_7_CHANNEL,
  COLOR_8_CHANNEL,
  COLOR_NAMED
} COLORTYPE;

typedef enum {
  BM_x555RGB = 0x0000,
  BM_RGBTRIPLETS = 0x0002,
  BM_BGRTRIPLETS = 0x0004,
  BM_xRGBQUADS = 0x0008,
  BM_xBGRQUADS = 0x0010,
  BM_CMYKQUADS = 0x0020,
  BM_GRAY = 0x0209,
  BM_xG3CHQUADS = 0x0304,
  BM_KYMCQUADS = 0x0305
} BMFORMAT;

typedef BOOL(WINAPI *PBMCALLBACKFN)(ULONG ulMax, ULONG ulCurrent, LPARAM ulCallbackData);

PLAT_STATIC_ASSERT(sizeof(LOGCOLORSPACEW) == 588, "LOGCOLORSPACEW is 588 bytes");
PLAT_STATIC_ASSERT(sizeof(COLOR) == 16, "COLOR is 16 bytes");

#define ERROR_INVALID_PROFILE 2011L
#define ERROR_INVALID_COLORSPACE 2017L
#define ERROR_INVALID_TRANSFORM 2020L
#define ERROR_COLORSPACE_MISMATCH 2021L
#define ERROR_CANCELLED 1223L

PLAT_EXTERN_C_BEGIN

PLATAPI HPROFILE WINAPI OpenColorProfileW(PPROFILE pProfile, DWORD dwDesiredAccess, DWORD dwShareMode,
                                          DWORD dwCreationMode);
PLATAPI BOOL WINAPI CloseColorProfile(HPROFILE hProfile);
PLATAPI HTRANSFORM WINAPI CreateColorTransformW(LPLOGCOLORSPACEW pLogColorSpace, HPROFILE hDestProfile,
                                                HPROFILE hTargetProfile, DWORD dwFlags);
PLATAPI BOOL WINAPI DeleteColorTransform(HTRANSFORM hxform);
PLATAPI BOOL WINAPI TranslateColors(HTRANSFORM hColorTransform, PCOLOR paInputColors, DWORD nColors,
                                    COLORTYPE ctInput, PCOLOR paOutputColors, COLORTYPE ctOutput);
PLATAPI BOOL WINAPI TranslateBitmapBits(HTRANSFORM hColorTransform, PVOID pSrcBits, BMFORMAT bmInput, DWORD dwWidth,
                                        DWORD dwHeight, DWORD dwInputStride, PVOID pDestBits, BMFORMAT bmOutput,
                                        DWORD dwOutputStride, PBMCALLBACKFN pfnCallBack, LPARAM ulCallbackData);

PLAT_EXTERN_C_END

#endif
