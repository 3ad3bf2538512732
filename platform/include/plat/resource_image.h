/* The compiled form of a module's resources (plat/resource.h): what melvres
 * writes and the layer reads. All numbers are little-endian; every offset
 * counts from the start of the image.
 *
 * The image is the descriptor of one ELF note (name "MELVRSRC", type
 * PLAT_RESOURCE_NOTE_TYPE) in an allocated note section aligned to 8, so the
 * image itself starts 8-aligned (the 12-byte note header and the 9-byte name
 * padded to 12 put it 24 bytes in, whether the note segment is read with
 * 4- or 8-byte alignment).
 *
 *   PlatResourceImageHeader
 *   PlatResourceEntry[entry_count], sorted by type, name, language
 *   names: NUL-terminated UTF-16 texts (a type or name given as text)
 *   data: each resource's bytes, each starting 8-aligned
 *
 * Data formats by type: a string block (RT_STRING, name = block id) is 16
 * entries of {u16 length, length UTF-16 units}; a bitmap (RT_BITMAP) is a
 * packed device-independent bitmap, the 40-byte BITMAPINFOHEADER at offset
 * 0, then the colour table, then the bits (RLE8 bits exactly as the source
 * file held them); a version record (RT_VERSION, name 1) is the platform's
 * VS_VERSIONINFO tree (plat/version_info.h). */
#ifndef PLAT_RESOURCE_IMAGE_H
#define PLAT_RESOURCE_IMAGE_H

#include "plat/types.h"

#define PLAT_RESOURCE_NOTE_NAME "MELVRSRC"
#define PLAT_RESOURCE_NOTE_TYPE 0x4d52u /* "RM" */
#define PLAT_RESOURCE_MAGIC 0x4353524du /* "MRSC" */
#define PLAT_RESOURCE_VERSION 1u
/* A type or name whose bit 31 is set is the offset of a text in the image
 * (bits 0-30); otherwise it is an integer id below 0x10000. */
#define PLAT_RESOURCE_TEXT_BIT 0x80000000u
/* The image's size limit, checked by writer and reader alike. */
#define PLAT_RESOURCE_MAX_IMAGE 0x40000000u

typedef struct PlatResourceImageHeader {
  DWORD magic;       /* PLAT_RESOURCE_MAGIC */
  DWORD version;     /* PLAT_RESOURCE_VERSION */
  DWORD entry_count; /* entries right after this header */
  DWORD image_size;  /* the whole image, a multiple of 8 */
} PlatResourceImageHeader;

typedef struct PlatResourceEntry {
  DWORD type;
  DWORD name;
  DWORD language; /* a LANGID */
  DWORD data_offset;
  DWORD data_size;
  DWORD reserved; /* 0 */
} PlatResourceEntry;

PLAT_STATIC_ASSERT(sizeof(PlatResourceImageHeader) == 16 && sizeof(PlatResourceEntry) == 24, "resource image records");

#endif
