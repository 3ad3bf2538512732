/* The common open and save dialogs in their old (non-Explorer) form: the
 * platform's "comdlg32.dll", a built-in module of the loader
 * (plat/module.h) whose functions libmelvwin also exports.
 *
 * The dialog
 *   The standard controls of the old form: the name field (edt1, 1152), the
 *   file list (lst1, 1120: the files of the current folder that match the
 *   current pattern, sorted), the folder list (lst2, 1121: entry 0 the
 *   drive's root, "c:\", then each folder of the current path, the selected
 *   entry the current folder, then its subfolders), the file-type combo box
 *   (cmb1, 1136: the filter's descriptions), the drive combo box (cmb2,
 *   1137: "c:" and every other drive of the machine), the current folder
 *   (stc1, 1088), OK, Cancel and, with OFN_SHOWHELP, Help (pshHelp). With
 *   OFN_ENABLETEMPLATE the caller's template (lpTemplateName of hInstance)
 *   is the whole dialog and holds these controls; without it the layer's
 *   own is used. Folder and file lists that are owner-drawn are drawn by the
 *   dialog (the folders indented by depth).
 *
 * The hook (OFN_ENABLEHOOK)
 *   lpfnHook gets every message of the dialog before the dialog itself:
 *   WM_INITDIALOG (lParam the OPENFILENAMEW) once the lists are filled, the
 *   controls' WM_COMMAND, WM_HELP, WM_CONTEXTMENU... A non-zero answer takes
 *   the message: the dialog does nothing more with it (an answer of 1 to
 *   IDOK keeps the dialog open). The hook may send the dialog WM_COMMAND
 *   IDOK or IDCANCEL itself, and may end it already in WM_INITDIALOG.
 *
 * OK (IDOK, or Enter)
 *   With the folder list focused: into its selected folder. Otherwise the
 *   name field decides: a name holding '*' or '?' becomes the pattern (its
 *   folder part, if any, the current folder) and the dialog stays; a folder
 *   moves into that folder; any other name, taken as it is when it begins
 *   with '\' or a drive, else in the current folder, with ".lpstrDefExt"
 *   added when it has no extension, ends the dialog: lpstrFile gets the
 *   path, nFileOffset where its name begins and nFileExtension where its
 *   extension begins (the terminator's offset without one), lpstrFileTitle
 *   the name, nFilterIndex the file type chosen. OFN_PATHMUSTEXIST,
 *   OFN_FILEMUSTEXIST, OFN_OVERWRITEPROMPT and OFN_CREATEPROMPT ask or warn
 *   with a message box first (plat/user_script.h records it). With
 *   OFN_ALLOWMULTISELECT names separated by blanks give "folder name1
 *   name2 ..." with nFileOffset at the first name.
 *
 * Results: TRUE when a name was chosen. FALSE with CommDlgExtendedError 0
 * when cancelled; FNERR_BUFFERTOOSMALL when the path does not fit nMaxFile
 * (the first two bytes of lpstrFile then hold the size needed, in
 * characters); CDERR_STRUCTSIZE for a wrong lStructSize, CDERR_NOHOOK for
 * OFN_ENABLEHOOK without a hook, CDERR_FINDRESFAILURE for a template that
 * is not there, CDERR_INITIALIZATION for no file buffer or the Explorer
 * form with a hook or template (the layer draws the old form only),
 * CDERR_DIALOGFAILURE when the dialog cannot be made.
 *
 * Short names are the long ones: the layer's disks have no 8.3 names, so
 * OFN_NOLONGNAMES changes nothing but the form of several names. */
#ifndef PLAT_COMMDLG_H
#define PLAT_COMMDLG_H

#include "plat/dialog.h"
#include "plat/window.h"

typedef UINT_PTR(CALLBACK *LPOFNHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

typedef struct tagOFNW {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  LPCWSTR lpstrFilter;
  LPWSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;
  LPWSTR lpstrFile;
  DWORD nMaxFile;
  LPWSTR lpstrFileTitle;
  DWORD nMaxFileTitle;
  LPCWSTR lpstrInitialDir;
  LPCWSTR lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  LPCWSTR lpstrDefExt;
  LPARAM lCustData;
  LPOFNHOOKPROC lpfnHook;
  LPCWSTR lpTemplateName;
  void *pvReserved;
  DWORD dwReserved;
  DWORD FlagsEx;
} OPENFILENAMEW, *LPOPENFILENAMEW;
#define OPENFILENAME_SIZE_VERSION_400W 136

#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_SHOWHELP 0x00000010
#define OFN_ENABLEHOOK 0x00000020
#define OFN_ENABLETEMPLATE 0x00000040
#define OFN_ENABLETEMPLATEHANDLE 0x00000080
#define OFN_NOVALIDATE 0x00000100
#define OFN_ALLOWMULTISELECT 0x00000200
#define OFN_EXTENSIONDIFFERENT 0x00000400
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_CREATEPROMPT 0x00002000
#define OFN_NOREADONLYRETURN 0x00008000
#define OFN_NONETWORKBUTTON 0x00020000
#define OFN_NOLONGNAMES 0x00040000
#define OFN_EXPLORER 0x00080000

/* The controls of the old form. */
#define chx1 0x0410
#define pshHelp 0x040e
#define stc1 0x0440
#define stc2 0x0441
#define stc3 0x0442
#define stc4 0x0443
#define lst1 0x0460
#define lst2 0x0461
#define cmb1 0x0470
#define cmb2 0x0471
#define edt1 0x0480

/* CommDlgExtendedError */
#define CDERR_STRUCTSIZE 0x0001
#define CDERR_INITIALIZATION 0x0002
#define CDERR_NOTEMPLATE 0x0003
#define CDERR_NOHINSTANCE 0x0004
#define CDERR_FINDRESFAILURE 0x0006
#define CDERR_MEMALLOCFAILURE 0x0009
#define CDERR_NOHOOK 0x000B
#define CDERR_DIALOGFAILURE 0xFFFF
#define FNERR_SUBCLASSFAILURE 0x3001
#define FNERR_INVALIDFILENAME 0x3002
#define FNERR_BUFFERTOOSMALL 0x3003

typedef BOOL(WINAPI *PFN_GetOpenFileNameW)(LPOPENFILENAMEW);
typedef DWORD(WINAPI *PFN_CommDlgExtendedError)(void);

PLAT_EXTERN_C_BEGIN

PLATAPI BOOL WINAPI GetOpenFileNameW(LPOPENFILENAMEW lpofn);
PLATAPI BOOL WINAPI GetSaveFileNameW(LPOPENFILENAMEW lpofn);
/* The reason the calling thread's last common dialog failed, 0 when it was
 * cancelled or succeeded. */
PLATAPI DWORD WINAPI CommDlgExtendedError(void);

PLAT_EXTERN_C_END

PLAT_STATIC_ASSERT(sizeof(OPENFILENAMEW) == 152, "OPENFILENAMEW is 152 bytes");

#endif
