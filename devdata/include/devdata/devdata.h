/* devdata: the device-data library a status monitor loads by path.
 *
 * Every export reports through the thread's last error of the platform
 * layer (its exported GetLastError): 0 on success, else one of the codes
 * below or ERROR_INVALID_PARAMETER (87), ERROR_NOT_ENOUGH_MEMORY (8),
 * ERROR_INSUFFICIENT_BUFFER (122, with the needed size written back) or
 * ERROR_INVALID_DATA (13, malformed PJL reply text). A BOOL result is an
 * int32_t, 1 for success and 0 for failure; a pointer result is null on
 * failure.
 *
 * Ownership: the texts and list nodes inside a PrnInfoEx belong to the
 * record's owner and are freed one by one with the layer's GlobalFree, as
 * are the nodes of a query tree; PatLoadDIBitmap answers read-only resource
 * memory that nobody frees; PatLoadBitmap answers a bitmap handle the caller
 * deletes; picture sets are freed only through PatDisposeBitmapInfo.
 *
 * The library is 8-bit throughout: every name and text crossing it is
 * narrow, in the code page of the machine. Plain C11 and C++. */
#ifndef DEVDATA_DEVDATA_H
#define DEVDATA_DEVDATA_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define DEVDATA_EXTERN_C_BEGIN extern "C" {
#define DEVDATA_EXTERN_C_END }
#define DEVDATA_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define DEVDATA_EXTERN_C_BEGIN
#define DEVDATA_EXTERN_C_END
#define DEVDATA_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

#define DEVDATA_API __attribute__((visibility("default")))

/* The library's own errors. */
#define PAT_ERROR_LOCALE 0x20000001u     /* locale name not in the locale table */
#define PAT_ERROR_NO_REPLY 0x20000002u   /* a reply missing from a reply tree */
#define PAT_ERROR_NO_PALETTE 0x20000003u /* the build has no palette */
#define PAT_ERROR_MISSING 0x2000ffffu    /* a table row, resource or layer name */

/* The device type: the low 16 bits are the device class, bit 31 asks for
 * the alternate status view. Class 1 is reported through status records
 * (kind 'd'), class 0x8000 through configuration and media records (kinds
 * 'h' and 'i'). */
#define PAT_CLASS_STATUS 0x0001u
#define PAT_CLASS_CONFIG 0x8000u
#define PAT_ALTERNATE_VIEW 0x80000000u

/* The version bytes the exports expect. */
#define PAT_QUERY_VERSION 2u   /* query builders and PatSetCentroDataTo */
#define PAT_STATUS_VERSION 3u  /* status texts and pictures */

/* ---- Lists ------------------------------------------------------------ */

/* Every node of a PrnInfoEx list starts with this head: the next node, the
 * node's size in bytes, and the id lists are searched by. The node's own
 * fields follow from offset 12 on, so each kind spells the head out. */
#define PAT_NODE_HEAD      \
  struct PatNode *pNext;   \
  uint32_t cbNode;         \
  uint16_t wId

typedef struct PatNode {
  PAT_NODE_HEAD;
} PatNode;

/* pEngineStatus, 280 bytes: id = low 16 bits of the status code. */
typedef struct PatEngineStatusNode {
  PAT_NODE_HEAD;
  uint16_t wReserved;
  int32_t lCode;
  char szDetail[260];
} PatEngineStatusNode;

/* pLoadedEmul, 32 bytes: id = emulation number. */
typedef struct PatEmulationNode {
  PAT_NODE_HEAD;
  uint16_t wReserved;
  char szVersion[16];
} PatEmulationNode;

/* pLoadedFont, 16 bytes: id = font number. pDeviceInfo, 16 bytes: id =
 * option id (1 duplex unit, 3 hard-disk board, 16 manual-feed tray, 105 and
 * 106 paper feed units 1 and 2). */
typedef struct PatFontNode {
  PAT_NODE_HEAD;
  uint16_t wReserved;
} PatFontNode;
typedef struct PatOptionNode {
  PAT_NODE_HEAD;
  uint16_t wZero;
} PatOptionNode;

/* pTrayInfo, 24 bytes: id = tray id (2 bypass tray, 3 to 6 trays 1 to 4,
 * 0 unknown). */
typedef struct PatTrayNode {
  PAT_NODE_HEAD;
  uint16_t wPaperSize;
  uint16_t wLevel; /* percent */
  uint16_t wMedia;
  uint32_t dwStatus;
} PatTrayNode;

/* pOutBinInfo, 16 bytes: id = bin id (1 standard tray, 255 unknown);
 * state 0 ready, 1 paper present, 2 full. */
typedef struct PatBinNode {
  PAT_NODE_HEAD;
  uint16_t wState;
} PatBinNode;

/* pEmulUniqInfo, 64 bytes: id = emulation number (15). Memory usage 1
 * "PAGE", 2 "USER"; image rotation 1 "POSSIBLE", 2 "IMPOSSIBLE"; 0 other. */
typedef struct PatEmulUniqNode {
  PAT_NODE_HEAD;
  uint16_t wReserved;
  uint32_t dwMemoryUsage;
  char szOther[33];
  uint8_t abReserved[3];
  uint32_t dwImageRotation;
} PatEmulUniqNode;

/* pCounterInfo and pSupplyInfo, 24 bytes. */
typedef struct PatValueNode {
  PAT_NODE_HEAD;
  uint16_t wReserved;
  int32_t lValue;
} PatValueNode;

/* pCustomMediaInfo, 280 bytes: id = custom media code (100 to 107). */
typedef struct PatCustomMediaNode {
  PAT_NODE_HEAD;
  uint16_t wBaseMedia;
  uint32_t dwValue;
  char szName[256];
} PatCustomMediaNode;

/* ---- Printer information ---------------------------------------------- */

/* One printer's state. The library uses these first 288 bytes; the owner
 * allocates at least 913 bytes, zero-filled, and sets cbSize (the exports
 * refuse 912 or less). Texts are zero-ended blocks of exactly their length
 * plus one. */
typedef struct PrnInfoEx {
  uint32_t cbSize;
  uint32_t dwReserved0;
  uint32_t cEngineStatus;
  uint32_t dwReserved1;
  PatEngineStatusNode *pEngineStatus;
  char *pModelName;
  char *pMakerName;
  char *pDescription;
  char *pSYSVersion;      /* system firmware */
  char *pMainProgVersion; /* emulation 1 */
  char *pZPSVersion;      /* PostScript emulation */
  uint32_t dwMemoryKB;
  uint8_t bReady;
  uint8_t bModelId; /* 255 for a model the model-name table does not know */
  uint8_t bNotReady;
  uint8_t bError;
  uint8_t bEngine; /* status-word bit 22 */
  uint8_t bNoResponse;
  uint8_t abReserved0[2];
  uint32_t dwEmulation; /* 0 whenever the emulation list is rebuilt */
  uint32_t cLoadedEmul;
  uint32_t dwReserved2;
  PatEmulationNode *pLoadedEmul;
  uint32_t cLoadedFont;
  uint32_t dwReserved3;
  PatFontNode *pLoadedFont;
  uint32_t dwTray; /* 0 whenever the tray list is rebuilt */
  uint32_t cTrayInfo;
  PatTrayNode *pTrayInfo;
  uint32_t dwOutBin; /* 255 whenever the bin list is rebuilt */
  uint32_t cOutBinInfo;
  PatBinNode *pOutBinInfo;
  uint32_t cDeviceInfo;
  uint32_t dwReserved4;
  PatOptionNode *pDeviceInfo;
  uint32_t cEmulUniqInfo;
  uint32_t dwReserved5;
  PatEmulUniqNode *pEmulUniqInfo;
  uint8_t abReserved1[36];
  uint32_t cCounterInfo;
  PatValueNode *pCounterInfo;
  uint32_t cSupplyInfo;
  uint32_t dwReserved6;
  PatValueNode *pSupplyInfo;
  uint32_t cColorCorrection;
  uint32_t dwReserved7;
  PatNode *pColorCorrection; /* nodes of the owner's choosing */
  uint32_t cCustomMediaInfo;
  uint32_t dwReserved8;
  PatCustomMediaNode *pCustomMediaInfo;
  uint8_t abReserved2[8];
} PrnInfoEx;

#define PAT_PRNINFOEX_MIN_SIZE 913u

/* The flat 2400-byte layout PatPrnInfoExToPrnInfo writes whole. */
typedef struct PrnInfo {
  uint32_t dwEngineStatus; /* one code, or (sum << 16) | 107 */
  uint32_t dwReady;
  uint32_t dwTray;
  uint32_t dwReserved0;
  uint32_t dwMemoryKB;
  char szSYSVersion[16];
  char szMainProgVersion[16];
  char szZPSVersion[16];
  uint32_t dwEmulation;
  uint32_t adwEmulations[32];
  uint32_t cEmulations;
  uint32_t adwFonts[32];
  uint32_t cFonts;
  uint32_t adwTrayPaper[64][2]; /* {tray id, paper size code} */
  uint32_t cTrays;
  char szModelName[256];
  char szMakerName[16];
  char szDescription[256];
  uint8_t bModelId;
  uint8_t bNotReady;
  uint8_t bError;
  uint8_t bEngine;
  uint32_t cbSize; /* 2400 */
  uint8_t abReserved1[36];
  uint32_t adwTrayLevel[16][2]; /* {tray id, paper level} */
  uint32_t cTrayLevels;
  uint32_t adwBins[16][2]; /* {bin id, bin state} */
  uint32_t cBins;
  uint32_t dwDuplex;   /* 1 with option 1 */
  uint32_t dwHardDisk; /* 0x10003 with option 3 */
  uint8_t abReserved2[20];
  uint32_t dwOutBin;
  uint32_t adwEngineStatus[32];
  uint32_t cEngineStatus;
  uint32_t dwReserved3;
  uint32_t dwNoResponse;
  uint32_t dwReserved4;
  uint32_t adwTrayMedia[64][2]; /* {tray id, media code} */
  uint8_t abReserved5[24];
} PrnInfo;

/* ---- Status monitor's records ----------------------------------------- */

/* A list of the monitor's: a count of -1, or a null or all-ones pointer to
 * the list or its item array, means "not reported"; so does a null or
 * all-ones item pointer. Texts are null or all ones when absent; numbers
 * hold -1 when not reported. */
typedef struct PMList {
  int32_t lCount;
  uint32_t dwReserved;
  void **ppItems;
} PMList;

typedef struct PMFontItem {
  const char *pName;
} PMFontItem;

typedef struct PMEmulationItem {
  const void *pReserved;
  const char *pVersion;
  const char *pName;
} PMEmulationItem;

typedef struct PMEngineStatusItem {
  uint32_t dwReserved;
  int32_t lCode;
  const char *pDetail;
  int32_t lSeverity;
} PMEngineStatusItem;

/* Kind 'd'. */
typedef struct PMStatusRecord {
  const uint32_t *pStatusWord;
  const PMList *pFonts;
  const PMList *pEmulations;
  const void *apReserved[3];
  const PMList *pEngineStatus;
} PMStatusRecord;

typedef struct PMStringsItem {
  const char *pModelName;
  const char *pSYSVersion;
  uint32_t dwMemory; /* bytes */
  uint32_t dwReserved;
  const char *pMakerName;
} PMStringsItem;

/* A tray in detailed form; lengths in millimetres. */
typedef struct PMTrayItem {
  const char *pName;
  uint32_t dwLevel;
  uint8_t abReserved0[20];
  uint32_t dwWidth;
  uint32_t dwLength;
  uint8_t abReserved1[16];
  const char *pMediaName;
  uint8_t abReserved2[24];
  uint32_t dwMediaBits;
  uint32_t dwReserved3;
  const uint32_t *pExtMediaBits;
  uint32_t dwReserved4;
  uint32_t dwStatus;
} PMTrayItem;

/* A tray in basic form. */
typedef struct PMBasicTrayItem {
  const char *pName;
  uint32_t dwLevel;
  uint8_t abReserved0[20];
  uint32_t dwWidth;
  uint32_t dwLength;
  const char *pMediaName;
  uint8_t abReserved1[12];
  uint32_t dwMediaBits;
  uint32_t dwReserved2;
  uint32_t dwStatus;
} PMBasicTrayItem;

typedef struct PMBinItem {
  const char *pName;
  uint32_t dwState;
} PMBinItem;

typedef struct PMOptionItem {
  int32_t lCode;
} PMOptionItem;

/* Kind 'h'. */
typedef struct PMConfigRecord {
  const PMStringsItem *pStrings;
  const PMList *pTrays;
  const PMList *pOutBins;
  const void *apReserved0[3];
  const PMList *pOptions;
  const void *apReserved1[3];
  const PMList *pBasicTrays;
} PMConfigRecord;

/* Kind 'i' is a PMList of these. */
typedef struct PMMediaItem {
  const char *pName;
  uint32_t dwValue;
  uint8_t abReserved[12];
  int32_t lBase; /* 1-based number of the item giving the base media, 0 none */
  uint32_t dwMediaBits; /* 0x1000000 marks a custom-media item */
  const uint32_t *pExtMediaBits;
  const uint32_t *pCustomBits;
} PMMediaItem;
typedef PMList PMMediaRecord;

/* ---- Query trees ------------------------------------------------------ */

/* One node of a query, reply or info tree: a fixed block of 48 bytes and
 * its data. Info trees have root id 10 with children 1 (base record, or the
 * child the root's data length names for class 0x8000) and 2 (overlay),
 * each carrying a PrnInfoEx pointer as 8 bytes of data. */
typedef struct QueryInfo {
  uint32_t dwId;
  uint32_t dwReserved0;
  struct QueryInfo *pParent;
  struct QueryInfo *pFirstChild;
  struct QueryInfo *pNextSibling;
  struct QueryInfo *pLastChild;
  uint32_t cbData;
  uint32_t dwReserved1;
  /* cbData bytes of data follow */
} QueryInfo;

/* ---- Status pictures -------------------------------------------------- */

/* One layer of a picture: a bitmap of the library's resources (PatLoadBitmap,
 * PatLoadDIBitmap) drawn at (x, y) of the picture with a raster operation of
 * the platform's bit-block transfer. 48 bytes. */
typedef struct PictureLayer {
  char szName[32];
  int32_t x;
  int32_t y;
  uint32_t dwRop;
  int32_t lLayer; /* drawing order; only the low 8 bits count */
} PictureLayer;

#define PAT_ROP_COPY 0x00CC0020u /* a printer body */
#define PAT_ROP_AND 0x008800C6u  /* a mask ("_B"): black on the shape */
#define PAT_ROP_OR 0x00EE0086u   /* the masked picture, black off its shape */

/* One picture: its layers in drawing order. 24 bytes. */
typedef struct BitmapInfo {
  uint8_t bKind; /* PAT_KIND_PICTURE */
  uint8_t abReserved0[3];
  uint32_t cLayers;
  uint32_t cbLayer; /* 48 */
  uint32_t dwReserved1;
  PictureLayer *pLayers; /* null when there are none */
} BitmapInfo;

/* A set of layered status pictures; PatCreateBitmapInfo answers one
 * picture. Header, picture array and each layer array are separate blocks,
 * freed together by PatDisposeBitmapInfo. 24 bytes. */
typedef struct BitmapInfoSet {
  uint8_t bKind; /* PAT_KIND_PICTURE_SET */
  uint8_t abReserved0[3];
  uint32_t cPictures;
  uint32_t cbPicture; /* 24 */
  uint32_t dwReserved1;
  BitmapInfo *pPictures;
} BitmapInfoSet;

#define PAT_KIND_PICTURE 200u
#define PAT_KIND_PICTURE_SET 201u

/* ---- Fixed records ---------------------------------------------------- */

typedef struct DllVersion {
  uint32_t cbSize;    /* set by the caller, at least 32 */
  uint32_t dwVersion; /* major.minor.build.private, a byte each */
  uint32_t dwInterface;
  uint32_t dwPlatform;
  uint8_t abReserved[16];
} DllVersion;

typedef struct PeripheralProfile {
  uint32_t adwValues[5];
} PeripheralProfile;

/* ---- Exports ---------------------------------------------------------- */

DEVDATA_EXTERN_C_BEGIN

/* The layered picture of the current status, for the model and the options
 * of the record; free it with PatDisposeBitmapInfo. A record without any
 * status shows its model and units from the front; a device type without
 * status priorities (class 0x8000) gets a picture without layers. */
DEVDATA_API BitmapInfoSet *PatCreateBitmapInfo(uint32_t dwDeviceType, const QueryInfo *pInfo, uint8_t bVersion);
/* Frees a picture set or a single picture (a BitmapInfo block of its own).
 * A set is checked whole first: 87 and nothing freed for null, a block of
 * another kind, or a set whose pictures are not 24-byte BitmapInfo records
 * of kind 200. */
DEVDATA_API int32_t PatDisposeBitmapInfo(void *pBitmapInfo);
/* A bitmap of the library's resources; the caller deletes the handle. */
DEVDATA_API void *PatLoadBitmap(const char *pszName);
/* The text of the current status: kind 1 short, 2 long. *pcbBuffer becomes
 * the text length plus one. */
DEVDATA_API int32_t PatGetStatusString(uint32_t dwDeviceType, const QueryInfo *pInfo, uint8_t bVersion,
                                       uint8_t bTextKind, char *pszBuffer, uint32_t *pcbBuffer);
/* A display name: kind 1 tray and 2 output bin (key: the narrow name, tag
 * 0x97), kind 3 option (key: the option code as uintptr_t, tag 0x96). */
DEVDATA_API int32_t PatGetDeviceName(uint32_t dwKind, const void *pKey, uint8_t bTag, char *pszBuffer,
                                     uint32_t *pcbBuffer);
/* Fills a PrnInfoEx from a status-monitor record of kind 'd', 'h' or 'i'.
 * A null record, or one of all ones (not reported), is refused (87). */
DEVDATA_API int32_t PatPMInfoToPrnInfoEx(uint32_t dwDeviceType, const void *pRecord, uint8_t bKind,
                                         uint32_t dwSections, PrnInfoEx *pInfo);
/* Flattens a PrnInfoEx into the 2400-byte PrnInfo by section flags. */
DEVDATA_API int32_t PatPrnInfoExToPrnInfo(const PrnInfoEx *pInfoEx, PrnInfo *pInfo, uint32_t dwSections);
/* A query tree (root 1) asking the printer for what the flags name: 0x2,
 * 0x400 or 0x80000 the device id (child 1002, first); 0x4, 0x100 or
 * 0x20000 the configuration, 0x8 the trays of pTrayInfo (trays 1 and the
 * bypass tray when it is empty), 0x10 the output bin (child 1000, the PJL
 * text with its terminating zero). */
DEVDATA_API QueryInfo *PatCreateQueryInfo(const PrnInfoEx *pInfo, uint8_t bVersion, uint32_t dwFlags);
/* A query tree for emulation 15's own information. */
DEVDATA_API QueryInfo *PatCreateEmulUniqQueryInfo(const void *pRecord, uint8_t bVersion, uint16_t wEmulation,
                                                  uint32_t dwIgnored);
/* Reads the printer's replies of a reply tree (root 2, or 3 carrying the
 * emulation 15 as 4 bytes; child 1 the query sent, 1000 the PJL reply, 1002
 * the device id, neither needing a terminating NUL) into the record. */
DEVDATA_API int32_t PatSetCentroDataTo(const QueryInfo *pReply, uint32_t dwIgnored, PrnInfoEx *pInfo,
                                       uint8_t bVersion);
DEVDATA_API int32_t PatGetDllVersion(DllVersion *pVersion);
/* *pcbProfile becomes 20 on every path that has it. */
DEVDATA_API int32_t PatGetPeripheralProfile(uint32_t dwDeviceType, PeripheralProfile *pProfile,
                                            uint32_t *pcbProfile);
/* Selects the language of the library's texts ("JP"; upper or lower case). */
DEVDATA_API int32_t PatSetLocale(const char *pszLocale);
/* The help-file name of the current status (empty in this build). */
DEVDATA_API int32_t PatGetStatusHelpFileName(uint32_t dwDeviceType, const PrnInfoEx *pInfo, const void *pIgnored,
                                             char *pszBuffer, uint32_t *pcbBuffer);
/* The packed device-independent bitmap of that name, read-only. */
DEVDATA_API const void *PatLoadDIBitmap(const char *pszName);
/* Never succeeds in this build: the palette table is empty. */
DEVDATA_API int32_t PatGetPalette(void *pPalette, uint32_t *pcbPalette);

DEVDATA_EXTERN_C_END

/* ---- Layouts ---------------------------------------------------------- */

DEVDATA_STATIC_ASSERT(sizeof(PatEngineStatusNode) == 280 && offsetof(PatEngineStatusNode, lCode) == 16 &&
                          offsetof(PatEngineStatusNode, szDetail) == 20,
                      "engine status node");
DEVDATA_STATIC_ASSERT(sizeof(PatEmulationNode) == 32 && offsetof(PatEmulationNode, szVersion) == 16,
                      "emulation node");
DEVDATA_STATIC_ASSERT(sizeof(PatFontNode) == 16 && sizeof(PatOptionNode) == 16 && sizeof(PatBinNode) == 16,
                      "small nodes");
DEVDATA_STATIC_ASSERT(sizeof(PatTrayNode) == 24 && offsetof(PatTrayNode, wPaperSize) == 14 &&
                          offsetof(PatTrayNode, dwStatus) == 20,
                      "tray node");
DEVDATA_STATIC_ASSERT(sizeof(PatEmulUniqNode) == 64 && offsetof(PatEmulUniqNode, szOther) == 20 &&
                          offsetof(PatEmulUniqNode, dwImageRotation) == 56,
                      "emulation-unique node");
DEVDATA_STATIC_ASSERT(sizeof(PatValueNode) == 24 && offsetof(PatValueNode, lValue) == 16, "value node");
DEVDATA_STATIC_ASSERT(sizeof(PatCustomMediaNode) == 280 && offsetof(PatCustomMediaNode, dwValue) == 16 &&
                          offsetof(PatCustomMediaNode, szName) == 20,
                      "custom media node");
DEVDATA_STATIC_ASSERT(offsetof(PrnInfoEx, pEngineStatus) == 16 && offsetof(PrnInfoEx, pZPSVersion) == 64 &&
                          offsetof(PrnInfoEx, dwMemoryKB) == 72 && offsetof(PrnInfoEx, bNoResponse) == 81 &&
                          offsetof(PrnInfoEx, dwEmulation) == 84 && offsetof(PrnInfoEx, pLoadedEmul) == 96 &&
                          offsetof(PrnInfoEx, pLoadedFont) == 112 && offsetof(PrnInfoEx, dwTray) == 120 &&
                          offsetof(PrnInfoEx, pTrayInfo) == 128 && offsetof(PrnInfoEx, dwOutBin) == 136 &&
                          offsetof(PrnInfoEx, pOutBinInfo) == 144 && offsetof(PrnInfoEx, pDeviceInfo) == 160 &&
                          offsetof(PrnInfoEx, pEmulUniqInfo) == 176 && offsetof(PrnInfoEx, cCounterInfo) == 220 &&
                          offsetof(PrnInfoEx, pCounterInfo) == 224 && offsetof(PrnInfoEx, pSupplyInfo) == 240 &&
                          offsetof(PrnInfoEx, pColorCorrection) == 256 &&
                          offsetof(PrnInfoEx, pCustomMediaInfo) == 272 && sizeof(PrnInfoEx) == 288,
                      "PrnInfoEx");
DEVDATA_STATIC_ASSERT(offsetof(PrnInfo, dwMemoryKB) == 16 && offsetof(PrnInfo, dwEmulation) == 68 &&
                          offsetof(PrnInfo, cEmulations) == 200 && offsetof(PrnInfo, cFonts) == 332 &&
                          offsetof(PrnInfo, adwTrayPaper) == 336 && offsetof(PrnInfo, cTrays) == 848 &&
                          offsetof(PrnInfo, szModelName) == 852 && offsetof(PrnInfo, szDescription) == 1124 &&
                          offsetof(PrnInfo, bModelId) == 1380 && offsetof(PrnInfo, cbSize) == 1384 &&
                          offsetof(PrnInfo, adwTrayLevel) == 1424 && offsetof(PrnInfo, cTrayLevels) == 1552 &&
                          offsetof(PrnInfo, adwBins) == 1556 && offsetof(PrnInfo, cBins) == 1684 &&
                          offsetof(PrnInfo, dwDuplex) == 1688 && offsetof(PrnInfo, dwHardDisk) == 1692 &&
                          offsetof(PrnInfo, dwOutBin) == 1716 && offsetof(PrnInfo, adwEngineStatus) == 1720 &&
                          offsetof(PrnInfo, cEngineStatus) == 1848 && offsetof(PrnInfo, dwNoResponse) == 1856 &&
                          offsetof(PrnInfo, adwTrayMedia) == 1864 && sizeof(PrnInfo) == 2400,
                      "PrnInfo");
DEVDATA_STATIC_ASSERT(offsetof(PMStatusRecord, pEngineStatus) == 48 && offsetof(PMConfigRecord, pOptions) == 48 &&
                          offsetof(PMConfigRecord, pBasicTrays) == 80,
                      "monitor records");
DEVDATA_STATIC_ASSERT(offsetof(PMEngineStatusItem, lCode) == 4 && offsetof(PMEngineStatusItem, lSeverity) == 16 &&
                          offsetof(PMStringsItem, pMakerName) == 24,
                      "monitor status items");
DEVDATA_STATIC_ASSERT(offsetof(PMTrayItem, dwWidth) == 32 && offsetof(PMTrayItem, pMediaName) == 56 &&
                          offsetof(PMTrayItem, dwMediaBits) == 88 && offsetof(PMTrayItem, pExtMediaBits) == 96 &&
                          offsetof(PMTrayItem, dwStatus) == 108,
                      "detailed tray item");
DEVDATA_STATIC_ASSERT(offsetof(PMBasicTrayItem, pMediaName) == 40 && offsetof(PMBasicTrayItem, dwMediaBits) == 60 &&
                          offsetof(PMBasicTrayItem, dwStatus) == 68,
                      "basic tray item");
DEVDATA_STATIC_ASSERT(offsetof(PMMediaItem, lBase) == 24 && offsetof(PMMediaItem, pExtMediaBits) == 32 &&
                          offsetof(PMMediaItem, pCustomBits) == 40,
                      "media item");
DEVDATA_STATIC_ASSERT(sizeof(QueryInfo) == 48 && offsetof(QueryInfo, cbData) == 40, "QueryInfo");
DEVDATA_STATIC_ASSERT(sizeof(DllVersion) == 32 && sizeof(PeripheralProfile) == 20, "fixed records");
DEVDATA_STATIC_ASSERT(sizeof(PictureLayer) == 48 && offsetof(PictureLayer, x) == 32 &&
                          offsetof(PictureLayer, lLayer) == 44 && sizeof(BitmapInfo) == 24 &&
                          offsetof(BitmapInfo, cLayers) == 4 && offsetof(BitmapInfo, pLayers) == 16 &&
                          sizeof(BitmapInfoSet) == 24 && offsetof(BitmapInfoSet, pPictures) == 16,
                      "pictures");

#endif
