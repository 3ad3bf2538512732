/* The scripted user, the records of what the window layer showed, and
 * pictures of windows: the test controls of libmelvwin. Nothing in the
 * driver calls them.
 *
 * How a test drives a dialog
 *   A test writes the user's steps first, then runs the code that shows the
 *   dialog. Steps wait in a queue of the calling thread; a modal loop (a
 *   modal dialog, GetMessageW) runs the next step whenever its queue is
 *   empty, so a modal dialog is fed step by step. For a modeless dialog,
 *   PlatUserRun runs the steps at once. A message box takes the next step
 *   when it is an answer, a popup menu when it is a menu choice.
 *
 *   Each step produces the messages real input would: a click is
 *   WM_NCHITTEST and WM_SETCURSOR sent to the window under the pointer,
 *   then WM_MOUSEMOVE, WM_LBUTTONDOWN and WM_LBUTTONUP queued (the button
 *   takes the focus on the press); a right click ends with WM_RBUTTONUP,
 *   which DefWindowProcW turns into WM_CONTEXTMENU; a double click queues
 *   the press and release, then the double-click message (for a class with
 *   CS_DBLCLKS, else a second press) and release. Typing queues WM_KEYDOWN,
 *   whose TranslateMessage makes WM_CHAR, then WM_KEYUP, to the focus. Keys
 *   held (MK_SHIFT, MK_CONTROL) are in the mouse messages' wParam and in
 *   GetKeyState while the step's messages are handled. Queued input goes
 *   through GetMessageW and IsDialogMessageW like a person's, so a subclass
 *   procedure sees what it would see.
 *
 *   Controls are named by their id, looked for (depth first, in z-order)
 *   among the descendants of the thread's active window that are shown
 *   (then among all, so a hidden control fails its step); id 0 names the
 *   active window itself. A step whose control is missing, hidden or
 *   disabled does nothing and is recorded as failed (PlatUserFailedSteps),
 *   as a person could not have done it.
 *
 * Records
 *   Every message box, WinHelpW call, beep and popup menu is recorded in
 *   order, until PlatUserReset. Records are numbered from 0 at the reset and
 *   the counts tell how many were made; only the latest 64 of each kind are
 *   kept (an earlier number answers FALSE), so a program that runs for years
 *   holds no more of them. */
#ifndef PLAT_USER_SCRIPT_H
#define PLAT_USER_SCRIPT_H

#include "plat/dialog.h"
#include "plat/window.h"

/* A test's callback step: runs inside the loop that takes it. */
typedef void (*PlatUserCallback)(void *data);

typedef struct PlatMessageBoxRecord {
  HWND owner;
  WCHAR caption[256]; /* cut to 255 characters */
  WCHAR text[2048];   /* cut to 2047 characters */
  UINT type;          /* the MB_* style */
  int answer;
  BOOL scripted; /* the answer came from a step, not the default */
} PlatMessageBoxRecord;

typedef struct PlatHelpRecord {
  HWND window;
  WCHAR file[MAX_PATH];
  UINT command;
  ULONG_PTR data;    /* as given (a context id, or the address of the pairs) */
  DWORD pairs[64];   /* HELP_WM_HELP, HELP_CONTEXTMENU: the id pairs copied */
  UINT pair_values;  /* values copied into pairs, the {0, 0} end included */
} PlatHelpRecord;

typedef struct PlatMenuRecord {
  HWND owner;
  POINT point;
  UINT flags;
  int items;   /* entries of the menu shown */
  UINT answer; /* the command chosen, 0 when dismissed */
} PlatMenuRecord;

PLAT_EXTERN_C_BEGIN

/* Clicks: `keys` holds MK_CONTROL and MK_SHIFT as asked. The pointer goes to
 * the control's centre. */
PLATAPI void PlatUserClick(int control_id, DWORD keys);
PLATAPI void PlatUserDoubleClick(int control_id, DWORD keys);
PLATAPI void PlatUserRightClick(int control_id, DWORD keys);
PLATAPI void PlatUserRightDoubleClick(int control_id, DWORD keys);
/* A click at a point of the control's client area. */
PLATAPI void PlatUserClickAt(int control_id, int x, int y, DWORD keys);
/* Moves the pointer to the control's centre (WM_NCHITTEST, WM_SETCURSOR,
 * WM_MOUSEMOVE). */
PLATAPI void PlatUserMoveOver(int control_id);
/* Chooses an entry of a list box, combo box (dropped down first, then the
 * entry clicked, then closed), tab control, tree view (among the items
 * shown) or list view, by its text (exactly, without regard to case) or its
 * index, with a click on it. */
PLATAPI void PlatUserChooseText(int control_id, LPCWSTR text);
PLATAPI void PlatUserChooseIndex(int control_id, int index);
/* Types the text into the focused window, one key per character. */
PLATAPI void PlatUserType(LPCWSTR text);
/* Gives the focus to an edit field with its whole text selected, as
 * tabbing into it does, then types the text over it. */
PLATAPI void PlatUserTypeInto(int control_id, LPCWSTR text);
/* Presses and releases one key (VK_*) with MK_SHIFT or MK_CONTROL held. */
PLATAPI void PlatUserKey(UINT virtual_key, DWORD keys);
/* Tab (Shift+Tab backwards). */
PLATAPI void PlatUserTab(BOOL backwards);
/* Gives the focus to a control as a click would, without clicking it. */
PLATAPI void PlatUserFocus(int control_id);
/* The answer (IDOK, IDNO, ...) of the next message box. */
PLATAPI void PlatUserAnswer(int button_id);
/* The entry of the next popup menu, by command id or by text. */
PLATAPI void PlatUserChooseMenu(UINT command_id);
PLATAPI void PlatUserChooseMenuText(LPCWSTR text);
/* Closes the active window as its close box would (WM_CLOSE). */
PLATAPI void PlatUserCloseDialog(void);
/* The help button of the caption (WS_EX_CONTEXTHELP), then a click on the
 * control: WM_HELP for it. */
PLATAPI void PlatUserHelpOn(int control_id);
/* Lets time pass: the manual clock moves on (plat/testing.h) and the timers
 * that become due fire as the loop takes them. */
PLATAPI void PlatUserWait(DWORD milliseconds);
/* Runs a callback as a step (to look at a dialog while it is open). */
PLATAPI void PlatUserCall(PlatUserCallback callback, void *data);

/* Runs every waiting step now, dispatching the messages each produces
 * (through IsDialogMessageW of the active dialog) until the queue is empty.
 * FALSE when a step failed. */
PLATAPI BOOL PlatUserRun(void);
/* Steps not yet run. */
PLATAPI LONG PlatUserPendingSteps(void);
/* Steps that could not be done (a missing, hidden or disabled control, an
 * entry that is not there). */
PLATAPI LONG PlatUserFailedSteps(void);
/* Forgets the steps, the records and the clipboard of the process. */
PLATAPI void PlatUserReset(void);

PLATAPI LONG PlatUserMessageBoxCount(void);
PLATAPI BOOL PlatUserMessageBox(LONG index, PlatMessageBoxRecord *record);
PLATAPI LONG PlatUserHelpCount(void);
PLATAPI BOOL PlatUserHelp(LONG index, PlatHelpRecord *record);
PLATAPI LONG PlatUserMenuCount(void);
PLATAPI BOOL PlatUserMenu(LONG index, PlatMenuRecord *record);
/* MessageBeep calls, and the type of the last one. */
PLATAPI LONG PlatUserBeepCount(void);
PLATAPI UINT PlatUserLastBeep(void);

/* ---- Pictures ------------------------------------------------------------ */

/* Draws the window and its visible descendants as the screen would show
 * them and writes a PNG file (a host path, UTF-8): the frame and caption
 * (WM_NCPAINT), then for each window parents before children, WM_ERASEBKGND
 * and WM_PAINT (owner-drawn controls get their WM_DRAWITEM); the window's
 * own update region is left as it was. The picture is the window's size;
 * the same tree gives the same bytes on every run. FALSE with the error of
 * the file, ERROR_INVALID_WINDOW_HANDLE, or ERROR_NOT_ENOUGH_MEMORY where
 * memory ran out while the tree was painted (a picture is never handed out
 * short of a part). */
PLATAPI BOOL PlatWindowWritePicture(HWND window, const char *png_path);

/* The same picture's PNG bytes handed to `write` in pieces, in order, for a
 * caller that stores it itself (whole, or not at all); `write` returns
 * FALSE to stop, and the call then fails with ERROR_CANTWRITE. */
typedef BOOL (*PLATPICTUREWRITE)(void *context, const BYTE *bytes, DWORD count);
PLATAPI BOOL PlatWindowDrawPicture(HWND window, PLATPICTUREWRITE write, void *context);

/* A text the last picture drew cut off, measured as it was drawn (the
 * font's advances, its ascent and descent): wider than the room its own
 * rectangle (DrawTextW's, ExtTextOutW's with ETO_CLIPPED) and the window's
 * visible area leave it, shortened to an ellipsis, or with lines below its
 * own rectangle. Text of a window whose rows scroll, cut at the window's
 * bottom edge, is no cut: only a rectangle of its own ends a line. Turned
 * text is not measured. */
typedef struct PlatCutText {
  HWND window;     /* whose drawing it was */
  WCHAR text[256]; /* cut to 255 characters */
  LONG needed;     /* pixels the text takes: its width, or for lines its height */
  LONG room;       /* pixels it was given */
  BOOL lines;      /* below its rectangle rather than too wide */
} PlatCutText;

/* The texts the last PlatWindowWritePicture of the thread drew cut off, in
 * drawing order (a text drawn twice counts twice). */
PLATAPI LONG PlatWindowCutTextCount(void);
PLATAPI BOOL PlatWindowCutText(LONG index, PlatCutText *record);

PLAT_EXTERN_C_END

#endif
