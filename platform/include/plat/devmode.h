/* The platform's wide device mode in its 220-byte form, printer members
 * only. Every member sits at its standard position; the driver's private part
 * follows it in memory (dmDriverExtra bytes). */
#ifndef PLAT_DEVMODE_H
#define PLAT_DEVMODE_H

#include "plat/types.h"

/* dmDeviceName holds 32 UTF-16 characters, 64 bytes, which is why dmSpecVersion sits at 64. */
#define CCHDEVICENAME 32
#define CCHFORMNAME 32

#define DM_SPECVERSION 0x0401

/* Bits of dmFields, one for each member, each telling that the member holds a value. */
#define DM_ORIENTATION 0x00000001u
#define DM_PAPERSIZE 0x00000002u
#define DM_PAPERLENGTH 0x00000004u
#define DM_PAPERWIDTH 0x00000008u
#define DM_SCALE 0x00000010u
#define DM_POSITION 0x00000020u
#define DM_NUP 0x00000040u
#define DM_DISPLAYORIENTATION 0x00000080u
#define DM_COPIES 0x00000100u
#define DM_DEFAULTSOURCE 0x00000200u
#define DM_PRINTQUALITY 0x00000400u
#define DM_COLOR 0x00000800u
#define DM_DUPLEX 0x00001000u
#define DM_YRESOLUTION 0x00002000u
#define DM_TTOPTION 0x00004000u
#define DM_COLLATE 0x00008000u
#define DM_FORMNAME 0x00010000u
#define DM_LOGPIXELS 0x00020000u
#define DM_BITSPERPEL 0x00040000u
#define DM_PELSWIDTH 0x00080000u
#define DM_PELSHEIGHT 0x00100000u
#define DM_DISPLAYFLAGS 0x00200000u
#define DM_DISPLAYFREQUENCY 0x00400000u
#define DM_ICMMETHOD 0x00800000u
#define DM_ICMINTENT 0x01000000u
#define DM_MEDIATYPE 0x02000000u
#define DM_DITHERTYPE 0x04000000u
#define DM_PANNINGWIDTH 0x08000000u
#define DM_PANNINGHEIGHT 0x10000000u

#define DMORIENT_PORTRAIT 1
#define DMORIENT_LANDSCAPE 2

/* Values of dmPaperSize; DMPAPER_USER asks for a custom size, which dmPaperLength and dmPaperWidth
   then give. */
#define DMPAPER_LETTER 1
#define DMPAPER_LEGAL 5
#define DMPAPER_EXECUTIVE 7
#define DMPAPER_A3 8
#define DMPAPER_A4 9
#define DMPAPER_A5 11
#define DMPAPER_B4 12
#define DMPAPER_B5 13
#define DMPAPER_USER 256

/* Values of dmDefaultSource; DMBIN_UPPER and DMBIN_ONLYONE share the value 1, so a source of 1
   cannot tell them apart. */
#define DMBIN_UPPER 1
#define DMBIN_ONLYONE 1
#define DMBIN_LOWER 2
#define DMBIN_MIDDLE 3
#define DMBIN_MANUAL 4
#define DMBIN_ENVELOPE 5
#define DMBIN_ENVMANUAL 6
#define DMBIN_AUTO 7
#define DMBIN_TRACTOR 8
#define DMBIN_SMALLFMT 9
#define DMBIN_LARGEFMT 10
#define DMBIN_LARGECAPACITY 11
#define DMBIN_CASSETTE 14
#define DMBIN_FORMSOURCE 15
#define DMBIN_USER 256

/* Negative values of dmPrintQuality name a quality level rather than a resolution. */
#define DMRES_DRAFT (-1)
#define DMRES_LOW (-2)
#define DMRES_MEDIUM (-3)
#define DMRES_HIGH (-4)

#define DMCOLOR_MONOCHROME 1
#define DMCOLOR_COLOR 2

#define DMDUP_SIMPLEX 1
#define DMDUP_VERTICAL 2
#define DMDUP_HORIZONTAL 3

#define DMTT_BITMAP 1
#define DMTT_DOWNLOAD 2
#define DMTT_SUBDEV 3
#define DMTT_DOWNLOAD_OUTLINE 4

#define DMCOLLATE_FALSE 0
#define DMCOLLATE_TRUE 1

/* The whole record, with the private part, is dmSize plus dmDriverExtra bytes long. */
typedef struct _devicemodeW {
  WCHAR dmDeviceName[CCHDEVICENAME];
  WORD dmSpecVersion;
  WORD dmDriverVersion;
  WORD dmSize;
  WORD dmDriverExtra;
  DWORD dmFields;
  SHORT dmOrientation;
  SHORT dmPaperSize;
  SHORT dmPaperLength;
  SHORT dmPaperWidth;
  SHORT dmScale;
  SHORT dmCopies;
  SHORT dmDefaultSource;
  SHORT dmPrintQuality;
  SHORT dmColor;
  SHORT dmDuplex;
  SHORT dmYResolution;
  SHORT dmTTOption;
  SHORT dmCollate;
  /* dmFormName starts right after dmCollate (100 + 2 = 102) and takes 32 characters, 64 bytes,
     ending at 166. */
  WCHAR dmFormName[CCHFORMNAME];
  /* dmLogPixels is a WORD at 166, so dmBitsPerPel lands at 168, already 4-byte aligned, with no
     padding between. */
  WORD dmLogPixels;
  DWORD dmBitsPerPel;
  DWORD dmPelsWidth;
  DWORD dmPelsHeight;
  DWORD dmDisplayFlags;
  DWORD dmDisplayFrequency;
  DWORD dmICMMethod;
  DWORD dmICMIntent;
  DWORD dmMediaType;
  DWORD dmDitherType;
  DWORD dmICCManufacturer;
  DWORD dmICCModel;
  DWORD dmPanningWidth;
  DWORD dmPanningHeight;
} DEVMODEW, *PDEVMODEW, *LPDEVMODEW;

/* Each use compares a member's offset with its fixed position, so any change of a member's type or
   order fails the build. */
#define PLAT_DM_AT(member, pos) PLAT_STATIC_ASSERT(offsetof(DEVMODEW, member) == (pos), #member " position")
/* The last member, dmPanningHeight at 216, ends the record at 216 + 4 = 220. */
PLAT_STATIC_ASSERT(sizeof(DEVMODEW) == 220, "the public device mode is 220 bytes");
PLAT_DM_AT(dmSpecVersion, 64);
PLAT_DM_AT(dmDriverVersion, 66);
PLAT_DM_AT(dmSize, 68);
PLAT_DM_AT(dmDriverExtra, 70);
PLAT_DM_AT(dmFields, 72);
PLAT_DM_AT(dmOrientation, 76);
PLAT_DM_AT(dmPaperSize, 78);
PLAT_DM_AT(dmPaperLength, 80);
PLAT_DM_AT(dmPaperWidth, 82);
PLAT_DM_AT(dmScale, 84);
PLAT_DM_AT(dmCopies, 86);
PLAT_DM_AT(dmDefaultSource, 88);
PLAT_DM_AT(dmPrintQuality, 90);
PLAT_DM_AT(dmColor, 92);
PLAT_DM_AT(dmDuplex, 94);
PLAT_DM_AT(dmYResolution, 96);
PLAT_DM_AT(dmTTOption, 98);
PLAT_DM_AT(dmCollate, 100);
PLAT_DM_AT(dmFormName, 102);
PLAT_DM_AT(dmLogPixels, 166);
PLAT_DM_AT(dmBitsPerPel, 168);
PLAT_DM_AT(dmPelsWidth, 172);
PLAT_DM_AT(dmPelsHeight, 176);
PLAT_DM_AT(dmDisplayFlags, 180);
PLAT_DM_AT(dmDisplayFrequency, 184);
PLAT_DM_AT(dmICMMethod, 188);
PLAT_DM_AT(dmICMIntent, 192);
PLAT_DM_AT(dmMediaType, 196);
PLAT_DM_AT(dmDitherType, 200);
PLAT_DM_AT(dmICCManufacturer, 204);
PLAT_DM_AT(dmICCModel, 208);
PLAT_DM_AT(dmPanningWidth, 212);
PLAT_DM_AT(dmPanningHeight, 216);
#undef PLAT_DM_AT

#endif
