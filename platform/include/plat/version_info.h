/* Version information: the version record (VS_VERSIONINFO) a module holds
 * as its RT_VERSION resource, read from the file without loading it.
 *
 * The record is a tree of nodes {WORD wLength (the node with its children,
 * in bytes), WORD wValueLength (bytes for binary values, characters with the
 * terminator for text), WORD wType (0 binary, 1 text), key (NUL-terminated
 * UTF-16), padding to 4, value, padding to 4, children}. The root's key is
 * "VS_VERSION_INFO" and its value the VS_FIXEDFILEINFO; its children are
 * "StringFileInfo" (a table per language and code page, such as "041104b0",
 * holding text values such as "FileVersion") and "VarFileInfo" (the value
 * "Translation": pairs of language and code page). */
#ifndef PLAT_VERSION_INFO_H
#define PLAT_VERSION_INFO_H

#include "plat/types.h"

#define VS_FFI_SIGNATURE 0xFEEF04BDu
#define VS_FFI_STRUCVERSION 0x00010000u
#define VS_FFI_FILEFLAGSMASK 0x0000003Fu
#define VOS_NT_WINDOWS32 0x00040004u
#define VFT_APP 0x00000001u
#define VFT_DLL 0x00000002u

/* 52 bytes. Versions are two DWORDs of two 16-bit parts each: 1.0.16.0 is
 * dwFileVersionMS 0x00010000, dwFileVersionLS 0x00100000. */
typedef struct tagVS_FIXEDFILEINFO {
  DWORD dwSignature;
  DWORD dwStrucVersion;
  DWORD dwFileVersionMS;
  DWORD dwFileVersionLS;
  DWORD dwProductVersionMS;
  DWORD dwProductVersionLS;
  DWORD dwFileFlagsMask;
  DWORD dwFileFlags;
  DWORD dwFileOS;
  DWORD dwFileType;
  DWORD dwFileSubtype;
  DWORD dwFileDateMS;
  DWORD dwFileDateLS;
} VS_FIXEDFILEINFO;

PLAT_EXTERN_C_BEGIN

/* The size of the file's version record; *lpdwHandle (may be NULL) is set
 * to 0. 0 with the file functions' error for a missing or unreadable file,
 * ERROR_RESOURCE_DATA_NOT_FOUND for a file without resources (also one that
 * is no ELF object) and ERROR_RESOURCE_TYPE_NOT_FOUND for one without a
 * version record, ERROR_INVALID_DATA for a record whose root length runs
 * past its end. The path may be a module's reserved name
 * (GetModuleFileNameW). */
PLATAPI DWORD WINAPI GetFileVersionInfoSizeW(LPCWSTR lptstrFilename, LPDWORD lpdwHandle);
/* Copies the version record into lpData. dwHandle is ignored. A dwLen below
 * the record's size fails with ERROR_INSUFFICIENT_BUFFER and copies nothing,
 * since a cut record could not be walked safely; other errors as above. */
PLATAPI BOOL WINAPI GetFileVersionInfoW(LPCWSTR lptstrFilename, DWORD dwHandle, DWORD dwLen, LPVOID lpData);
/* A value of a record that GetFileVersionInfoW filled: "\" is the
 * VS_FIXEDFILEINFO (length 52), "\VarFileInfo\Translation" the language and
 * code-page pairs, "\StringFileInfo\041104b0\FileVersion" a text (length in
 * characters with the terminator). Keys match without regard to case. FALSE
 * when the path names nothing or the record is malformed; *lplpBuffer then
 * is NULL and *puLen 0. */
PLATAPI BOOL WINAPI VerQueryValueW(LPCVOID pBlock, LPCWSTR lpSubBlock, LPVOID *lplpBuffer, PUINT puLen);

PLAT_EXTERN_C_END

PLAT_STATIC_ASSERT(sizeof(VS_FIXEDFILEINFO) == 52, "fixed file info");

#endif
