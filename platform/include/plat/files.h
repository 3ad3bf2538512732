/* Files, folders, find handles and read-only file mapping.
 *
 * Paths are platform paths: "X:\a\b" or "\\server\share\a", at most
 * MAX_PATH - 1 characters. The layer keeps them platform-shaped and maps them
 * at one boundary to the host: drive X to $MELVPLAT_ROOT/drives/x, a UNC path
 * to $MELVPLAT_ROOT/unc/server/share. Components match a host name exactly,
 * else without regard to case; empty components and "." are skipped, ".."
 * never climbs above the drive root or the share, trailing dots and blanks of
 * a component are dropped as the platform drops them. A '/' (so any host
 * path), a NUL or one of <>:"|?* or a control character inside a component is
 * refused with ERROR_INVALID_NAME, as are relative paths: the layer models no
 * current directory. A drive exists when its folder exists; the system drive,
 * the Windows and system folders and the user's profile and temporary folders
 * of the settings are created on first use.
 *
 * The read-only attribute is modelled by the layer (the owner's write bit of
 * the host file) and enforced by it, also for root: a read-only file refuses
 * write access, deletion and replacement with ERROR_ACCESS_DENIED. Regular
 * files report FILE_ATTRIBUTE_ARCHIVE; the hidden and system attributes
 * are kept with the object's descriptor record (plat/security.h) and
 * reported by GetFileAttributesW, not by FindFirstFileW; the archive
 * attribute is accepted and not stored. Changing attributes passes the
 * object's access check (FILE_WRITE_ATTRIBUTES).
 *
 * Only regular files are opened: a FIFO, device or socket is refused with
 * ERROR_BAD_FILE_TYPE without waiting on it. No file larger than
 * PLAT_LARGEST_READ_FILE is read whole (ERROR_FILE_TOO_LARGE).
 *
 * Everything the layer makes under its state root is its owner's alone,
 * whatever the umask: folders 0700, files 0600 (0400 read-only).
 *
 * Share modes are accepted and not enforced. Under the manual clock every
 * write through the layer stamps the file's last-write time with the clock,
 * so copy-if-newer decisions follow the clock the tests move. */
#ifndef PLAT_FILES_H
#define PLAT_FILES_H

#include "plat/handles.h" /* CloseHandle */
#include "plat/types.h"

/* The most bytes read whole from one outside file (an ini, a settings file,
 * a description, a store): far above any real one, so a huge, sparse or
 * endless file is refused at once instead of filling the memory. */
#define PLAT_LARGEST_READ_FILE (64u * 1024u * 1024u)

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define GENERIC_EXECUTE 0x20000000u
#define GENERIC_ALL 0x10000000u
#define FILE_READ_DATA 0x0001u
#define FILE_WRITE_DATA 0x0002u
#define FILE_APPEND_DATA 0x0004u
#define FILE_READ_ATTRIBUTES 0x0080u
#define FILE_WRITE_ATTRIBUTES 0x0100u
#define DELETE 0x00010000u
#define SYNCHRONIZE 0x00100000u

#define FILE_SHARE_READ 0x1u
#define FILE_SHARE_WRITE 0x2u
#define FILE_SHARE_DELETE 0x4u

#define CREATE_NEW 1u
#define CREATE_ALWAYS 2u
#define OPEN_EXISTING 3u
#define OPEN_ALWAYS 4u
#define TRUNCATE_EXISTING 5u

#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_HIDDEN 0x00000002u
#define FILE_ATTRIBUTE_SYSTEM 0x00000004u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
/* A link (on the host: a symbolic link); FindFirstFileW reports it with
 * the attributes of what it points at. */
#define FILE_ATTRIBUTE_REPARSE_POINT 0x00000400u
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100u
#define FILE_ATTRIBUTE_NOT_CONTENT_INDEXED 0x00002000u
#define INVALID_FILE_ATTRIBUTES ((DWORD)0xFFFFFFFFu)
#define INVALID_FILE_SIZE ((DWORD)0xFFFFFFFFu)

#define FILE_FLAG_WRITE_THROUGH 0x80000000u
#define FILE_FLAG_RANDOM_ACCESS 0x10000000u
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000u
#define FILE_FLAG_BACKUP_SEMANTICS 0x02000000u

#define MOVEFILE_REPLACE_EXISTING 0x1u
#define MOVEFILE_COPY_ALLOWED 0x2u
#define MOVEFILE_DELAY_UNTIL_REBOOT 0x4u
#define MOVEFILE_WRITE_THROUGH 0x8u

#define PAGE_READONLY 0x02u
#define PAGE_READWRITE 0x04u
#define PAGE_WRITECOPY 0x08u
#define SEC_COMMIT 0x08000000u
#define FILE_MAP_COPY 0x0001u
#define FILE_MAP_WRITE 0x0002u
#define FILE_MAP_READ 0x0004u

/* Synchronous I/O only: a given record supplies the file position. */
typedef struct _OVERLAPPED {
  ULONG_PTR Internal;
  ULONG_PTR InternalHigh;
  DWORD Offset;
  DWORD OffsetHigh;
  HANDLE hEvent;
} OVERLAPPED, *LPOVERLAPPED;

typedef struct _WIN32_FIND_DATAW {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  WCHAR cFileName[MAX_PATH];
  WCHAR cAlternateFileName[14];
} WIN32_FIND_DATAW, *PWIN32_FIND_DATAW, *LPWIN32_FIND_DATAW;

/* What GetFileInformationByHandle tells of an open file. */
typedef struct _BY_HANDLE_FILE_INFORMATION {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD dwVolumeSerialNumber;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD nNumberOfLinks;
  DWORD nFileIndexHigh;
  DWORD nFileIndexLow;
} BY_HANDLE_FILE_INFORMATION, *PBY_HANDLE_FILE_INFORMATION, *LPBY_HANDLE_FILE_INFORMATION;

PLAT_STATIC_ASSERT(sizeof(OVERLAPPED) == 32, "OVERLAPPED is 32 bytes");
PLAT_STATIC_ASSERT(sizeof(BY_HANDLE_FILE_INFORMATION) == 52, "BY_HANDLE_FILE_INFORMATION is 52 bytes");
PLAT_STATIC_ASSERT(sizeof(WIN32_FIND_DATAW) == 592, "WIN32_FIND_DATAW is 592 bytes");

PLAT_EXTERN_C_BEGIN

/* Access 0 opens for the file's times and size only. An existing file under
 * CREATE_ALWAYS or OPEN_ALWAYS succeeds with last error ERROR_ALREADY_EXISTS.
 * Folders open only with FILE_FLAG_BACKUP_SEMANTICS. FILE_ATTRIBUTE_READONLY
 * on a new file makes it read-only after this handle. Injected failures:
 * PlatTestFailCall(PLAT_CALL_CREATE_FILE, ...).
 * CREATE_ALWAYS and TRUNCATE_EXISTING cut the existing file itself, as the
 * platform does: it keeps its identity, its other names (links) and the
 * handles others hold, which see the cut; the callers' settings and user
 * files, reached through the links their users made, rely on that. A file
 * another process may have loaded or mapped, or that may be a link of
 * another (a driver's files), is never opened for writing: its whole
 * replacement is written beside it and moved over it (MoveFileExW), as the
 * platform's spooler installs a driver, so its holders keep the old file and
 * a failed write leaves it whole. CopyFileW, the profile calls and the
 * layer's stores replace in one step so already. */
PLATAPI HANDLE WINAPI CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                                  LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                                  DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
/* Reads until nNumberOfBytesToRead or the end; TRUE with 0 bytes at the end. */
PLATAPI BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                             LPOVERLAPPED lpOverlapped);
/* Injected failures: PlatTestFailCall(PLAT_CALL_WRITE_FILE, ...), matched on the path
 * the handle was opened with. Named fault PLAT_FAULT_FILE_WRITE_CRASH: the
 * call writes half of its bytes and kills its own process (SIGKILL), for
 * crash tests. */
PLATAPI BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                              LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped);
/* Puts what was written through any handle of the file on the disk; needs
 * write access. A no-op that succeeds when platform.ini turns durable writes
 * off ([files] durable_writes = 0). */
PLATAPI BOOL WINAPI FlushFileBuffers(HANDLE hFile);
PLATAPI DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh);
/* The creation time is the host's birth time where it keeps one, else the
 * last-write time; SetFileTime cannot change it and ignores it. */
PLATAPI BOOL WINAPI GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime,
                                LPFILETIME lpLastWriteTime);
/* Attributes, the three times (as GetFileTime gives them), size, link
 * count, and the host's device and inode as volume serial number and file
 * index: all from one query of the host. */
PLATAPI BOOL WINAPI GetFileInformationByHandle(HANDLE hFile, LPBY_HANDLE_FILE_INFORMATION lpFileInformation);
/* Needs a handle opened with write or FILE_WRITE_ATTRIBUTES access. */
PLATAPI BOOL WINAPI SetFileTime(HANDLE hFile, const FILETIME *lpCreationTime, const FILETIME *lpLastAccessTime,
                                const FILETIME *lpLastWriteTime);

PLATAPI BOOL WINAPI DeleteFileW(LPCWSTR lpFileName);
/* Copies contents, last-write time and the read-only attribute; the target
 * is replaced in one step, so a failed copy leaves the old target. */
PLATAPI BOOL WINAPI CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists);
/* MOVEFILE_REPLACE_EXISTING replaces a file (never a folder); without it an
 * existing target fails with ERROR_ALREADY_EXISTS. MOVEFILE_WRITE_THROUGH
 * returns once the move is on the disk (the folders flushed; nothing when
 * durable writes are off, see FlushFileBuffers). Injected failures:
 * PlatTestFailCall(PLAT_CALL_MOVE_FILE, ...), matched on either path. */
PLATAPI BOOL WINAPI MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags);
PLATAPI BOOL WINAPI CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes);
/* Removes an empty folder (ERROR_DIR_NOT_EMPTY otherwise). */
PLATAPI BOOL WINAPI RemoveDirectoryW(LPCWSTR lpPathName);
PLATAPI DWORD WINAPI GetFileAttributesW(LPCWSTR lpFileName);
PLATAPI BOOL WINAPI SetFileAttributesW(LPCWSTR lpFileName, DWORD dwFileAttributes);
/* The normalised platform path; lpFilePart (when given) points at its last
 * component. The length without terminator, or the size needed with it. */
PLATAPI DWORD WINAPI GetFullPathNameW(LPCWSTR lpFileName, DWORD nBufferLength, LPWSTR lpBuffer, LPWSTR *lpFilePart);

/* '*' and '?' in the last component, compared without regard to case; a
 * pattern ending in ".*" also matches names without a dot and "*." only
 * matches them. Entries come in a stable order, "." and ".." first in a folder
 * below the root; the layer's own temporary and lock files never show. */
PLATAPI HANDLE WINAPI FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData);
PLATAPI BOOL WINAPI FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData);
PLATAPI BOOL WINAPI FindClose(HANDLE hFindFile);

/* Read-only mappings of a file: PAGE_READONLY (or PAGE_WRITECOPY, mapped
 * read-only) of a file handle opened for reading, unnamed, at most the file's
 * size; an empty file fails with ERROR_FILE_INVALID. A view stays valid after
 * both handles are closed and the file deleted, until UnmapViewOfFile.
 * Offsets are multiples of 65536. */
PLATAPI HANDLE WINAPI CreateFileMappingW(HANDLE hFile, LPSECURITY_ATTRIBUTES lpFileMappingAttributes, DWORD flProtect,
                                         DWORD dwMaximumSizeHigh, DWORD dwMaximumSizeLow, LPCWSTR lpName);
PLATAPI LPVOID WINAPI MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh,
                                    DWORD dwFileOffsetLow, SIZE_T dwNumberOfBytesToMap);
PLATAPI BOOL WINAPI UnmapViewOfFile(LPCVOID lpBaseAddress);

/* The layer's own: what identifies a file's or folder's present contents
 * (its device, inode, size and change time), for a caller that keeps an
 * answer drawn from them. Any later change of the file (or of a folder's
 * entries), in this process or another, gives another stamp, provided the
 * stamp was `settled` when taken: a change time that recent could be
 * followed by a change within the same clock tick that does not move it.
 * So an answer may be kept with a settled stamp taken before it was drawn,
 * and trusted while the stamp stays the same. FALSE with the file
 * functions' last error when the path names nothing. */
typedef struct PlatChangeStamp {
  ULONGLONG device;
  ULONGLONG inode;
  ULONGLONG size;
  LONGLONG changedSeconds;
  LONG changedNanoseconds;
  BOOL settled;
} PlatChangeStamp;
PLATAPI BOOL WINAPI PlatGetChangeStamp(LPCWSTR lpFileName, PlatChangeStamp *lpStamp);

PLAT_EXTERN_C_END

#endif
