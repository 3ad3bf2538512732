/* Dialogs from templates, message boxes, menus, help, the clipboard and the
 * small calls of the driver UI (libmelvwin).
 *
 * Dialog templates
 *   A dialog resource (RT_DIALOG) is a DLGTEMPLATEEX, compiled by melvres
 *   from a readable source (tools/melvres/templates.cpp tells the form):
 *
 *     WORD dlgVer = 1, WORD signature = 0xFFFF, DWORD helpID, DWORD exStyle,
 *     DWORD style, WORD cDlgItems, short x, y, cx, cy,
 *     menu, class, title   (each: 0x0000 none, 0xFFFF + WORD ordinal,
 *                           or a NUL-terminated UTF-16 text)
 *     with DS_SETFONT: WORD pointsize, WORD weight, BYTE italic,
 *                      BYTE charset, typeface text
 *     then cDlgItems items, each DWORD-aligned:
 *     DWORD helpID, DWORD exStyle, DWORD style, short x, y, cx, cy,
 *     DWORD id, class (ordinal 0x80 BUTTON, 0x81 EDIT, 0x82 STATIC,
 *     0x83 LISTBOX, 0x84 SCROLLBAR, 0x85 COMBOBOX, or a class name),
 *     title (text or ordinal), WORD extraCount, extraCount bytes (handed
 *     to WM_CREATE as lpCreateParams).
 *
 *   Every length, count and text is checked against the template's size
 *   before anything is created: a template cut short, counts or texts
 *   running past its end, texts without a terminator, a class no one
 *   registered, or an item whose window refuses its creation are refused
 *   with ERROR_RESOURCE_DATA_NOT_FOUND (the data ends early) or
 *   ERROR_INVALID_DATA (it is malformed), and nothing is left created.
 *
 * Dialog units
 *   Positions and sizes in a template are dialog units: a quarter of the
 *   dialog font's average character width across, an eighth of its height
 *   down. The font is the template's point size at 96 dots per inch in the
 *   layer's face (plat/window.h); without DS_SETFONT the system font of 8
 *   points. MapDialogRect converts.
 *
 * The dialog manager
 *   Dialogs are windows of class "#32770" whose procedure is DefDlgProcW.
 *   Creating one sends, in order: WM_SETFONT to each control with the
 *   dialog's font, WM_MEASUREITEM for each owner-drawn list or combo box
 *   (so they reach the dialog procedure before WM_INITDIALOG), then
 *   WM_INITDIALOG with the creation parameter; answering TRUE gives the
 *   focus to the first WS_TABSTOP control. DefDlgProcW first offers each
 *   message to the dialog procedure (DWLP_DLGPROC); a TRUE answer ends it
 *   and the result is DWLP_MSGRESULT for the messages that carry one,
 *   else the procedure's. Otherwise it handles WM_CLOSE (WM_COMMAND
 *   IDCANCEL), DM_GETDEFID, DM_SETDEFID, WM_NEXTDLGCTL, WM_CTLCOLOR*, and
 *   passes the rest to DefWindowProcW.
 *
 * Modal dialogs
 *   DialogBoxParamW disables the owner, shows the dialog and runs the
 *   queue (GetMessageW, IsDialogMessageW, TranslateMessage,
 *   DispatchMessageW) until EndDialog; then it enables the owner, destroys
 *   the dialog and answers EndDialog's result. EndDialog may be called from
 *   any nested message. When the scripted user has nothing more to do while
 *   the dialog is still open, the layer closes it as a person would
 *   (WM_CLOSE), and ends it with IDCANCEL itself when that was ignored, so a
 *   test never hangs. */
#ifndef PLAT_DIALOG_H
#define PLAT_DIALOG_H

#include <stdarg.h>

#include "plat/types.h"
#include "plat/window.h"

typedef INT_PTR(CALLBACK *DLGPROC)(HWND, UINT, WPARAM, LPARAM);

/* Dialog styles */
#define DS_ABSALIGN 0x01L
#define DS_SYSMODAL 0x02L
#define DS_LOCALEDIT 0x20L
#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define DS_NOIDLEMSG 0x100L
#define DS_SETFOREGROUND 0x200L
#define DS_3DLOOK 0x0004L
#define DS_FIXEDSYS 0x0008L
#define DS_NOFAILCREATE 0x0010L
#define DS_CONTROL 0x0400L
#define DS_CENTER 0x0800L
#define DS_CENTERMOUSE 0x1000L
#define DS_CONTEXTHELP 0x2000L
#define DS_SHELLFONT (DS_SETFONT | DS_FIXEDSYS)

/* Window extra bytes of a dialog */
#define DWLP_MSGRESULT 0
#define DWLP_DLGPROC 8
#define DWLP_USER 16
#define DLGWINDOWEXTRA 30

/* Dialog messages */
#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DM_REPOSITION (WM_USER + 2)
#define DC_HASDEFID 0x534B

/* WM_GETDLGCODE answers */
#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_WANTMESSAGE 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000

/* Dialog command ids */
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDCLOSE 8
#define IDHELP 9
#define IDTRYAGAIN 10
#define IDCONTINUE 11

#pragma pack(push, 2)
typedef struct {
  WORD dlgVer;
  WORD signature;
  DWORD helpID;
  DWORD exStyle;
  DWORD style;
  WORD cDlgItems;
  short x;
  short y;
  short cx;
  short cy;
} DLGTEMPLATEEX_HEAD;
typedef struct {
  DWORD helpID;
  DWORD exStyle;
  DWORD style;
  short x;
  short y;
  short cx;
  short cy;
  DWORD id;
} DLGITEMTEMPLATEEX_HEAD;
#pragma pack(pop)
/* The template's first bytes; the whole is variable-sized (see above). */
typedef DLGTEMPLATEEX_HEAD DLGTEMPLATE;
typedef const DLGTEMPLATE *LPCDLGTEMPLATEW;

/* ---- Message boxes ------------------------------------------------------- */
#define MB_OK 0x00000000L
#define MB_OKCANCEL 0x00000001L
#define MB_ABORTRETRYIGNORE 0x00000002L
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_RETRYCANCEL 0x00000005L
#define MB_CANCELTRYCONTINUE 0x00000006L
#define MB_ICONHAND 0x00000010L
#define MB_ICONQUESTION 0x00000020L
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONASTERISK 0x00000040L
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_DEFBUTTON1 0x00000000L
#define MB_DEFBUTTON2 0x00000100L
#define MB_DEFBUTTON3 0x00000200L
#define MB_DEFBUTTON4 0x00000300L
#define MB_APPLMODAL 0x00000000L
#define MB_SYSTEMMODAL 0x00001000L
#define MB_TASKMODAL 0x00002000L
#define MB_HELP 0x00004000L
#define MB_SETFOREGROUND 0x00010000L
#define MB_TOPMOST 0x00040000L
#define MB_TYPEMASK 0x0000000FL
#define MB_ICONMASK 0x000000F0L
#define MB_DEFMASK 0x00000F00L

/* ---- Menus --------------------------------------------------------------- */
#define MF_BYCOMMAND 0x00000000L
#define MF_BYPOSITION 0x00000400L
#define MF_ENABLED 0x00000000L
#define MF_GRAYED 0x00000001L
#define MF_DISABLED 0x00000002L
#define MF_STRING 0x00000000L
#define MF_UNCHECKED 0x00000000L
#define MF_CHECKED 0x00000008L
#define MF_POPUP 0x00000010L
#define MF_SEPARATOR 0x00000800L
#define MF_END 0x00000080L

#define TPM_LEFTALIGN 0x0000L
#define TPM_CENTERALIGN 0x0004L
#define TPM_RIGHTALIGN 0x0008L
#define TPM_TOPALIGN 0x0000L
#define TPM_LEFTBUTTON 0x0000L
#define TPM_RIGHTBUTTON 0x0002L
#define TPM_NONOTIFY 0x0080L
#define TPM_RETURNCMD 0x0100L

/* ---- Help ---------------------------------------------------------------- */
#define HELP_CONTEXT 0x0001L
#define HELP_QUIT 0x0002L
#define HELP_INDEX 0x0003L
#define HELP_CONTENTS 0x0003L
#define HELP_HELPONHELP 0x0004L
#define HELP_SETINDEX 0x0005L
#define HELP_CONTEXTPOPUP 0x0008L
#define HELP_FINDER 0x000bL
#define HELP_WM_HELP 0x000cL
#define HELP_CONTEXTMENU 0x000aL

/* ---- Clipboard ----------------------------------------------------------- */
#define CF_TEXT 1
#define CF_UNICODETEXT 13

/* ---- FormatMessageW ------------------------------------------------------ */
#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200
#define FORMAT_MESSAGE_FROM_STRING 0x00000400
#define FORMAT_MESSAGE_FROM_HMODULE 0x00000800
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000
#define FORMAT_MESSAGE_ARGUMENT_ARRAY 0x00002000
#define FORMAT_MESSAGE_MAX_WIDTH_MASK 0x000000FF

/* _lopen */
#define OF_READ 0x00000000
#define OF_WRITE 0x00000001
#define OF_READWRITE 0x00000002
#define HFILE_ERROR ((HFILE)-1)
typedef int HFILE;

PLAT_EXTERN_C_BEGIN

/* ---- Dialogs ------------------------------------------------------------- */
/* A modeless dialog from a template in memory. The call carries no size: a
 * template of a module's resources is checked against that resource's
 * size, any other against 64 KiB, as above. */
PLATAPI HWND WINAPI CreateDialogIndirectParamW(HINSTANCE hInstance, LPCDLGTEMPLATEW lpTemplate, HWND hWndParent,
                                               DLGPROC lpDialogFunc, LPARAM dwInitParam);
/* The layer's own form of CreateDialogIndirectParamW with the template's
 * size, for templates from outside (files, fuzzing, melvshot). */
PLATAPI HWND PlatCreateDialogFromTemplate(HINSTANCE hInstance, const void *lpTemplate, SIZE_T cbTemplate,
                                          HWND hWndParent, DLGPROC lpDialogFunc, LPARAM dwInitParam);
/* From the RT_DIALOG resource of a module, checked against its resource
 * size. NULL with the finder's error (plat/resource.h) or the template's. */
PLATAPI HWND WINAPI CreateDialogParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent,
                                       DLGPROC lpDialogFunc, LPARAM dwInitParam);
/* Modal forms: EndDialog's result, or -1 with the error when the dialog
 * cannot be made. */
PLATAPI INT_PTR WINAPI DialogBoxParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent,
                                       DLGPROC lpDialogFunc, LPARAM dwInitParam);
PLATAPI INT_PTR WINAPI DialogBoxIndirectParamW(HINSTANCE hInstance, LPCDLGTEMPLATEW hDialogTemplate, HWND hWndParent,
                                               DLGPROC lpDialogFunc, LPARAM dwInitParam);
/* Ends a modal dialog (the loop returns once the current message is
 * handled); a modeless one is only hidden. */
PLATAPI BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult);
PLATAPI LRESULT WINAPI DefDlgProcW(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam);
/* Tab and arrow keys move the focus among WS_TABSTOP controls and within
 * WS_GROUP groups, Enter presses the default button (DM_GETDEFID, else
 * IDOK), Escape IDCANCEL; TRUE when it handled the message (then it also
 * dispatched it when it was not a navigation key). */
PLATAPI BOOL WINAPI IsDialogMessageW(HWND hDlg, LPMSG lpMsg);
PLATAPI BOOL WINAPI MapDialogRect(HWND hDlg, LPRECT lpRect);
PLATAPI LONG WINAPI GetDialogBaseUnits(void);
PLATAPI HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem);
PLATAPI int WINAPI GetDlgCtrlID(HWND hWnd);
PLATAPI HWND WINAPI GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious);
PLATAPI HWND WINAPI GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious);
PLATAPI LRESULT WINAPI SendDlgItemMessageW(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam);
PLATAPI BOOL WINAPI SetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPCWSTR lpString);
PLATAPI UINT WINAPI GetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPWSTR lpString, int cchMax);
PLATAPI BOOL WINAPI SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned);
/* Leading and trailing blanks are skipped; *lpTranslated FALSE (and 0) for
 * an empty text, other characters, or a number out of range. */
PLATAPI UINT WINAPI GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL *lpTranslated, BOOL bSigned);
PLATAPI BOOL WINAPI CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck);
PLATAPI UINT WINAPI IsDlgButtonChecked(HWND hDlg, int nIDButton);
/* Checks nIDCheckButton and unchecks the other buttons of the range. */
PLATAPI BOOL WINAPI CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton);

/* ---- Message boxes ------------------------------------------------------- */
/* Records the box (plat/user_script.h), lets the queue's waiting messages
 * run while it is open (its owner disabled), and answers the scripted
 * user's answer when the next step is one, else the default button
 * (MB_DEFBUTTON*) of its buttons. 0 with ERROR_INVALID_PARAMETER for an
 * unknown button style. */
PLATAPI int WINAPI MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType);

/* ---- Menus --------------------------------------------------------------- */
/* From an RT_MENU resource (the classic menu template, compiled by melvres);
 * NULL with the finder's error or ERROR_INVALID_DATA for a malformed one. */
PLATAPI HMENU WINAPI LoadMenuW(HINSTANCE hInstance, LPCWSTR lpMenuName);
PLATAPI HMENU WINAPI LoadMenuIndirectW(const void *lpMenuTemplate);
/* The layer's own form with the template's size, checked against it. */
PLATAPI HMENU PlatLoadMenuTemplate(const void *data, SIZE_T size);
PLATAPI HMENU WINAPI CreatePopupMenu(void);
PLATAPI BOOL WINAPI AppendMenuW(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem);
PLATAPI HMENU WINAPI GetSubMenu(HMENU hMenu, int nPos);
PLATAPI int WINAPI GetMenuItemCount(HMENU hMenu);
PLATAPI UINT WINAPI GetMenuItemID(HMENU hMenu, int nPos);
PLATAPI UINT WINAPI GetMenuState(HMENU hMenu, UINT uId, UINT uFlags);
PLATAPI int WINAPI GetMenuStringW(HMENU hMenu, UINT uIDItem, LPWSTR lpString, int cchMax, UINT flags);
/* The item's former MF_GRAYED | MF_DISABLED state, or -1 when absent. */
PLATAPI BOOL WINAPI EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable);
PLATAPI DWORD WINAPI CheckMenuItem(HMENU hmenu, UINT uIDCheckItem, UINT uCheck);
/* Destroys the menu and its submenus. */
PLATAPI BOOL WINAPI DestroyMenu(HMENU hMenu);
/* Shows the menu to the scripted user: when the next step chooses an entry
 * that is enabled, the menu answers its command, posting WM_COMMAND to
 * hWnd unless TPM_RETURNCMD; otherwise (no step, a grayed entry) it is
 * dismissed and answers 0. WM_INITMENUPOPUP goes to hWnd first. */
PLATAPI BOOL WINAPI TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int nReserved, HWND hWnd,
                                   const RECT *prcRect);

/* ---- Help ---------------------------------------------------------------- */
/* Records the call (plat/user_script.h) and answers TRUE: there is no help
 * viewer. HELP_WM_HELP and HELP_CONTEXTMENU take the pairs of ids that
 * dwData points to, up to the {0, 0} pair. */
PLATAPI BOOL WINAPI WinHelpW(HWND hWndMain, LPCWSTR lpszHelp, UINT uCommand, ULONG_PTR dwData);

/* ---- Clipboard ----------------------------------------------------------- */
/* The layer keeps one clipboard per process, for CF_TEXT (ANSI code page)
 * and CF_UNICODETEXT; each form is made from the other when asked. */
PLATAPI BOOL WINAPI OpenClipboard(HWND hWndNewOwner);
PLATAPI BOOL WINAPI CloseClipboard(void);
PLATAPI BOOL WINAPI EmptyClipboard(void);
/* Takes over a global block (GlobalAlloc) holding the text. */
PLATAPI HANDLE WINAPI SetClipboardData(UINT uFormat, HANDLE hMem);
/* A global block of the clipboard's, valid until the clipboard changes or
 * is closed; NULL when empty or not open. */
PLATAPI HANDLE WINAPI GetClipboardData(UINT uFormat);
PLATAPI BOOL WINAPI IsClipboardFormatAvailable(UINT format);

/* ---- Small calls --------------------------------------------------------- */
/* System texts of the layer's own error codes (FORMAT_MESSAGE_FROM_SYSTEM;
 * the language is not looked at), with FORMAT_MESSAGE_ALLOCATE_BUFFER a
 * LocalAlloc'd buffer. Texts end with "\r\n" as the platform's do. 0 with
 * ERROR_MR_MID_NOT_FOUND for a code the layer has no text for. Only
 * FORMAT_MESSAGE_IGNORE_INSERTS is supported for inserts. */
#define ERROR_MR_MID_NOT_FOUND 317L
PLATAPI DWORD WINAPI FormatMessageW(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId,
                                    LPWSTR lpBuffer, DWORD nSize, va_list *Arguments);
/* a * b / c rounded half away from zero in 64 bits; -1 for c = 0 or an
 * answer outside 32 bits. */
PLATAPI int WINAPI MulDiv(int nNumber, int nNumerator, int nDenominator);
/* Opens a file by its ANSI platform path (OF_READ, OF_WRITE,
 * OF_READWRITE); HFILE_ERROR with the file error. An HFILE is a small
 * number of the layer's, not a handle. */
PLATAPI HFILE WINAPI _lopen(LPCSTR lpPathName, int iReadWrite);
PLATAPI HFILE WINAPI _lclose(HFILE hFile);

PLAT_EXTERN_C_END

#endif
