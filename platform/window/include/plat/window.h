/* Windows and messages of the window layer, libmelvwin.
 *
 * The driver's user interface is written against the platform's window
 * system: window procedures, messages, dialogs from templates, the standard
 * controls, message boxes. libmelvwin gives that system on Linux without a
 * display. Windows exist as objects of the layer; nothing is shown, but
 * every window tree can be drawn to a picture (plat/user_script.h), and a
 * scripted user produces the input messages a person would.
 *
 * Windows
 *   An HWND is a handle of the layer's handle table (PLAT_HANDLE_WINDOW): a
 *   destroyed window's handle is refused by every call afterwards, also once
 *   its slot holds a new window. A window belongs to the thread that created
 *   it; only PostMessageW may be called for it from another thread.
 *   Top-level windows have screen coordinates; the screen is 1024 x 768
 *   pixels (SM_CXSCREEN, SM_CYSCREEN). A child's rectangle is kept in its
 *   parent's client coordinates. Frames: WS_BORDER and WS_DLGFRAME or
 *   DS_MODALFRAME take 1 and 3 pixels a side, WS_THICKFRAME 4; WS_CAPTION
 *   adds a caption of 19 pixels; WS_EX_CLIENTEDGE adds 2 pixels a side.
 *
 * Messages
 *   SendMessageW calls the window procedure at once on the caller's thread,
 *   re-entrantly. PostMessageW queues a message for the thread of the window;
 *   GetMessageW and PeekMessageW deliver, in this order, posted messages,
 *   input (from the scripted user), WM_PAINT for a window with an update
 *   region, then WM_TIMER of a timer that is due. A window stays allocated
 *   while a message to it runs: a procedure may destroy its own window, and
 *   the call still returns safely; messages sent to a destroyed window
 *   answer 0 and reach nothing. A procedure that neither paints nor passes
 *   WM_PAINT on has its window validated after the dispatch, so a loop
 *   cannot spin on it.
 *
 * Waiting without a display
 *   Nobody can type into a headless process, so GetMessageW never waits for
 *   input: when the queue is empty it runs the next step of the scripted
 *   user (plat/user_script.h). With nothing queued, no step left and no
 *   timer due, it answers -1 with ERROR_NO_MORE_ITEMS, after sleeping for a
 *   pending timer only when the layer's clock is real. Timers are driven by
 *   the layer's clock (plat/clock.h), so under the manual clock a timer
 *   fires once the test has advanced the clock past its period.
 *
 * Painting
 *   Drawing goes to a device context (plat/gdi.h). Outside a picture a
 *   window's drawing lands nowhere; while a picture is taken it lands in
 *   the picture. The dialog fonts are drawn in one font file of
 *   fonts-dejavu-core, so pictures are alike on every machine.
 *
 * Errors: ERROR_INVALID_WINDOW_HANDLE (1400) for a handle that names no live
 * window, ERROR_CANNOT_FIND_WND_CLASS (1407), ERROR_CLASS_ALREADY_EXISTS
 * (1410), ERROR_CLASS_DOES_NOT_EXIST (1411), ERROR_CLASS_HAS_WINDOWS (1412),
 * ERROR_INVALID_PARAMETER, ERROR_NOT_ENOUGH_MEMORY. */
#ifndef PLAT_WINDOW_H
#define PLAT_WINDOW_H

#include "plat/gdi.h"
#include "plat/module.h"
#include "plat/types.h"

#define ERROR_INVALID_WINDOW_HANDLE 1400L
#define ERROR_INVALID_MENU_HANDLE 1401L
#define ERROR_CANNOT_FIND_WND_CLASS 1407L
#define ERROR_WINDOW_OF_OTHER_THREAD 1408L
#define ERROR_CLASS_ALREADY_EXISTS 1410L
#define ERROR_CLASS_DOES_NOT_EXIST 1411L
#define ERROR_CLASS_HAS_WINDOWS 1412L
#define ERROR_INVALID_INDEX 1413L
#define ERROR_CONTROL_ID_NOT_FOUND 1421L
#define ERROR_NOT_CHILD_WINDOW 1442L
#define ERROR_INVALID_DWP_HANDLE 1405L
#define ERROR_TIMER_NOT_FOUND 1402L
#define ERROR_NO_MORE_ITEMS_IN_QUEUE ERROR_NO_MORE_ITEMS

typedef struct HMENU__ *HMENU;
typedef WORD ATOM;

#define GET_X_LPARAM(lp) ((int)(short)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(short)HIWORD(lp))
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
#define MAKELRESULT(l, h) ((LRESULT)(DWORD)MAKELONG(l, h))

typedef LRESULT(CALLBACK *WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void(CALLBACK *TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);
typedef BOOL(CALLBACK *WNDENUMPROC)(HWND, LPARAM);

/* ---- Window messages --------------------------------------------------- */
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SYSCOLORCHANGE 0x0015
#define WM_SHOWWINDOW 0x0018
#define WM_SETCURSOR 0x0020
#define WM_MOUSEACTIVATE 0x0021
#define WM_DRAWITEM 0x002B
#define WM_MEASUREITEM 0x002C
#define WM_DELETEITEM 0x002D
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_NEXTDLGCTL 0x0028
#define WM_WINDOWPOSCHANGING 0x0046
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_NOTIFY 0x004E
#define WM_HELP 0x0053
#define WM_CONTEXTMENU 0x007B
#define WM_STYLECHANGING 0x007C
#define WM_STYLECHANGED 0x007D
#define WM_GETICON 0x007F
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_NCCALCSIZE 0x0083
#define WM_NCHITTEST 0x0084
#define WM_NCPAINT 0x0085
#define WM_NCACTIVATE 0x0086
#define WM_GETDLGCODE 0x0087
#define WM_NCMOUSEMOVE 0x00A0
#define WM_NCLBUTTONDOWN 0x00A1
#define WM_KEYFIRST 0x0100
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_DEADCHAR 0x0103
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_KEYLAST 0x0109
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_INITMENU 0x0116
#define WM_INITMENUPOPUP 0x0117
#define WM_MENUSELECT 0x011F
#define WM_ENTERIDLE 0x0121
#define WM_CTLCOLORMSGBOX 0x0132
#define WM_CTLCOLOREDIT 0x0133
#define WM_CTLCOLORLISTBOX 0x0134
#define WM_CTLCOLORBTN 0x0135
#define WM_CTLCOLORDLG 0x0136
#define WM_CTLCOLORSCROLLBAR 0x0137
#define WM_CTLCOLORSTATIC 0x0138
#define WM_MOUSEFIRST 0x0200
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
#define WM_MOUSEWHEEL 0x020A
#define WM_MOUSELAST 0x020A
#define WM_PARENTNOTIFY 0x0210
#define WM_ENTERMENULOOP 0x0211
#define WM_EXITMENULOOP 0x0212
#define WM_CAPTURECHANGED 0x0215
#define WM_CUT 0x0300
#define WM_COPY 0x0301
#define WM_PASTE 0x0302
#define WM_CLEAR 0x0303
#define WM_UNDO 0x0304
#define WM_USER 0x0400
#define WM_APP 0x8000

/* WM_SIZE */
#define SIZE_RESTORED 0
/* WM_ACTIVATE */
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2
/* WM_MOUSEACTIVATE answers */
#define MA_ACTIVATE 1
#define MA_NOACTIVATE 3

/* WM_NCHITTEST answers */
#define HTERROR (-2)
#define HTTRANSPARENT (-1)
#define HTNOWHERE 0
#define HTCLIENT 1
#define HTCAPTION 2
#define HTSYSMENU 3
#define HTVSCROLL 7
#define HTHSCROLL 6
#define HTBORDER 18
#define HTHELP 21

/* Mouse-message key flags (wParam) */
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010

/* Virtual keys */
#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_CANCEL 0x03
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_CLEAR 0x0C
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_HELP 0x2F
#define VK_F1 0x70
#define VK_F4 0x73
#define VK_F10 0x79
#define VK_PACKET 0xE7

/* ---- Styles -------------------------------------------------------------- */
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_OVERLAPPEDWINDOW \
  (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)

#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_NOPARENTNOTIFY 0x00000004L
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_TRANSPARENT 0x00000020L
#define WS_EX_TOOLWINDOW 0x00000080L
#define WS_EX_WINDOWEDGE 0x00000100L
#define WS_EX_CLIENTEDGE 0x00000200L
#define WS_EX_CONTEXTHELP 0x00000400L
#define WS_EX_RIGHT 0x00001000L
#define WS_EX_CONTROLPARENT 0x00010000L
#define WS_EX_STATICEDGE 0x00020000L
#define WS_EX_APPWINDOW 0x00040000L
#define WS_EX_NOACTIVATE 0x08000000L

/* Class styles */
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008
#define CS_OWNDC 0x0020
#define CS_PARENTDC 0x0080
#define CS_SAVEBITS 0x0800
#define CS_GLOBALCLASS 0x4000

/* ---- Window records ------------------------------------------------------ */
typedef struct tagWNDCLASSEXW {
  UINT cbSize; /* sizeof(WNDCLASSEXW) */
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground; /* a brush, or a COLOR_* value + 1 */
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
  HICON hIconSm;
} WNDCLASSEXW, *PWNDCLASSEXW, *LPWNDCLASSEXW;

typedef struct tagCREATESTRUCTW {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCWSTR lpszName;
  LPCWSTR lpszClass;
  DWORD dwExStyle;
} CREATESTRUCTW, *LPCREATESTRUCTW;

typedef struct tagMSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
} MSG, *PMSG, *LPMSG;

typedef struct tagPAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
} PAINTSTRUCT, *PPAINTSTRUCT, *LPPAINTSTRUCT;

typedef struct tagWINDOWPOS {
  HWND hwnd;
  HWND hwndInsertAfter;
  int x;
  int y;
  int cx;
  int cy;
  UINT flags;
} WINDOWPOS, *LPWINDOWPOS, *PWINDOWPOS;

/* WM_STYLECHANGING and WM_STYLECHANGED (wParam GWL_STYLE or GWL_EXSTYLE). */
typedef struct tagSTYLESTRUCT {
  DWORD styleOld;
  DWORD styleNew;
} STYLESTRUCT, *LPSTYLESTRUCT;

/* WM_HELP's record. */
typedef struct tagHELPINFO {
  UINT cbSize;
  int iContextType; /* HELPINFO_WINDOW or HELPINFO_MENUITEM */
  int iCtrlId;
  HANDLE hItemHandle;
  DWORD_PTR dwContextId;
  POINT MousePos;
} HELPINFO, *LPHELPINFO;
#define HELPINFO_WINDOW 0x0001
#define HELPINFO_MENUITEM 0x0002

/* Owner-drawn controls */
typedef struct tagMEASUREITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemWidth;
  UINT itemHeight;
  ULONG_PTR itemData;
} MEASUREITEMSTRUCT, *LPMEASUREITEMSTRUCT;

typedef struct tagDRAWITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemAction;
  UINT itemState;
  HWND hwndItem;
  HDC hDC;
  RECT rcItem;
  ULONG_PTR itemData;
} DRAWITEMSTRUCT, *LPDRAWITEMSTRUCT;

typedef struct tagDELETEITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  HWND hwndItem;
  ULONG_PTR itemData;
} DELETEITEMSTRUCT, *LPDELETEITEMSTRUCT;

#define ODT_MENU 1
#define ODT_LISTBOX 2
#define ODT_COMBOBOX 3
#define ODT_BUTTON 4
#define ODT_STATIC 5
#define ODA_DRAWENTIRE 0x0001
#define ODA_SELECT 0x0002
#define ODA_FOCUS 0x0004
#define ODS_SELECTED 0x0001
#define ODS_GRAYED 0x0002
#define ODS_DISABLED 0x0004
#define ODS_CHECKED 0x0008
#define ODS_FOCUS 0x0010
#define ODS_DEFAULT 0x0020
#define ODS_COMBOBOXEDIT 0x1000

/* WM_NOTIFY's header. */
typedef struct tagNMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
} NMHDR, *LPNMHDR;

/* ---- Window calls: indexes and flags ------------------------------------ */
#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_HWNDPARENT (-8)
#define GWLP_USERDATA (-21)
#define GWLP_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GCLP_WNDPROC (-24)
#define GCL_STYLE (-26)
#define GCL_CBWNDEXTRA (-18)
#define GCL_CBCLSEXTRA (-20)

#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10

#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_FRAMECHANGED 0x0020
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define SWP_NOOWNERZORDER 0x0200
#define HWND_TOP ((HWND)0)
#define HWND_BOTTOM ((HWND)1)
#define HWND_TOPMOST ((HWND)-1)
#define HWND_NOTOPMOST ((HWND)-2)
#define HWND_DESKTOP ((HWND)0)
#define HWND_MESSAGE ((HWND)-3)
#define HWND_BROADCAST ((HWND)0xffff)

#define CW_USEDEFAULT ((int)0x80000000)

#define RDW_INVALIDATE 0x0001
#define RDW_INTERNALPAINT 0x0002
#define RDW_ERASE 0x0004
#define RDW_VALIDATE 0x0008
#define RDW_NOINTERNALPAINT 0x0010
#define RDW_NOERASE 0x0020
#define RDW_NOCHILDREN 0x0040
#define RDW_ALLCHILDREN 0x0080
#define RDW_UPDATENOW 0x0100
#define RDW_ERASENOW 0x0200
#define RDW_FRAME 0x0400
#define RDW_NOFRAME 0x0800

#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002

#define CWP_ALL 0x0000
#define CWP_SKIPINVISIBLE 0x0001
#define CWP_SKIPDISABLED 0x0002
#define CWP_SKIPTRANSPARENT 0x0004

/* System metrics and colours */
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CYVTHUMB 9
#define SM_CXHTHUMB 10
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CYMENU 15
#define SM_CYVSCROLL 20
#define SM_CXHSCROLL 21
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
#define SM_CXEDGE 45
#define SM_CYEDGE 46
#define SM_CXSMICON 49
#define SM_CYSMICON 50

#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_3DDKSHADOW 21
#define COLOR_3DLIGHT 22
#define COLOR_INFOTEXT 23
#define COLOR_INFOBK 24
#define COLOR_HOTLIGHT 26
#define COLOR_3DFACE COLOR_BTNFACE
#define COLOR_3DSHADOW COLOR_BTNSHADOW
#define COLOR_3DHIGHLIGHT COLOR_BTNHIGHLIGHT

PLAT_EXTERN_C_BEGIN

/* ---- Classes ------------------------------------------------------------- */

/* Registers a class; its atom, or 0 (ERROR_CLASS_ALREADY_EXISTS for a name
 * the instance, or a built-in class, already holds; ERROR_INVALID_PARAMETER
 * for a wrong cbSize, no procedure or name, or negative extra bytes). Class
 * names compare without regard to case. Classes of a NULL instance and
 * CS_GLOBALCLASS classes are found for every instance. */
PLATAPI ATOM WINAPI RegisterClassExW(const WNDCLASSEXW *lpwcx);
/* FALSE with ERROR_CLASS_HAS_WINDOWS while windows of the class live, or
 * ERROR_CLASS_DOES_NOT_EXIST. Built-in classes stay. */
PLATAPI BOOL WINAPI UnregisterClassW(LPCWSTR lpClassName, HINSTANCE hInstance);
/* The class record of a registered or built-in class ("BUTTON", "STATIC",
 * "EDIT", "LISTBOX", "COMBOBOX", "SCROLLBAR", "#32770" the dialog class, and
 * "ComboLBox"), found as CreateWindowExW finds it; lpszClassName and
 * lpszMenuName are left as the caller gave them. FALSE with
 * ERROR_CLASS_DOES_NOT_EXIST. */
PLATAPI BOOL WINAPI GetClassInfoExW(HINSTANCE hInstance, LPCWSTR lpszClass, LPWNDCLASSEXW lpwcx);
/* The class name as registered; the count copied, cut as lstrcpynW cuts. */
PLATAPI int WINAPI GetClassNameW(HWND hWnd, LPWSTR lpClassName, int nMaxCount);
PLATAPI ULONG_PTR WINAPI GetClassLongPtrW(HWND hWnd, int nIndex);
PLATAPI ULONG_PTR WINAPI SetClassLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong);

/* ---- Creating, destroying and finding windows -------------------------- */

/* Creates a window: WM_NCCREATE (FALSE stops it), WM_NCCALCSIZE, WM_CREATE
 * (-1 stops it: the window is destroyed and NULL returned), then WM_SIZE,
 * WM_MOVE and, for WS_VISIBLE, WM_SHOWWINDOW. A child takes hMenu as its id;
 * a popup or overlapped window takes hWndParent as its owner. A NULL parent
 * with WS_CHILD fails with ERROR_TLW_WITH_WSCHILD (1406). CW_USEDEFAULT
 * places a top-level window at (0, 0) and sizes it 400 x 300. */
#define ERROR_TLW_WITH_WSCHILD 1406L
PLATAPI HWND WINAPI CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName, DWORD dwStyle, int X,
                                    int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                                    LPVOID lpParam);
/* Destroys the window, the windows it owns and its children: WM_DESTROY
 * reaches a window before its children (so a dialog can still read its
 * controls), WM_NCDESTROY reaches the children first. Focus, capture and
 * timers of the destroyed windows end; a destroyed active window hands
 * activation to its owner. A second call for a window being destroyed does
 * nothing and answers TRUE. */
PLATAPI BOOL WINAPI DestroyWindow(HWND hWnd);
PLATAPI BOOL WINAPI IsWindow(HWND hWnd);
PLATAPI HWND WINAPI GetParent(HWND hWnd);
PLATAPI HWND WINAPI SetParent(HWND hWndChild, HWND hWndNewParent);
PLATAPI HWND WINAPI GetWindow(HWND hWnd, UINT uCmd);
PLATAPI HWND WINAPI GetTopWindow(HWND hWnd);
PLATAPI HWND WINAPI GetDesktopWindow(void);
PLATAPI BOOL WINAPI IsChild(HWND hWndParent, HWND hWnd);
/* Every descendant, parents before their children, in z-order. */
PLATAPI BOOL WINAPI EnumChildWindows(HWND hWndParent, WNDENUMPROC lpEnumFunc, LPARAM lParam);
/* The calling thread's top-level windows, in z-order. */
PLATAPI BOOL WINAPI EnumWindows(WNDENUMPROC lpEnumFunc, LPARAM lParam);
/* A top-level window of that class (and text, when given), any thread. */
PLATAPI HWND WINAPI FindWindowW(LPCWSTR lpClassName, LPCWSTR lpWindowName);
PLATAPI HWND WINAPI WindowFromPoint(POINT Point);
/* The child under a point of the parent's client area (CWP_* filters), the
 * parent itself when no child is there, NULL outside the parent. */
PLATAPI HWND WINAPI ChildWindowFromPoint(HWND hWndParent, POINT Point);
PLATAPI HWND WINAPI ChildWindowFromPointEx(HWND hwnd, POINT pt, UINT flags);
PLATAPI HWND WINAPI GetActiveWindow(void);
PLATAPI HWND WINAPI SetActiveWindow(HWND hWnd);
PLATAPI HWND WINAPI GetForegroundWindow(void);
PLATAPI BOOL WINAPI SetForegroundWindow(HWND hWnd);
PLATAPI DWORD WINAPI GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId);

/* ---- State --------------------------------------------------------------- */
PLATAPI BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow);
PLATAPI BOOL WINAPI IsWindowVisible(HWND hWnd);
/* Sends WM_ENABLE when the state changes; a disabled window that holds the
 * focus loses it. Answers whether the window was disabled before. */
PLATAPI BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable);
PLATAPI BOOL WINAPI IsWindowEnabled(HWND hWnd);
/* Texts travel by WM_SETTEXT and WM_GETTEXT, so a subclass sees them. */
PLATAPI BOOL WINAPI SetWindowTextW(HWND hWnd, LPCWSTR lpString);
PLATAPI int WINAPI GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount);
PLATAPI int WINAPI GetWindowTextLengthW(HWND hWnd);
PLATAPI LONG_PTR WINAPI GetWindowLongPtrW(HWND hWnd, int nIndex);
/* Also the extra bytes: an index from 0 up to cbWndExtra - 8. Setting
 * GWL_STYLE or GWL_EXSTYLE sends WM_STYLECHANGING and WM_STYLECHANGED. */
PLATAPI LONG_PTR WINAPI SetWindowLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong);
PLATAPI LONG WINAPI GetWindowLongW(HWND hWnd, int nIndex);
PLATAPI LONG WINAPI SetWindowLongW(HWND hWnd, int nIndex, LONG dwNewLong);
PLATAPI LRESULT WINAPI CallWindowProcW(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
PLATAPI LRESULT WINAPI DefWindowProcW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
/* Window properties by name. */
PLATAPI BOOL WINAPI SetPropW(HWND hWnd, LPCWSTR lpString, HANDLE hData);
PLATAPI HANDLE WINAPI GetPropW(HWND hWnd, LPCWSTR lpString);
PLATAPI HANDLE WINAPI RemovePropW(HWND hWnd, LPCWSTR lpString);

/* ---- Geometry ------------------------------------------------------------ */
PLATAPI BOOL WINAPI MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint);
/* hWndInsertAfter: HWND_TOP, HWND_BOTTOM or a sibling to go right after
 * (below it in z-order, after it in tab order). */
PLATAPI BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags);
PLATAPI BOOL WINAPI BringWindowToTop(HWND hWnd);
PLATAPI BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect);
/* In screen coordinates. */
PLATAPI BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect);
/* From one window's client coordinates to another's (NULL: the screen);
 * answers the shift, x in the low and y in the high word. */
PLATAPI int WINAPI MapWindowPoints(HWND hWndFrom, HWND hWndTo, LPPOINT lpPoints, UINT cPoints);
PLATAPI BOOL WINAPI ScreenToClient(HWND hWnd, LPPOINT lpPoint);
PLATAPI BOOL WINAPI ClientToScreen(HWND hWnd, LPPOINT lpPoint);
PLATAPI int WINAPI GetSystemMetrics(int nIndex);

/* ---- Painting ------------------------------------------------------------ */
/* A NULL rectangle names the whole client area. */
PLATAPI BOOL WINAPI InvalidateRect(HWND hWnd, const RECT *lpRect, BOOL bErase);
PLATAPI BOOL WINAPI ValidateRect(HWND hWnd, const RECT *lpRect);
PLATAPI BOOL WINAPI GetUpdateRect(HWND hWnd, LPRECT lpRect, BOOL bErase);
/* Sends WM_PAINT now when the window has an update region. */
PLATAPI BOOL WINAPI UpdateWindow(HWND hWnd);
PLATAPI BOOL WINAPI RedrawWindow(HWND hWnd, const RECT *lprcUpdate, HRGN hrgnUpdate, UINT flags);
/* Sends WM_ERASEBKGND when the update region asked for it, validates the
 * window and answers a device context clipped to the update rectangle. */
PLATAPI HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint);
PLATAPI BOOL WINAPI EndPaint(HWND hWnd, const PAINTSTRUCT *lpPaint);
/* A device context of the client area (NULL: the screen). */
PLATAPI HDC WINAPI GetDC(HWND hWnd);
PLATAPI HDC WINAPI GetWindowDC(HWND hWnd);
PLATAPI int WINAPI ReleaseDC(HWND hWnd, HDC hDC);
PLATAPI HWND WINAPI WindowFromDC(HDC hDC);

PLATAPI DWORD WINAPI GetSysColor(int nIndex);
/* A stock brush of the system colour. */
PLATAPI HBRUSH WINAPI GetSysColorBrush(int nIndex);

/* Rectangles. */
PLATAPI BOOL WINAPI SetRect(LPRECT lprc, int xLeft, int yTop, int xRight, int yBottom);
PLATAPI BOOL WINAPI SetRectEmpty(LPRECT lprc);
PLATAPI BOOL WINAPI CopyRect(LPRECT lprcDst, const RECT *lprcSrc);
PLATAPI BOOL WINAPI IsRectEmpty(const RECT *lprc);
PLATAPI BOOL WINAPI PtInRect(const RECT *lprc, POINT pt);
PLATAPI BOOL WINAPI OffsetRect(LPRECT lprc, int dx, int dy);
PLATAPI BOOL WINAPI InflateRect(LPRECT lprc, int dx, int dy);
PLATAPI BOOL WINAPI IntersectRect(LPRECT lprcDst, const RECT *lprcSrc1, const RECT *lprcSrc2);
PLATAPI BOOL WINAPI UnionRect(LPRECT lprcDst, const RECT *lprcSrc1, const RECT *lprcSrc2);
PLATAPI BOOL WINAPI EqualRect(const RECT *lprc1, const RECT *lprc2);

/* ---- Messages ------------------------------------------------------------ */
PLATAPI LRESULT WINAPI SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
/* Queues a message for the window's thread (a NULL window: the calling
 * thread's own queue). FALSE with ERROR_INVALID_WINDOW_HANDLE, or
 * ERROR_NOT_ENOUGH_QUOTA (1816) past 10000 waiting messages. */
#define ERROR_NOT_ENOUGH_QUOTA 1816L
PLATAPI BOOL WINAPI PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
PLATAPI BOOL WINAPI PostThreadMessageW(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam);
PLATAPI void WINAPI PostQuitMessage(int nExitCode);
/* 0 for WM_QUIT, else TRUE; -1 with ERROR_NO_MORE_ITEMS when nothing can
 * arrive any more (see above), or ERROR_INVALID_WINDOW_HANDLE. */
PLATAPI BOOL WINAPI GetMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
/* Never runs a step of the scripted user. */
PLATAPI BOOL WINAPI PeekMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg);
/* WM_KEYDOWN of a key that types a character posts its WM_CHAR. */
PLATAPI BOOL WINAPI TranslateMessage(const MSG *lpMsg);
/* Calls the window procedure (a WM_TIMER with a timer procedure: that). */
PLATAPI LRESULT WINAPI DispatchMessageW(const MSG *lpMsg);
PLATAPI BOOL WINAPI InSendMessage(void);
PLATAPI DWORD WINAPI GetMessagePos(void);
PLATAPI LONG WINAPI GetMessageTime(void);
PLATAPI BOOL WINAPI WaitMessage(void);

/* Timers: WM_TIMER once the layer's clock has passed the period since the
 * timer was set or last fired; one WM_TIMER per timer however late. A NULL
 * window gives a new id; setting an id again restarts it. */
PLATAPI UINT_PTR WINAPI SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc);
PLATAPI BOOL WINAPI KillTimer(HWND hWnd, UINT_PTR uIDEvent);

/* ---- Input --------------------------------------------------------------- */
/* Sends WM_KILLFOCUS to the old and WM_SETFOCUS to the new window; a
 * disabled or hidden window, or one of another thread, is refused. */
PLATAPI HWND WINAPI SetFocus(HWND hWnd);
PLATAPI HWND WINAPI GetFocus(void);
PLATAPI HWND WINAPI SetCapture(HWND hWnd);
PLATAPI BOOL WINAPI ReleaseCapture(void);
PLATAPI HWND WINAPI GetCapture(void);
/* The scripted user's keys and buttons as of the message being handled:
 * bit 15 down, bit 0 toggled. */
PLATAPI SHORT WINAPI GetKeyState(int nVirtKey);
PLATAPI SHORT WINAPI GetAsyncKeyState(int vKey);
PLATAPI BOOL WINAPI GetCursorPos(LPPOINT lpPoint);
PLATAPI BOOL WINAPI SetCursorPos(int X, int Y);
PLATAPI UINT WINAPI GetDoubleClickTime(void);
/* Recorded for tests (plat/user_script.h); always TRUE. */
PLATAPI BOOL WINAPI MessageBeep(UINT uType);

PLAT_EXTERN_C_END

#endif
