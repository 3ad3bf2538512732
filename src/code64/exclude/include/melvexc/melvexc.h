/* melvexc's numeric interface: a program opens a session on a printer by
 * name, asks what the printer can do by capability code, obtains the device
 * mode the session's settings describe, reads and changes settings by status
 * code, keeps and restores a copy of the settings, and closes the session.
 *
 * Calling order: MELVDrvEnable (which reads the interface version of the
 * printer's driver), optionally MELVDrvInit to lower the version to the
 * caller's, any number of queries and changes, MELVDrvDisable.
 * MELVDrvCheckAPIVer may be called at any time.
 *
 * Results: MELVDrvEnable answers a non-zero handle or 0; the other calls a
 * count, a size or a flag, or -1 with a last error kept per session
 * (MELVDrvGetLastError; stored only under an interface version of 9 or
 * later). Every call but MELVDrvCheckAPIVer and MELVDrvEnable answers at
 * once for handle 0: -1 for the devmode, caps, status and last-error
 * calls, 1 for MELVDrvDisable, 0 for the others. A handle that was disabled acts as 0.
 *
 * Variable-size answers follow a two-call protocol: with a null data
 * pointer a list code answers its count, then the caller provides room for
 * that many entries and asks again. The fill never writes more entries than
 * the session's last count query of that code answered, and answers the
 * entries it wrote.
 *
 * The interface version (0 to 16) and the sets of supported codes are
 * process-wide: an enable or init of one session changes them for every
 * session of the process. Text is narrow, in the system code page. A
 * session must not be used by two threads at once. Plain C11 and C++. */
#ifndef MELVEXC_MELVEXC_H
#define MELVEXC_MELVEXC_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define MELVEXC_EXTERN_C_BEGIN extern "C" {
#define MELVEXC_EXTERN_C_END }
#define MELVEXC_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define MELVEXC_EXTERN_C_BEGIN
#define MELVEXC_EXTERN_C_END
#define MELVEXC_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

#define MELVEXC_API __attribute__((visibility("default")))

/* A session handle: non-zero while the session is open. */
typedef uint32_t MelvDrvHandle;

/* ---- Interface versions ------------------------------------------------ */

#define MELVDRV_VERSION_MIN 0
#define MELVDRV_VERSION_MAX 16
/* Without "MELVAPIVer" in the driver data ini. */
#define MELVDRV_VERSION_DEFAULT 3

/* The versions from which a behaviour holds (effective version at least): */
#define MELVDRV_VERSION_PATTERN_WATERMARK 3 /* pattern watermarks */
#define MELVDRV_VERSION_WIDE_CODE_SETS 6    /* 64-byte code sets; the quality macro no longer sets planes */
#define MELVDRV_VERSION_LAST_ERROR 9        /* the last error is kept */
#define MELVDRV_VERSION_NOTIFICATION 10     /* print notifications, separation sheets */
#define MELVDRV_VERSION_PRESETS 11          /* the preset list with MELVDRV_DEVMODE_PRESETS */
#define MELVDRV_VERSION_CURRENT_PRESET 14   /* preset 0 (the one in force); rotation marks layouts */
#define MELVDRV_VERSION_PAGE_SEPARATION 15  /* page separation, crop marks, creep margins, page ranges */
#define MELVDRV_VERSION_WIDE_CUSTOM_SIZES 16 /* custom-size ranges as 32-bit pairs */

/* The caller's record of MELVDrvInit: the version is the second field. */
typedef struct MelvDrvCaller {
  uint32_t dwReserved; /* not read */
  int32_t lVersion;
} MelvDrvCaller;

/* ---- Last errors ------------------------------------------------------- */

#define MELVDRV_ERROR_NONE 0
#define MELVDRV_ERROR_NO_OPERATION 1       /* the device-mode flags select nothing */
#define MELVDRV_ERROR_NOT_SUPPORTED 2      /* status code not supported */
#define MELVDRV_ERROR_NOT_FOR_MODEL 3      /* capability 45 on a model without emulations */
#define MELVDRV_ERROR_MISSING_ARGUMENT 5   /* a required argument is null */
#define MELVDRV_ERROR_RECORD_VERSION 6     /* the value record's version is not accepted */
#define MELVDRV_ERROR_REFUSED 7            /* the rules refuse the value */
#define MELVDRV_ERROR_FONT 8               /* the font family is not installed */
#define MELVDRV_ERROR_NO_STAMP 9           /* the current watermark (stamp 256) does not exist */
#define MELVDRV_ERROR_FILE 10              /* a file is missing, not absolute or of the wrong kind */
#define MELVDRV_ERROR_CHARACTERS 11        /* a text holds characters its field does not take */
#define MELVDRV_ERROR_SUBCOMMAND 12        /* a driver sub-command that cannot be set */
#define MELVDRV_ERROR_SUBCOMMAND_GET 13    /* a driver sub-command that cannot be read */
#define MELVDRV_ERROR_ADMINISTRATOR 14     /* the caller is not an administrator */
#define MELVDRV_ERROR_COMBINATION 15       /* the settings would not fit together */
#define MELVDRV_ERROR_RESOURCE 100         /* no memory, the printer cannot be opened, a failed answer */
#define MELVDRV_ERROR_TS_USER_MACRO 1000   /* terminal-server refusals of the status interface */
#define MELVDRV_ERROR_SETTINGS_FILE 1001   /* the settings file was not accepted */
#define MELVDRV_ERROR_TS_JOB_ACTION 1002

/* ---- Device modes ------------------------------------------------------ */

/* Flags of MELVDrvGetDevmode and MELVDrvGetDevmodeEx. The first of 1, 2, 4
 * present decides; 8 only alone and only with MELVDrvGetDevmodeEx. */
#define MELVDRV_DEVMODE_RELOAD 0x01u        /* from the printer's stored settings */
#define MELVDRV_DEVMODE_DEFAULTS 0x02u      /* rebuilt from the defaults */
#define MELVDRV_DEVMODE_COMPLETE 0x04u      /* the settings changed through the status calls, completed */
#define MELVDRV_DEVMODE_MERGE 0x08u         /* the caller's device mode merged */
#define MELVDRV_DEVMODE_DEVICE_OPTIONS 0x10u /* also ask the printer for its options (with 1 or 2) */
#define MELVDRV_DEVMODE_NOTIFICATION 0x20u  /* also the print-notification flags (MELVDRV_VERSION_NOTIFICATION on) */
#define MELVDRV_DEVMODE_PRESETS 0x40u       /* also the preset list (MELVDRV_VERSION_PRESETS on) */
/* The device mode a session hands out: the public part (220 bytes) and the
 * driver's private part (1016 bytes). */
#define MELVDRV_DEVMODE_SIZE 1236

/* ---- Capability codes -------------------------------------------------- */

/* Special codes of MELVDrvGetCaps. */
#define MELVDRV_CAP_SUPPORTED_STATUS 0u /* the supported status codes as a bitmap */
#define MELVDRV_CAP_ALL 0x80000001u     /* an AllCapabilities block; its address is the answer */
#define MELVDRV_CAP_FREE_ALL 0x80000002u /* frees such a block (data = the block) */
#define MELVDRV_CAP_MACHINE_COLOR 0x30000u

/* Code sets (the code 0 answer): code c is bit 0x80 >> ((c - 1) % 8) of byte
 * (c - 1) / 8; 32 bytes under interface versions below 6, else 64. */
#define MELVDRV_CODE_SET_BYTES 64
#define MELVDRV_CODE_SET_BYTES_OLD 32
#define MELVDRV_CODE_BIT(set, c) (((set)[((c) - 1) / 8] & (0x80u >> (((c) - 1) % 8))) != 0)

/* Forms: flag (1 yes, 0 no), number (-1 without a range), pair16 (two u16
 * written, width first; answer length << 16 | width), pair32 (two i32
 * written; answer 1), list (32-bit values; answer the count, 0 when not
 * offered, -1 on failure), names(n) (slots of n bytes), extents (pairs
 * width, length in tenths of a millimetre). */
#define MELVDRV_CAP_ALWAYS 1u                  /* flag */
#define MELVDRV_CAP_DEFAULT_SOURCES 2u         /* list */
#define MELVDRV_CAP_DEFAULT_SOURCE_NAMES 3u    /* names(24) */
#define MELVDRV_CAP_MEDIA_TYPES 4u             /* list */
#define MELVDRV_CAP_MEDIA_TYPE_NAMES 5u        /* names(64) */
#define MELVDRV_CAP_OUTPUT_TRAYS 6u            /* list: 0, then the trays */
#define MELVDRV_CAP_OUTPUT_TRAY_NAMES 7u       /* names(64) */
#define MELVDRV_CAP_COLOR 8u                   /* flag */
#define MELVDRV_CAP_LANDSCAPE 9u               /* flag */
#define MELVDRV_CAP_PAPERS 10u                 /* list */
#define MELVDRV_CAP_PAPER_NAMES 11u            /* names(64) */
#define MELVDRV_CAP_PAPER_EXTENTS 12u          /* extents */
#define MELVDRV_CAP_CUSTOM_SIZE_MAX 13u        /* pair16 */
#define MELVDRV_CAP_CUSTOM_SIZE_MIN 14u        /* pair16 */
#define MELVDRV_CAP_OUTPUT_PAPERS 15u          /* list */
#define MELVDRV_CAP_OUTPUT_PAPER_NAMES 16u     /* names(64) */
#define MELVDRV_CAP_MAX_COPIES 17u             /* number */
#define MELVDRV_CAP_PRINT_METHODS 18u          /* list */
#define MELVDRV_CAP_SCALE_TYPES 19u            /* flag */
#define MELVDRV_CAP_SCALE_MAX 20u              /* pair16 */
#define MELVDRV_CAP_SCALE_MIN 21u              /* pair16 */
#define MELVDRV_CAP_COVER 22u                  /* flag */
#define MELVDRV_CAP_MARK_SHEET 23u             /* flag */
#define MELVDRV_CAP_NUP 24u                    /* flag */
#define MELVDRV_CAP_DUPLEX 25u                 /* flag */
#define MELVDRV_CAP_MARGIN_ODD_MAX 26u         /* number */
#define MELVDRV_CAP_MARGIN_ODD_MIN 27u
#define MELVDRV_CAP_MARGIN_EVEN_MAX 28u
#define MELVDRV_CAP_MARGIN_EVEN_MIN 29u
#define MELVDRV_CAP_WATERMARK_KINDS 30u        /* list */
#define MELVDRV_CAP_WATERMARK 31u              /* flag */
#define MELVDRV_CAP_STAMP_IDS 32u              /* list */
#define MELVDRV_CAP_STAMP_TEXTS 33u            /* names(64) */
#define MELVDRV_CAP_SHIFT_MARGIN 34u           /* flag */
#define MELVDRV_CAP_SHIFT_X_MAX 35u            /* number */
#define MELVDRV_CAP_SHIFT_X_MIN 36u
#define MELVDRV_CAP_SHIFT_Y_MAX 37u
#define MELVDRV_CAP_SHIFT_Y_MIN 38u
#define MELVDRV_CAP_SORT_TYPES 39u             /* list */
#define MELVDRV_CAP_STAPLE_TYPES 40u           /* list */
#define MELVDRV_CAP_PUNCH_TYPES 41u            /* list */
#define MELVDRV_CAP_OUTPUT_DIRECTION 42u       /* flag */
#define MELVDRV_CAP_ORDERLY_OUTPUT 43u         /* flag */
#define MELVDRV_CAP_WHITE_PAPER 44u            /* flag */
#define MELVDRV_CAP_EMULATIONS 45u             /* list */
#define MELVDRV_CAP_USER_ID 46u                /* flag */
#define MELVDRV_CAP_PRINT_AREAS 47u            /* list */
#define MELVDRV_CAP_PAPER_ROTATION 48u         /* flag */
#define MELVDRV_CAP_JOB_BINDER 49u             /* flag */
#define MELVDRV_CAP_HARD_DISK 50u              /* flag */
#define MELVDRV_CAP_HARD_DISK_2 51u            /* flag */
#define MELVDRV_CAP_STORED_JOBS 52u            /* flag */
#define MELVDRV_CAP_OVERLAY_JOBS 53u           /* flag */
#define MELVDRV_CAP_RESOLUTIONS 54u            /* list */
#define MELVDRV_CAP_COLOR_PLANES 55u           /* flag */
#define MELVDRV_CAP_MARK_PAPER_TYPES 56u       /* list */
#define MELVDRV_CAP_FUNCTION_BIT2 57u          /* flag */
#define MELVDRV_CAP_ADJUST_MODE 60u            /* flag */
#define MELVDRV_CAP_COLOR_MODES 61u            /* list */
#define MELVDRV_CAP_BRIGHTNESS 62u             /* flag */
#define MELVDRV_CAP_CONTRAST 63u               /* flag */
#define MELVDRV_CAP_SATURATION 64u             /* flag */
#define MELVDRV_CAP_COLOR_BALANCE 65u          /* flag */
#define MELVDRV_CAP_STAPLE_TYPES_ENABLED 66u   /* list */
#define MELVDRV_CAP_PUNCH_TYPES_ENABLED 67u    /* list */
#define MELVDRV_CAP_A4_FIT 69u                 /* flag */
#define MELVDRV_CAP_COLOR_REVISION 70u         /* flag */
#define MELVDRV_CAP_HEADER_FOOTER 71u          /* flag */
#define MELVDRV_CAP_EMF_SPOOL 72u              /* flag */
#define MELVDRV_CAP_IMAGE_PRINT 73u            /* flag */
#define MELVDRV_CAP_VERSION_10 74u             /* flag */
#define MELVDRV_CAP_FOLD_TYPES 75u             /* list */
#define MELVDRV_CAP_SEPARATION_CYCLE_MAX 76u   /* number */
#define MELVDRV_CAP_STAMP_PLANES 77u           /* list */
#define MELVDRV_CAP_WATERMARK_ORDER 78u        /* flag */
#define MELVDRV_CAP_HEADER_FOOTER_ORDER 79u    /* flag */
#define MELVDRV_CAP_JOB_COMPLETE 80u           /* flag */
#define MELVDRV_CAP_JOB_ERROR 81u              /* flag */
#define MELVDRV_CAP_AUTHENTICATION 82u         /* flag: 1, or 2 with secure mode */
#define MELVDRV_CAP_JOB_PASSWORD_LENGTH 83u    /* number */
#define MELVDRV_CAP_COPY_PROTECT 84u           /* flag */
#define MELVDRV_CAP_PRESETS 85u                /* list */
#define MELVDRV_CAP_PRESET_NAMES 86u           /* names(64) */
#define MELVDRV_CAP_PREVIEW 87u                /* flag */
#define MELVDRV_CAP_MANUAL_TRAY_ORIENTATION 88u /* flag */
#define MELVDRV_CAP_AUTHENTICATION_MODE 89u    /* number */
#define MELVDRV_CAP_USER_NAME_LENGTH 90u       /* number */
#define MELVDRV_CAP_PASSWORD_LENGTH 91u        /* number */
#define MELVDRV_CAP_AUTHENTICATION_KINDS 92u   /* list */
#define MELVDRV_CAP_LOAD_SHARES 93u            /* list */
#define MELVDRV_CAP_INDEX_ROTATION 94u         /* flag */
#define MELVDRV_CAP_VERSION_13 95u             /* flag */
#define MELVDRV_CAP_BACK_COVER 96u             /* flag */
#define MELVDRV_CAP_REVERSE_COVER 97u          /* flag */
#define MELVDRV_CAP_COVER_MEDIA 98u            /* flag */
#define MELVDRV_CAP_CHAPTERS 99u               /* flag */
#define MELVDRV_CAP_CHAPTER_MAX 100u           /* number */
#define MELVDRV_CAP_NUP_LAYOUT 101u            /* flag */
#define MELVDRV_CAP_BOOK_LAYOUT 102u           /* flag */
#define MELVDRV_CAP_DUPLEX_TYPES_ON 103u       /* list */
#define MELVDRV_CAP_DUPLEX_TYPES 104u          /* list */
#define MELVDRV_CAP_NUP_KINDS 105u             /* list */
#define MELVDRV_CAP_NUP_TYPES_ALL 106u         /* list */
#define MELVDRV_CAP_COLORS 107u                /* list */
#define MELVDRV_CAP_EDGE_CORNER 108u           /* flag */
#define MELVDRV_CAP_CORNER_POSITIONS 109u      /* list */
#define MELVDRV_CAP_MARGIN_OVERLAP 110u        /* flag */
#define MELVDRV_CAP_CROP_MARKS 111u            /* flag */
#define MELVDRV_CAP_CREEP_MARGIN 112u          /* flag */
#define MELVDRV_CAP_CREEP_INSIDE_MAX 113u      /* number */
#define MELVDRV_CAP_CREEP_INSIDE_MIN 114u
#define MELVDRV_CAP_CREEP_OUTSIDE_MAX 115u
#define MELVDRV_CAP_CREEP_OUTSIDE_MIN 116u
#define MELVDRV_CAP_PAPER_FACE 117u            /* flag */
#define MELVDRV_CAP_PAGE_SEPARATION 118u       /* flag */
#define MELVDRV_CAP_NEAR_STANDARD 119u         /* flag */
#define MELVDRV_CAP_REDUCE_FONT 120u           /* flag */
#define MELVDRV_CAP_JOB_PAUSE 121u             /* flag */
#define MELVDRV_CAP_JOB_SAVE 122u              /* flag */
#define MELVDRV_CAP_JOB_PRINT_AND_SAVE 123u    /* flag */
#define MELVDRV_CAP_CUSTOM_SIZE_MAX32 124u     /* pair32 */
#define MELVDRV_CAP_CUSTOM_SIZE_MIN32 125u     /* pair32 */
#define MELVDRV_CAP_FOLDING 126u               /* flag */
#define MELVDRV_CAP_MEDIA_TYPE_LONG_NAMES 127u /* names(260) */
#define MELVDRV_CAP_ADJUST_OBJECT 257u         /* flag */
#define MELVDRV_CAP_BRIGHTNESS_MAX 258u        /* number: low 16 bits, 0xFFFF without a range */
#define MELVDRV_CAP_BRIGHTNESS_MIN 259u
#define MELVDRV_CAP_CONTRAST_MAX 260u
#define MELVDRV_CAP_CONTRAST_MIN 261u
#define MELVDRV_CAP_SATURATION_MAX 262u
#define MELVDRV_CAP_SATURATION_MIN 263u
#define MELVDRV_CAP_COLOR_BALANCE_MAX 264u
#define MELVDRV_CAP_COLOR_BALANCE_MIN 265u
#define MELVDRV_CAP_PRINT_MACROS 266u          /* list */
#define MELVDRV_CAP_PRINT_MACRO_NAMES 267u     /* names(64) */
#define MELVDRV_CAP_BALANCE_MACROS 268u        /* list */
#define MELVDRV_CAP_BALANCE_MACRO_NAMES 269u   /* names(64) */
#define MELVDRV_CAP_USER_MACRO 270u            /* flag */
#define MELVDRV_CAP_USER_MACROS 271u           /* list */
#define MELVDRV_CAP_USER_MACRO_NAMES 272u      /* names(64) */
#define MELVDRV_CAP_ECO_COLOR 273u             /* never supported */
#define MELVDRV_CAP_TONER_SAVE_PAGE 274u       /* flag: 1 or 2 by page */
#define MELVDRV_CAP_TONER_SAVE_VALUES 275u     /* list */
#define MELVDRV_CAP_COLOR_MATCHING 276u        /* flag */
#define MELVDRV_CAP_ICM_TYPES 277u             /* list */
#define MELVDRV_CAP_ICM_INTENTS 278u           /* list */
#define MELVDRV_CAP_ICM_INTENT_NAMES 279u      /* names(64) */
#define MELVDRV_CAP_PRINTER_SIDE 280u          /* flag */
#define MELVDRV_CAP_COLOR_MATCHING_MODES 281u  /* list: modes, then 200 + each profile */
#define MELVDRV_CAP_COLOR_MATCHING_MODE_NAMES 282u /* names(64) */

/* ---- The all-capabilities block ---------------------------------------- */

typedef char MelvDrvName24[24];
typedef char MelvDrvName64[64];
typedef char MelvDrvName260[260];
typedef struct MelvDrvExtent {
  int32_t lWidth; /* tenths of a millimetre */
  int32_t lLength;
} MelvDrvExtent;

/* The answers of about 140 capability codes at once (code 0x80000001),
 * 1144 bytes, little-endian; the code of each field in its comment. A group
 * is fetched only when the status code it describes is supported (its bit
 * in the code 0 answer at pSupportedStatus); fields of groups not fetched,
 * lists with a count of 0 and the reserved words stay 0. Every list lives
 * in a block of its own that belongs to this block: give the block back
 * with code 0x80000002, which frees them all. The block lies below 2 GiB,
 * so its address is the 32-bit answer of code 0x80000001. */
typedef struct AllCapabilities {
  uint8_t *pSupportedStatus; /* a copy of the code 0 answer */
  int32_t lAlways;           /* 1 */
  uint32_t cDefaultSources;  /* 2 */
  int32_t *pDefaultSources;
  uint32_t cDefaultSourceNames; /* 3 */
  uint32_t dwReserved28;
  MelvDrvName24 *pDefaultSourceNames;
  uint32_t cMediaTypes; /* 4 */
  uint32_t dwReserved44;
  int32_t *pMediaTypes;
  uint32_t cMediaTypeNames; /* 5 */
  uint32_t dwReserved60;
  MelvDrvName64 *pMediaTypeNames;
  uint32_t cOutputTrays; /* 6 */
  uint32_t dwReserved76;
  int32_t *pOutputTrays;
  uint32_t cOutputTrayNames; /* 7 */
  uint32_t dwReserved92;
  MelvDrvName64 *pOutputTrayNames;
  int32_t lColor;     /* 8 */
  int32_t lLandscape; /* 9 */
  uint32_t cPapers;   /* 10 */
  uint32_t dwReserved116;
  int32_t *pPapers;
  uint32_t cPaperNames; /* 11 */
  uint32_t dwReserved132;
  MelvDrvName64 *pPaperNames;
  uint32_t cPaperExtents; /* 12 */
  uint32_t dwReserved148;
  MelvDrvExtent *pPaperExtents;
  uint16_t awCustomSizeMax[2]; /* 13 */
  uint16_t awCustomSizeMin[2]; /* 14 */
  uint32_t cOutputPapers;      /* 15 */
  uint32_t dwReserved172;
  int32_t *pOutputPapers;
  uint32_t cOutputPaperNames; /* 16 */
  uint32_t dwReserved188;
  MelvDrvName64 *pOutputPaperNames;
  int32_t lMaxCopies;      /* 17 */
  uint32_t cPrintMethods;  /* 18 */
  int32_t *pPrintMethods;
  int32_t lScaleTypes;     /* 19 */
  uint16_t awScaleMax[2];  /* 20 */
  uint16_t awScaleMin[2];  /* 21 */
  int32_t lCover;          /* 22 */
  int32_t lMarkSheet;      /* 23 */
  int32_t lNup;            /* 24 */
  int32_t lDuplex;         /* 25 */
  int32_t lMarginOddMax;   /* 26 */
  int32_t lMarginOddMin;   /* 27 */
  int32_t lMarginEvenMax;  /* 28 */
  int32_t lMarginEvenMin;  /* 29 */
  uint32_t cWatermarkKinds; /* 30 */
  int32_t *pWatermarkKinds;
  int32_t lWatermark;   /* 31 */
  uint32_t cStampIds;   /* 32 */
  int32_t *pStampIds;
  uint32_t cStampTexts; /* 33 */
  uint32_t dwReserved292;
  MelvDrvName64 *pStampTexts;
  int32_t lShiftMargin; /* 34 */
  int32_t lShiftXMax;   /* 35 */
  int32_t lShiftXMin;   /* 36 */
  int32_t lShiftYMax;   /* 37 */
  int32_t lShiftYMin;   /* 38 */
  uint32_t cSortTypes;  /* 39 */
  int32_t *pSortTypes;
  uint32_t cStapleTypes; /* 40 */
  uint32_t dwReserved340;
  int32_t *pStapleTypes;
  uint32_t cPunchTypes; /* 41 */
  uint32_t dwReserved356;
  int32_t *pPunchTypes;
  int32_t lOutputDirection; /* 42 */
  int32_t lOrderlyOutput;   /* 43 */
  int32_t lWhitePaper;      /* 44 */
  uint32_t cEmulations;     /* 45 */
  int32_t *pEmulations;
  int32_t lUserId;      /* 46 */
  uint32_t cPrintAreas; /* 47 */
  int32_t *pPrintAreas;
  int32_t lPaperRotation; /* 48 */
  int32_t lJobBinder;     /* 49 */
  int32_t lHardDisk;      /* 50 */
  int32_t lHardDisk2;     /* 51 */
  int32_t lStoredJobs;    /* 52 */
  int32_t lOverlayJobs;   /* 53 */
  uint32_t cResolutions;  /* 54 */
  uint32_t dwReserved436;
  int32_t *pResolutions;
  int32_t lColorPlanes;     /* 55 */
  uint32_t cMarkPaperTypes; /* 56 */
  int32_t *pMarkPaperTypes;
  int32_t lFunctionBit2;       /* 57 */
  uint32_t cStapleTypesEnabled; /* 66 */
  int32_t *pStapleTypesEnabled;
  uint32_t cPunchTypesEnabled; /* 67 */
  uint32_t dwReserved484;
  int32_t *pPunchTypesEnabled;
  int32_t lAdjustMode;   /* 60 */
  int32_t lAdjustObject; /* 257 */
  uint32_t cColorModes;  /* 61 */
  uint32_t dwReserved508;
  int32_t *pColorModes;
  int32_t lBrightness;       /* 62 */
  int32_t lBrightnessMax;    /* 258 */
  int32_t lBrightnessMin;    /* 259 */
  int32_t lContrast;         /* 63 */
  int32_t lContrastMax;      /* 260 */
  int32_t lContrastMin;      /* 261 */
  int32_t lSaturation;       /* 64 */
  int32_t lSaturationMax;    /* 262 */
  int32_t lSaturationMin;    /* 263 */
  int32_t lColorBalance;     /* 65 */
  int32_t lColorBalanceMax;  /* 264 */
  int32_t lColorBalanceMin;  /* 265 */
  uint32_t cPrintMacros;     /* 266 */
  uint32_t dwReserved572;
  int32_t *pPrintMacros;
  uint32_t cPrintMacroNames; /* 267 */
  uint32_t dwReserved588;
  MelvDrvName64 *pPrintMacroNames;
  uint32_t cBalanceMacros; /* 268 */
  uint32_t dwReserved604;
  int32_t *pBalanceMacros;
  uint32_t cBalanceMacroNames; /* 269 */
  uint32_t dwReserved620;
  MelvDrvName64 *pBalanceMacroNames;
  int32_t lUserMacro;   /* 270 */
  uint32_t cUserMacros; /* 271 */
  int32_t *pUserMacros;
  uint32_t cUserMacroNames; /* 272 */
  uint32_t dwReserved652;
  MelvDrvName64 *pUserMacroNames;
  int32_t lA4Fit;          /* 69 */
  int32_t lEcoColor;       /* 273 */
  int32_t lTonerSavePage;  /* 274 */
  uint32_t cTonerSaveValues; /* 275 */
  int32_t *pTonerSaveValues;
  int32_t lColorRevision;  /* 70 */
  int32_t lHeaderFooter;   /* 71 */
  int32_t lEmfSpool;       /* 72 */
  int32_t lImagePrint;     /* 73 */
  int32_t lVersion10;      /* 74 */
  uint32_t cFoldTypes;     /* 75 */
  int32_t *pFoldTypes;
  int32_t lSeparationCycleMax; /* 76 */
  uint32_t cStampPlanes;       /* 77 */
  int32_t *pStampPlanes;
  int32_t lWatermarkOrder;    /* 78 */
  int32_t lHeaderFooterOrder; /* 79 */
  int32_t lJobComplete;       /* 80 */
  int32_t lJobError;          /* 81 */
  int32_t lAuthentication;    /* 82 */
  int32_t lJobPasswordLength; /* 83 */
  int32_t lColorMatching;     /* 276 */
  uint32_t cIcmTypes;         /* 277 */
  int32_t *pIcmTypes;
  uint32_t cIcmIntents; /* 278 */
  uint32_t dwReserved780;
  int32_t *pIcmIntents;
  uint32_t cIcmIntentNames; /* 279 */
  uint32_t dwReserved796;
  MelvDrvName64 *pIcmIntentNames;
  int32_t lPrinterSide;          /* 280 */
  uint32_t cColorMatchingModes;  /* 281 */
  int32_t *pColorMatchingModes;
  uint32_t cColorMatchingModeNames; /* 282 */
  uint32_t dwReserved828;
  MelvDrvName64 *pColorMatchingModeNames;
  uint32_t cPresets; /* 85 */
  uint32_t dwReserved844;
  int32_t *pPresets;
  uint32_t cPresetNames; /* 86 */
  uint32_t dwReserved860;
  MelvDrvName64 *pPresetNames;
  int32_t lCopyProtect;          /* 84 */
  int32_t lPreview;              /* 87 */
  int32_t lManualTrayOrientation; /* 88 */
  int32_t lAuthenticationMode;   /* 89 */
  int32_t lUserNameLength;       /* 90 */
  int32_t lPasswordLength;       /* 91 */
  uint32_t cAuthenticationKinds; /* 92 */
  uint32_t dwReserved900;
  int32_t *pAuthenticationKinds;
  uint32_t cLoadShares; /* 93 */
  uint32_t dwReserved916;
  int32_t *pLoadShares;
  int32_t lIndexRotation; /* 94 */
  int32_t lVersion13;     /* 95 */
  int32_t lBackCover;     /* 96 */
  int32_t lReverseCover;  /* 97 */
  int32_t lCoverMedia;    /* 98 */
  int32_t lChapters;      /* 99 */
  int32_t lChapterMax;    /* 100 */
  int32_t lNupLayout;     /* 101 */
  int32_t lBookLayout;    /* 102 */
  uint32_t cDuplexTypesOn; /* 103 */
  int32_t *pDuplexTypesOn;
  uint32_t cDuplexTypes; /* 104 */
  uint32_t dwReserved980;
  int32_t *pDuplexTypes;
  uint32_t cNupKinds; /* 105 */
  uint32_t dwReserved996;
  int32_t *pNupKinds;
  uint32_t cNupTypesAll; /* 106 */
  uint32_t dwReserved1012;
  int32_t *pNupTypesAll;
  uint32_t cColors; /* 107 */
  uint32_t dwReserved1028;
  int32_t *pColors;
  int32_t lEdgeCorner;        /* 108 */
  uint32_t cCornerPositions;  /* 109 */
  int32_t *pCornerPositions;
  int32_t lMarginOverlap;   /* 110 */
  int32_t lCropMarks;       /* 111 */
  int32_t lCreepMargin;     /* 112 */
  int32_t lCreepInsideMax;  /* 113 */
  int32_t lCreepInsideMin;  /* 114 */
  int32_t lCreepOutsideMax; /* 115 */
  int32_t lCreepOutsideMin; /* 116 */
  int32_t lPaperFace;       /* 117 */
  int32_t lPageSeparation;  /* 118 */
  int32_t lNearStandard;    /* 119 */
  int32_t lReduceFont;      /* 120 */
  int32_t lJobPause;        /* 121 */
  int32_t lJobSave;         /* 122 */
  int32_t lJobPrintAndSave; /* 123 */
  int32_t alCustomSizeMax[2]; /* 124 */
  int32_t alCustomSizeMin[2]; /* 125 */
  int32_t lFolding;           /* 126 */
  uint32_t cMediaTypeLongNames; /* 127 */
  MelvDrvName260 *pMediaTypeLongNames;
} AllCapabilities;

/* ---- Exports ----------------------------------------------------------- */

MELVEXC_EXTERN_C_BEGIN

/* The interface version the printer's driver names ("MELVAPIVer" in section
 * "MELVAPI" of its data ini; 3 without it, at most 16), now requested for
 * the process; 0 for a null or empty name. */
MELVEXC_API int32_t MELVDrvCheckAPIVer(const char *pszPrinterName);
/* A new session on the printer, or 0. */
MELVEXC_API int32_t MELVDrvEnable(const char *pszPrinterName);
/* Closes the session; 1 always. */
MELVEXC_API int32_t MELVDrvDisable(MelvDrvHandle hSession);
/* Lowers the process's interface version to the caller's (pCaller->lVersion)
 * → 1; 0 for handle 0 or a null record. */
MELVEXC_API int32_t MELVDrvInit(MelvDrvHandle hSession, const MelvDrvCaller *pCaller);
/* Rebuilds the settings as the flags say and copies the device mode
 * (MELVDRV_DEVMODE_SIZE bytes) into pOut when it is not null → 1236, or -1. */
MELVEXC_API int32_t MELVDrvGetDevmode(MelvDrvHandle hSession, uint32_t dwFlags, void *pOut);
/* As MELVDrvGetDevmode; flags 8 alone merge pDevmodeIn, which is read only
 * within its dmSize + dmDriverExtra. */
MELVEXC_API int32_t MELVDrvGetDevmodeEx(MelvDrvHandle hSession, uint32_t dwFlags, void *pOut,
                                        const void *pDevmodeIn);
/* A capability by code; an unsupported code answers 0. */
MELVEXC_API int32_t MELVDrvGetCaps(MelvDrvHandle hSession, uint32_t dwCode, void *pData);
/* Settings by status code; an unsupported code answers -1, last error 2. */
MELVEXC_API int32_t MELVDrvSetStatus(MelvDrvHandle hSession, uint32_t dwCode, void *pRecord, void *pChanged,
                                     uint32_t dwMode);
MELVEXC_API int32_t MELVDrvGetStatus(MelvDrvHandle hSession, uint32_t dwCode, void *pRecord, uint32_t dwVersion);
/* The quality copy: the whole settings image kept (1) or the quality items
 * written back from it (1); 0 for handle 0. */
MELVEXC_API int32_t MELVDrvSaveQualityData(MelvDrvHandle hSession);
MELVEXC_API int32_t MELVDrvRestoreQualityData(MelvDrvHandle hSession);
/* The session's last error; -1 for handle 0 or an interface version of 8
 * or less. */
MELVEXC_API int32_t MELVDrvGetLastError(MelvDrvHandle hSession);

/* ---- The command-string interface ---------------------------------------
 * A handle on a printer takes job settings as PJL lines ("@PJL SET NAME =
 * VALUE" CR LF) and answers, as lines of the same form, what the printer's
 * rules changed. Results: 0 done; 1 the buffer is too small, the needed size
 * in pcbNeeded (for ExcSetCommandBase and ExcUpdateCommand: a change text is
 * waiting); -1 failure (no handle, no memory, no printer, malformed text);
 * -2 no command text, or a base without APLPAGESIZE, APLPAGELAYOUT, PAPER
 * and TRAY. pcbNeeded may be null and counts every NUL; lists are NUL-ended
 * words and a final NUL. Look-ups that find nothing answer 0 with a needed
 * size of 0. Text is narrow, in the system code page; nothing is stored. */
typedef struct MelvExcRecord *MelvExcHandle;

/* A handle on the printer, or null. */
MELVEXC_API MelvExcHandle ExcGetExclusive(const char *pszPrinterName);
/* Starts again from the printer's stored settings and applies the base. */
MELVEXC_API int32_t ExcSetCommandBase(MelvExcHandle hExc, const char *pszCommand, int32_t *pcbNeeded);
/* The kept command text, the program's commands with their current values. */
MELVEXC_API int32_t ExcGetCommandBase(MelvExcHandle hExc, int32_t cbBuffer, char *pBuffer, int32_t *pcbNeeded);
/* One command line applied to the base. */
MELVEXC_API int32_t ExcUpdateCommand(MelvExcHandle hExc, const char *pszCommand, int32_t *pcbNeeded);
/* The change text, fetched once. */
MELVEXC_API int32_t ExcGetCommandChange(MelvExcHandle hExc, int32_t cbBuffer, char *pBuffer, int32_t *pcbNeeded);
/* The words of a job command; with bAllowedOnly those the rules take as they
 * are (needs a base holding the command). */
MELVEXC_API int32_t ExcGetCommandValue(MelvExcHandle hExc, const char *pszName, int32_t bAllowedOnly,
                                       int32_t cbBuffer, char *pBuffer, int32_t *pcbNeeded);
/* The words of an installed option; the word of a printer value. */
MELVEXC_API int32_t ExcGetPrinterOption(MelvExcHandle hExc, const char *pszName, int32_t cbBuffer, char *pBuffer,
                                        int32_t *pcbNeeded);
MELVEXC_API int32_t ExcGetPrinterValue(MelvExcHandle hExc, const char *pszName, int32_t cbBuffer, char *pBuffer,
                                       int32_t *pcbNeeded);
/* The stored watermarks as blocks of lines: text ones for 0, image ones
 * otherwise. */
MELVEXC_API int32_t ExcGetWaterMarkList(MelvExcHandle hExc, int32_t lKind, int32_t cbBuffer, char *pBuffer,
                                        int32_t *pcbNeeded);
MELVEXC_API void ExcFreeExclusive(MelvExcHandle hExc);
/* The per-printer ini's path. */
MELVEXC_API int32_t ExcGetIniFileName(const char *pszPrinterName, int32_t cbBuffer, char *pBuffer,
                                      int32_t *pcbNeeded);
/* The printer's device mode in its 8-bit form (1172 bytes); mode 1 only. */
MELVEXC_API int32_t ExcGetDriverDevmode(const char *pszPrinterName, int32_t lMode, int32_t cbBuffer, void *pDevmode,
                                        int32_t *pcbNeeded);

MELVEXC_EXTERN_C_END

/* ---- Layouts ----------------------------------------------------------- */

MELVEXC_STATIC_ASSERT(sizeof(MelvDrvCaller) == 8 && offsetof(MelvDrvCaller, lVersion) == 4, "caller record");
MELVEXC_STATIC_ASSERT(sizeof(MelvDrvExtent) == 8, "extent");
MELVEXC_STATIC_ASSERT(sizeof(AllCapabilities) == 1144, "AllCapabilities");
MELVEXC_STATIC_ASSERT(offsetof(AllCapabilities, lAlways) == 8 && offsetof(AllCapabilities, pDefaultSources) == 16 &&
                          offsetof(AllCapabilities, pDefaultSourceNames) == 32 &&
                          offsetof(AllCapabilities, pMediaTypes) == 48 &&
                          offsetof(AllCapabilities, pOutputTrayNames) == 96 && offsetof(AllCapabilities, lColor) == 104 &&
                          offsetof(AllCapabilities, pPapers) == 120 && offsetof(AllCapabilities, pPaperExtents) == 152 &&
                          offsetof(AllCapabilities, awCustomSizeMax) == 160 &&
                          offsetof(AllCapabilities, cOutputPapers) == 168 &&
                          offsetof(AllCapabilities, lMaxCopies) == 200 &&
                          offsetof(AllCapabilities, pPrintMethods) == 208 &&
                          offsetof(AllCapabilities, lScaleTypes) == 216,
                      "AllCapabilities: codes 1 to 19");
MELVEXC_STATIC_ASSERT(offsetof(AllCapabilities, lMarginEvenMin) == 256 &&
                          offsetof(AllCapabilities, pWatermarkKinds) == 264 &&
                          offsetof(AllCapabilities, lWatermark) == 272 && offsetof(AllCapabilities, pStampIds) == 280 &&
                          offsetof(AllCapabilities, pStampTexts) == 296 &&
                          offsetof(AllCapabilities, lShiftMargin) == 304 &&
                          offsetof(AllCapabilities, cSortTypes) == 324 && offsetof(AllCapabilities, pSortTypes) == 328 &&
                          offsetof(AllCapabilities, pPunchTypes) == 360 &&
                          offsetof(AllCapabilities, cEmulations) == 380 &&
                          offsetof(AllCapabilities, pEmulations) == 384 &&
                          offsetof(AllCapabilities, pPrintAreas) == 400 &&
                          offsetof(AllCapabilities, lOverlayJobs) == 428 &&
                          offsetof(AllCapabilities, pResolutions) == 440 &&
                          offsetof(AllCapabilities, pMarkPaperTypes) == 456 &&
                          offsetof(AllCapabilities, lFunctionBit2) == 464,
                      "AllCapabilities: codes 26 to 57");
MELVEXC_STATIC_ASSERT(offsetof(AllCapabilities, pStapleTypesEnabled) == 472 &&
                          offsetof(AllCapabilities, pPunchTypesEnabled) == 488 &&
                          offsetof(AllCapabilities, lAdjustMode) == 496 &&
                          offsetof(AllCapabilities, pColorModes) == 512 &&
                          offsetof(AllCapabilities, lColorBalanceMin) == 564 &&
                          offsetof(AllCapabilities, pPrintMacros) == 576 &&
                          offsetof(AllCapabilities, pBalanceMacroNames) == 624 &&
                          offsetof(AllCapabilities, lUserMacro) == 632 &&
                          offsetof(AllCapabilities, pUserMacros) == 640 &&
                          offsetof(AllCapabilities, pUserMacroNames) == 656 &&
                          offsetof(AllCapabilities, lA4Fit) == 664 &&
                          offsetof(AllCapabilities, pTonerSaveValues) == 680 &&
                          offsetof(AllCapabilities, lColorRevision) == 688 &&
                          offsetof(AllCapabilities, pFoldTypes) == 712 &&
                          offsetof(AllCapabilities, pStampPlanes) == 728 &&
                          offsetof(AllCapabilities, lJobPasswordLength) == 756,
                      "AllCapabilities: codes 60 to 83 and 257 to 275");
MELVEXC_STATIC_ASSERT(offsetof(AllCapabilities, lColorMatching) == 760 && offsetof(AllCapabilities, pIcmTypes) == 768 &&
                          offsetof(AllCapabilities, pIcmIntentNames) == 800 &&
                          offsetof(AllCapabilities, pColorMatchingModes) == 816 &&
                          offsetof(AllCapabilities, pColorMatchingModeNames) == 832 &&
                          offsetof(AllCapabilities, pPresets) == 848 &&
                          offsetof(AllCapabilities, pPresetNames) == 864 &&
                          offsetof(AllCapabilities, lCopyProtect) == 872 &&
                          offsetof(AllCapabilities, lPasswordLength) == 892 &&
                          offsetof(AllCapabilities, pAuthenticationKinds) == 904 &&
                          offsetof(AllCapabilities, pLoadShares) == 920 &&
                          offsetof(AllCapabilities, lChapterMax) == 952 &&
                          offsetof(AllCapabilities, pDuplexTypesOn) == 968 &&
                          offsetof(AllCapabilities, pNupTypesAll) == 1016 &&
                          offsetof(AllCapabilities, pColors) == 1032 && offsetof(AllCapabilities, lEdgeCorner) == 1040 &&
                          offsetof(AllCapabilities, pCornerPositions) == 1048 &&
                          offsetof(AllCapabilities, lCreepOutsideMin) == 1080 &&
                          offsetof(AllCapabilities, lJobPrintAndSave) == 1108 &&
                          offsetof(AllCapabilities, alCustomSizeMax) == 1112 &&
                          offsetof(AllCapabilities, alCustomSizeMin) == 1120 &&
                          offsetof(AllCapabilities, lFolding) == 1128 &&
                          offsetof(AllCapabilities, cMediaTypeLongNames) == 1132 &&
                          offsetof(AllCapabilities, pMediaTypeLongNames) == 1136,
                      "AllCapabilities: codes 84 to 127 and 276 to 282");

/* ---- Status codes --------------------------------------------------------
 * MELVDrvSetStatus and MELVDrvGetStatus by code, with the record each takes.
 * Codes 37 and 44 are not served; 258-261 are served by code 262's records;
 * codes of a version's first range above 79 have no record. */
#define MELVDRV_STATUS_SETTINGS_FILE 1u      /* MelvStatusSettingsFile */
#define MELVDRV_STATUS_DEFAULT_SOURCE 2u     /* MelvStatusValues: value */
#define MELVDRV_STATUS_MEDIA_TYPE 3u
#define MELVDRV_STATUS_OUTPUT_TRAY 4u
#define MELVDRV_STATUS_COLOR 5u
#define MELVDRV_STATUS_ORIENTATION 6u
#define MELVDRV_STATUS_PAPER_SIZE 7u         /* paper, width, length, orientation (version 2) */
#define MELVDRV_STATUS_OUTPUT_PAPER 8u       /* paper, width, length, orientation (version 3) */
#define MELVDRV_STATUS_COPIES 9u
#define MELVDRV_STATUS_JOB_TYPE 10u          /* MelvStatusJob */
#define MELVDRV_STATUS_SCALE 11u             /* type, horizontal, vertical, centering; on */
#define MELVDRV_STATUS_COVER 12u             /* type, tray; on */
#define MELVDRV_STATUS_MARK_SHEET 13u        /* type, tray; on */
#define MELVDRV_STATUS_NUP 14u               /* type, line (version 2); on */
#define MELVDRV_STATUS_DUPLEX 15u            /* type, odd margin, even margin; on */
#define MELVDRV_STATUS_WATERMARK 16u         /* MelvStatusWatermark */
#define MELVDRV_STATUS_WATERMARK_SELECT 17u  /* number (stamp + 1, 256 the current watermark); on */
#define MELVDRV_STATUS_MARGIN_SHIFT 18u      /* direction, horizontal, vertical */
#define MELVDRV_STATUS_SORT 19u              /* sort, separation sheet, cycle; on */
#define MELVDRV_STATUS_STAPLE 20u            /* type; on */
#define MELVDRV_STATUS_PUNCH 21u             /* type; on */
#define MELVDRV_STATUS_USER_ID 26u           /* MelvStatusJob, first layout */
#define MELVDRV_STATUS_ROTATION 28u          /* rotation, mode, n-up layout, book layout */
#define MELVDRV_STATUS_RESOLUTION 34u
#define MELVDRV_STATUS_PLANES 35u            /* cyan, magenta, yellow, black */
#define MELVDRV_STATUS_ADJUST_MODE 38u
#define MELVDRV_STATUS_COLOR_MODE 39u        /* MelvStatusColor */
#define MELVDRV_STATUS_BRIGHTNESS 40u
#define MELVDRV_STATUS_CONTRAST 41u
#define MELVDRV_STATUS_SATURATION 42u
#define MELVDRV_STATUS_COLOR_BALANCE 43u
#define MELVDRV_STATUS_COLOR_REVISION 46u
#define MELVDRV_STATUS_HEADER_FOOTER 47u     /* MelvStatusHeaderFooter */
#define MELVDRV_STATUS_COMMAND 50u           /* MelvStatusCommand */
#define MELVDRV_STATUS_FOLD 51u              /* type; on */
#define MELVDRV_STATUS_AUTHENTICATION_MODE 54u
#define MELVDRV_STATUS_COPY_PROTECT 55u      /* MelvStatusCopyProtect */
#define MELVDRV_STATUS_PRESET 56u            /* MelvStatusSettingsFile */
#define MELVDRV_STATUS_AUTHENTICATION 59u    /* MelvStatusAuthentication */
#define MELVDRV_STATUS_NETWORK_KEY 60u       /* MelvStatusNetworkKey */
#define MELVDRV_STATUS_LOAD_SHARE 61u
#define MELVDRV_STATUS_TRAY 63u              /* MelvStatusTray */
#define MELVDRV_STATUS_BACK_COVER 64u        /* mode, tray, outside */
#define MELVDRV_STATUS_REVERSE_COVER 65u
#define MELVDRV_STATUS_COVER_MEDIA 66u
#define MELVDRV_STATUS_CHAPTERS 67u          /* MelvStatusChapter */
#define MELVDRV_STATUS_ADJUST_OBJECT 257u
#define MELVDRV_STATUS_USER_MACRO 262u       /* print, balance, user macro; on */
#define MELVDRV_STATUS_ECO_COLOR 263u
#define MELVDRV_STATUS_TONER_SAVE 264u
/* Modes of MELVDrvSetStatus for a record newer than the library knows. */
#define MELVDRV_SET_TAKE_NEWER 1u            /* taken at the newest layout; the answer is that layout */
#define MELVDRV_SET_REFUSE_NEWER 2u          /* nothing set; the answer is the newest layout */

/* ---- Status records ------------------------------------------------------
 * The value records of MELVDrvSetStatus and MELVDrvGetStatus: packed,
 * little-endian, the layout version the caller speaks in the first field.
 * Texts are narrow, in the system code page, ended inside their fields; a
 * text without its end inside the field is refused. Lengths are in tenths
 * of a millimetre. A record is read only within its layout's size. */

#pragma pack(push, 1)

/* Most codes: up to six values at +4 and an on flag at +28 for codes with
 * a switch. Codes 7 and 8: paper, width, length, orientation; 11: type,
 * horizontal, vertical, centering; 14: type, line; 15: type, odd margin,
 * even margin; 19: sort, separation sheet, cycle; 28: rotation, mode,
 * n-up layout, book layout; 35: four planes; 64/65: mode, tray, outside;
 * 79: type, detail, flags; 262: print, balance, user macro. */
typedef struct MelvStatusValues {
  uint32_t dwVersion;
  uint32_t adwValue[6];
  uint32_t dwOn;
} MelvStatusValues;

/* Codes 39-43, 46, 267, 269: +8 the value; a get fills the item and its
 * text, line and image variants (code 43: red, green, blue, then each
 * variant's three). */
typedef struct MelvStatusColor {
  uint32_t dwVersion;
  uint32_t dwReserved;
  int16_t asValue[12];
} MelvStatusColor;

/* Codes 1 (settings file) and 56 (preset). */
#define MELVDRV_PATH_CHARS 260
typedef struct MelvStatusSettingsFile {
  uint32_t dwVersion;
  char szPath[MELVDRV_PATH_CHARS];
  char szName[37];
  char szComment[513];
  uint8_t abReserved814[2];
  int32_t lPresetNumber; /* code 56, 1-based */
  uint32_t dwReserved820;
} MelvStatusSettingsFile;

/* Code 10 (job type) in its three layouts (392, 408, 484 bytes); code 26
 * uses the first. */
typedef struct MelvStatusJob {
  uint32_t dwVersion;
  uint32_t dwJobType;
  uint32_t dwFlags;
  char szUserId[9];
  char szJobPassword[5];
  char szStoredPassword[5];
  char szOwnerName[17];
  char szDocumentName[17];
  char szMergeFileName[65];
  char szOverlayPath[MELVDRV_PATH_CHARS];
  char szJobPassword8[9];    /* version 2 */
  char szStoredPassword8[9];
  char szDocumentName8[17];  /* version 3 */
  char szDocumentName9[17];
  char szStoredPassword9[9];
  char szDocumentName10[17];
  char szStoredPassword10[9];
  uint8_t abReserved477[3];
  uint32_t dwSharedPrintData;
} MelvStatusJob;
#define MELVDRV_JOB_SIZE_V1 392
#define MELVDRV_JOB_SIZE_V2 408
#define MELVDRV_JOB_SIZE_V3 484

/* Code 16 (the current watermark) in its three layouts (372, 412, 420). */
typedef struct MelvStatusWatermark {
  uint32_t dwVersion;
  uint32_t dwKind;
  uint32_t dwPosition;
  uint32_t dwOpaque;
  uint32_t dwPage;
  uint32_t dwFontStyle;
  uint32_t dwEffect;
  uint32_t dwColor;
  uint32_t dwDensity;
  uint32_t dwFontSize;
  uint32_t dwAngle;
  char szText[33];
  char szFontName[32];
  char szImage[263];
  uint32_t dwLinePitch; /* version 2 */
  uint32_t dwTextPattern;
  uint32_t dwTilePattern;
  uint32_t dwTileColor;
  uint32_t dwTileDensity;
  uint32_t dwTileMask;
  uint32_t dwFlags;
  uint32_t dwSecretPattern;
  uint32_t adwReserved404[2];
  uint32_t dwTwoPlane; /* version 3 */
  uint32_t dwOrder;
} MelvStatusWatermark;
#define MELVDRV_WATERMARK_SIZE_V1 372
#define MELVDRV_WATERMARK_SIZE_V2 412
#define MELVDRV_WATERMARK_SIZE_V3 420

/* Code 47 (header and footer; 104 and 108 bytes). */
typedef struct MelvStatusHeaderFooter {
  uint32_t dwVersion;
  uint32_t dwFlags; /* bit 0 date, 1 page number, 2 text */
  char szFontName[32];
  uint32_t dwFontSize;
  uint32_t dwDatePosition;
  uint32_t dwDateForm;
  uint32_t dwPagePosition;
  uint32_t dwPageForm;
  uint32_t dwTextPosition;
  uint32_t dwTextForm;
  char szText[36];
  uint32_t dwOrder; /* version 2 */
} MelvStatusHeaderFooter;

/* Code 50 (driver commands by sub-command). */
typedef struct MelvStatusCommand {
  uint32_t dwVersion;
  uint32_t dwSubCommand;
  union {
    char szVersion[32]; /* sub-command 0 */
    struct {
      uint8_t abReserved8[16];
      uint32_t dwValue;
      uint32_t dwValue2;
    } values;
  } u;
  char szText[MELVDRV_PATH_CHARS];
} MelvStatusCommand;

/* Code 55 (copy protection). */
typedef struct MelvStatusCopyProtect {
  uint32_t dwVersion;
  uint32_t dwMode;
  uint32_t dwColor;
  uint32_t dwDensity;
  uint32_t dwTileMask;
  uint32_t dwSwitchPattern;
  char szText[65];
  char szFontName[35];
  uint32_t dwFontSize;
  uint32_t dwFontStyle;
  uint32_t dwAngle;
  uint32_t dwPosition;
  uint32_t dwLinePitch;
  uint32_t dwReverse;
  uint32_t dwEdge;
  uint8_t abReserved152[20];
} MelvStatusCopyProtect;

/* Code 59 (authentication user and password) and 60 (network key). */
typedef struct MelvStatusAuthentication {
  uint32_t dwVersion;
  uint32_t dwMode;
  char szUserName[257];
  char szPassword[259];
} MelvStatusAuthentication;
typedef struct MelvStatusNetworkKey {
  uint32_t dwVersion;
  uint32_t dwMode;
  char szKey[33];
  uint8_t abReserved41[3];
} MelvStatusNetworkKey;

/* Code 63 (tray information). */
typedef struct MelvStatusTray {
  uint32_t dwVersion;
  uint32_t dwTray;
  uint32_t dwPaper;
  uint32_t dwOrientation;
  uint32_t dwMedia;
  uint32_t dwLock;
  int32_t alMargins1[4];
  int32_t alMargins2[4];
} MelvStatusTray;

/* Code 67 (chapters; 36 and 40 bytes). */
typedef struct MelvStatusChapter {
  uint32_t dwVersion;
  uint32_t dwOn;
  uint32_t dwOperation; /* 0 switch, 1 add, 2 delete, 3 delete all */
  uint32_t dwCount;
  uint32_t dwNumber;
  uint32_t dwStartPage;
  uint32_t dwKind;
  uint32_t dwTray;
  uint32_t dwSide;
  uint32_t dwEndPage; /* version 2 */
} MelvStatusChapter;

#pragma pack(pop)

MELVEXC_STATIC_ASSERT(sizeof(MelvStatusValues) == 32 && offsetof(MelvStatusValues, dwOn) == 28, "values record");
MELVEXC_STATIC_ASSERT(sizeof(MelvStatusColor) == 32 && offsetof(MelvStatusColor, asValue) == 8, "colour record");
MELVEXC_STATIC_ASSERT(sizeof(MelvStatusSettingsFile) == 824 && offsetof(MelvStatusSettingsFile, szName) == 264 &&
                          offsetof(MelvStatusSettingsFile, szComment) == 301 &&
                          offsetof(MelvStatusSettingsFile, lPresetNumber) == 816,
                      "settings-file record");
MELVEXC_STATIC_ASSERT(sizeof(MelvStatusJob) == 484 && offsetof(MelvStatusJob, szUserId) == 12 &&
                          offsetof(MelvStatusJob, szJobPassword) == 21 &&
                          offsetof(MelvStatusJob, szStoredPassword) == 26 &&
                          offsetof(MelvStatusJob, szOwnerName) == 31 && offsetof(MelvStatusJob, szDocumentName) == 48 &&
                          offsetof(MelvStatusJob, szMergeFileName) == 65 &&
                          offsetof(MelvStatusJob, szOverlayPath) == 130 &&
                          offsetof(MelvStatusJob, szJobPassword8) == 390 &&
                          offsetof(MelvStatusJob, szStoredPassword8) == 399 &&
                          offsetof(MelvStatusJob, szDocumentName8) == 408 &&
                          offsetof(MelvStatusJob, szDocumentName9) == 425 &&
                          offsetof(MelvStatusJob, szStoredPassword9) == 442 &&
                          offsetof(MelvStatusJob, szDocumentName10) == 451 &&
                          offsetof(MelvStatusJob, szStoredPassword10) == 468 &&
                          offsetof(MelvStatusJob, dwSharedPrintData) == 480,
                      "job record");
MELVEXC_STATIC_ASSERT(sizeof(MelvStatusWatermark) == 420 && offsetof(MelvStatusWatermark, dwAngle) == 40 &&
                          offsetof(MelvStatusWatermark, szText) == 44 &&
                          offsetof(MelvStatusWatermark, szFontName) == 77 &&
                          offsetof(MelvStatusWatermark, szImage) == 109 &&
                          offsetof(MelvStatusWatermark, dwLinePitch) == 372 &&
                          offsetof(MelvStatusWatermark, dwFlags) == 396 &&
                          offsetof(MelvStatusWatermark, dwSecretPattern) == 400 &&
                          offsetof(MelvStatusWatermark, dwTwoPlane) == 412,
                      "watermark record");
MELVEXC_STATIC_ASSERT(sizeof(MelvStatusHeaderFooter) == 108 && offsetof(MelvStatusHeaderFooter, dwFontSize) == 40 &&
                          offsetof(MelvStatusHeaderFooter, dwTextForm) == 64 &&
                          offsetof(MelvStatusHeaderFooter, szText) == 68,
                      "header and footer record");
MELVEXC_STATIC_ASSERT(sizeof(MelvStatusCommand) == 300 && offsetof(MelvStatusCommand, u.values.dwValue) == 24 &&
                          offsetof(MelvStatusCommand, u.values.dwValue2) == 28 &&
                          offsetof(MelvStatusCommand, szText) == 40,
                      "command record");
MELVEXC_STATIC_ASSERT(sizeof(MelvStatusCopyProtect) == 172 && offsetof(MelvStatusCopyProtect, szText) == 24 &&
                          offsetof(MelvStatusCopyProtect, szFontName) == 89 &&
                          offsetof(MelvStatusCopyProtect, dwFontSize) == 124 &&
                          offsetof(MelvStatusCopyProtect, dwEdge) == 148,
                      "copy-protection record");
MELVEXC_STATIC_ASSERT(sizeof(MelvStatusAuthentication) == 524 &&
                          offsetof(MelvStatusAuthentication, szPassword) == 265 && sizeof(MelvStatusNetworkKey) == 44,
                      "authentication records");
MELVEXC_STATIC_ASSERT(sizeof(MelvStatusTray) == 56 && offsetof(MelvStatusTray, alMargins1) == 24 &&
                          offsetof(MelvStatusTray, alMargins2) == 40,
                      "tray record");
MELVEXC_STATIC_ASSERT(sizeof(MelvStatusChapter) == 40 && offsetof(MelvStatusChapter, dwSide) == 32, "chapter record");

#endif
