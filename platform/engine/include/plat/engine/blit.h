/* Bit-block transfers of the engine: copies with colour translation, raster
 * operations over pattern, source and destination with an optional mask, and
 * stretched copies with nearest-pixel mapping or halftoning.
 *
 * The target is an engine bitmap. A source may be a device surface: its
 * pixels are then asked of the driver through its DrvCopyBits. Every call
 * draws only inside the target, the clip and the pixels the source (and the
 * mask) hold; a source that overlaps the target on the same surface is read
 * before it is overwritten. Calls fail with FALSE and ERROR_INVALID_PARAMETER
 * for missing or unusable arguments and ERROR_NOT_ENOUGH_MEMORY when scratch
 * memory cannot be had. */
#ifndef PLAT_ENGINE_BLIT_H
#define PLAT_ENGINE_BLIT_H

#include "plat/engine/brush.h"
#include "plat/engine/clip.h"
#include "plat/engine/palette.h"
#include "plat/engine/surface.h"

/* Stretching modes. BLACKONWHITE and WHITEONBLACK stretch as COLORONCOLOR. */
#define BLACKONWHITE 1u
#define WHITEONBLACK 2u
#define COLORONCOLOR 3u
#define HALFTONE 4u
#define MAXSTRETCHBLTMODE 4u

typedef struct tagCOLORADJUSTMENT {
  WORD caSize;
  WORD caFlags;
  WORD caIlluminantIndex;
  WORD caRedGamma;
  WORD caGreenGamma;
  WORD caBlueGamma;
  WORD caReferenceBlack;
  WORD caReferenceWhite;
  SHORT caContrast;
  SHORT caBrightness;
  SHORT caColorfulness;
  SHORT caRedGreenTint;
} COLORADJUSTMENT, *PCOLORADJUSTMENT;

/* The driver's DrvCopyBits, which the engine calls to read a device
 * surface. */
typedef BOOL(APIENTRY *PFN_DrvCopyBits)(SURFOBJ *psoDest, SURFOBJ *psoSrc, CLIPOBJ *pco, XLATEOBJ *pxlo,
                                        RECTL *prclDest, POINTL *pptlSrc);

/* The driver's DrvBitBlt, through which the engine draws its paths on a
 * device surface that hooks HOOK_BITBLT. */
typedef BOOL(APIENTRY *PFN_DrvBitBlt)(SURFOBJ *psoTrg, SURFOBJ *psoSrc, SURFOBJ *psoMask, CLIPOBJ *pco,
                                      XLATEOBJ *pxlo, RECTL *prclTrg, POINTL *pptlSrc, POINTL *pptlMask,
                                      BRUSHOBJ *pbo, POINTL *pptlBrush, ROP4 rop4);

PLAT_EXTERN_C_BEGIN

/* Copies the source at pptlSrc into prclDest of the destination, each value
 * through pxlo. Without a translation (or a trivial one) values pass as
 * numbers, cut to the destination's bits, except between the direct-colour
 * formats (16, 24, 32 bits), whose colours are converted. A device source is
 * read through its driver's DrvCopyBits; a device destination is handed to
 * its driver's DrvCopyBits when it hooks HOOK_COPYBITS and refused
 * otherwise. */
PLATAPI BOOL APIENTRY EngCopyBits(SURFOBJ *psoDest, SURFOBJ *psoSrc, CLIPOBJ *pco, XLATEOBJ *pxlo, RECTL *prclDest,
                                  POINTL *pptlSrc);
/* Combines pattern (pbo tiled from pptlBrush), source (translated as by
 * EngCopyBits) and target by the ROP4: its low byte where the mask is 1, its
 * second byte where it is 0. A ROP4 whose two bytes differ needs psoMask
 * (1 bit per pixel, read from pptlMask); the source, pattern and mask are
 * needed only by ROP3 codes that use them. */
PLATAPI BOOL APIENTRY EngBitBlt(SURFOBJ *psoTrg, SURFOBJ *psoSrc, SURFOBJ *psoMask, CLIPOBJ *pco, XLATEOBJ *pxlo,
                                RECTL *prclTrg, POINTL *pptlSrc, POINTL *pptlMask, BRUSHOBJ *pbo, POINTL *pptlBrush,
                                ROP4 rop4);
/* Stretches prclSrc of the source onto prclDest (a rectangle given right to
 * left or bottom to top mirrors). COLORONCOLOR maps each target pixel to the
 * source pixel under its centre, so whole-number enlargements duplicate
 * pixels exactly. HALFTONE averages the source area under each target pixel;
 * to a 1-bit target it then dithers with an ordered matrix whose cell follows
 * the target device's ulHTPatternSize (HT_PATSIZE_2x2 to HT_PATSIZE_16x16_M;
 * 8 x 8 for a bitmap of no device), aligned on pptlHTOrg; to an indexed
 * target it takes the nearest colour. The colour adjustment is not applied.
 * A source rectangle reaching beyond the source repeats its edge pixels. A
 * mask is stretched with the source (read from pptlMask for the source
 * rectangle's corner) and applies ROP4 0xCCAA: the target keeps its pixels
 * where the mask is 1 and takes the source where it is 0, as a driver's
 * masked stretch sends it to its printer. */
PLATAPI BOOL APIENTRY EngStretchBlt(SURFOBJ *psoDest, SURFOBJ *psoSrc, SURFOBJ *psoMask, CLIPOBJ *pco,
                                    XLATEOBJ *pxlo, COLORADJUSTMENT *pca, POINTL *pptlHTOrg, RECTL *prclDest,
                                    RECTL *prclSrc, POINTL *pptlMask, ULONG iMode);
/* EngStretchBlt, then the stretched source and mask meet pattern and target
 * under the ROP4 as in EngBitBlt; the pattern is tiled from pptlHTOrg. */
PLATAPI BOOL APIENTRY EngStretchBltROP(SURFOBJ *psoDest, SURFOBJ *psoSrc, SURFOBJ *psoMask, CLIPOBJ *pco,
                                       XLATEOBJ *pxlo, COLORADJUSTMENT *pca, POINTL *pptlHTOrg, RECTL *prclDest,
                                       RECTL *prclSrc, POINTL *pptlMask, ULONG iMode, BRUSHOBJ *pbo, ROP4 rop4);

PLAT_EXTERN_C_END

#endif
