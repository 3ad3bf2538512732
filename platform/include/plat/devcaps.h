/* The device-capability queries applications send through the spooler
 * (DeviceCapabilitiesW) to a printer driver's user-interface library, their
 * answer codes and the type of the library's export that answers them. */
#ifndef PLAT_DEVCAPS_H
#define PLAT_DEVCAPS_H

#include "plat/devmode.h"
#include "plat/types.h"

#define DC_FIELDS 1
#define DC_PAPERS 2
#define DC_PAPERSIZE 3
#define DC_MINEXTENT 4
#define DC_MAXEXTENT 5
#define DC_BINS 6
#define DC_DUPLEX 7
#define DC_SIZE 8
#define DC_EXTRA 9
#define DC_VERSION 10
#define DC_DRIVER 11
#define DC_BINNAMES 12
#define DC_ENUMRESOLUTIONS 13
#define DC_FILEDEPENDENCIES 14
#define DC_TRUETYPE 15
#define DC_PAPERNAMES 16
#define DC_ORIENTATION 17
#define DC_COPIES 18
#define DC_BINADJUST 19
#define DC_EMF_COMPLIANT 20
#define DC_DATATYPE_PRODUCED 21
#define DC_COLLATE 22
#define DC_MANUFACTURER 23
#define DC_MODEL 24
#define DC_PERSONALITY 25
#define DC_PRINTRATE 26
#define DC_PRINTRATEUNIT 27
#define DC_PRINTERMEM 28
#define DC_MEDIAREADY 29
#define DC_STAPLE 30
#define DC_PRINTRATEPPM 31
#define DC_COLORDEVICE 32
#define DC_NUP 33

/* DC_TRUETYPE's bits. */
#define DCTT_BITMAP 0x00000001u
#define DCTT_DOWNLOAD 0x00000002u
#define DCTT_SUBDEV 0x00000004u

/* DC_PRINTRATEUNIT's units. */
#define PRINTRATEUNIT_PPM 1
#define PRINTRATEUNIT_CPS 2
#define PRINTRATEUNIT_LPM 3
#define PRINTRATEUNIT_IPM 4

/* Slot widths of the name lists, in UTF-16 characters. */
#define CCHBINNAME 24
#define CCHPAPERNAME 64
#define CCHPERSONALITY 32

typedef DWORD(WINAPI *PFN_DrvDeviceCapabilities)(HANDLE hPrinter, LPWSTR pDeviceName, WORD iDevCap, PVOID pOutput,
                                                 PDEVMODEW pDevMode);

#endif
