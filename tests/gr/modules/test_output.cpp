// An output for melvgr's tests that logs every call it gets: as an
// output-filter plug-in ("IMELVGetInterface") and, unless built lean, as
// an output library ("DrvSpl*"). The test loads the same file to set how it
// answers and to read the log; the bytes it is given are counted, never
// passed on. The lean build exports only "IMELVGetInterface".
#include <string>
#include <vector>

#include "plat/output.h"

namespace {

struct Behaviour {
  BOOL getAnswer = TRUE;
  BOOL openAnswer = TRUE;
  BOOL endPageAnswer = TRUE;
  BOOL emptyOpen = FALSE;
  BOOL emptyWrite = FALSE;
  BOOL emptyStartPage = FALSE;
  BOOL nullOutput = FALSE;  // the library's start answers no handle
};

Behaviour g_behaviour;
std::string g_log;
std::vector<std::string> g_chain;
DWORD g_chainCount = 0;
ULONGLONG g_bytes = 0;
DWORD g_writes = 0;
DWORD g_failWrite = 0;  // the write that fails (1-based); 0: none
IMELVFILTER g_table{};
int g_output = 0;  // the handle given out

void Log(const char *call) {
  if (!g_log.empty()) g_log += ' ';
  g_log += call;
}

HANDLE Output() { return &g_output; }

BOOL WINAPI Open(HANDLE *output, const IMELVPATHLIST *paths) {
  Log("open");
  g_chain.clear();
  g_chainCount = paths != nullptr ? paths->cPaths : 0;
  for (DWORD i = 0; paths != nullptr && i < paths->cPaths; ++i)
    g_chain.push_back(paths->ppszPaths[i] != nullptr ? paths->ppszPaths[i] : "(null)");
  if (!g_behaviour.openAnswer) return FALSE;
  *output = Output();
  return TRUE;
}
void WINAPI Close(HANDLE) { Log("close"); }
void WINAPI StartDoc(HANDLE, HANDLE, DWORD) { Log("start-doc"); }
void WINAPI EndDoc(HANDLE) { Log("end-doc"); }
void WINAPI StartPage(HANDLE) { Log("start-page"); }
BOOL WINAPI EndPage(HANDLE) {
  Log("end-page");
  return g_behaviour.endPageAnswer;
}
// Takes a write, or refuses the one the test named.
BOOL Take(DWORD count, LPDWORD written) {
  if (++g_writes == g_failWrite) {
    *written = 0;
    return FALSE;
  }
  g_bytes += count;
  *written = count;
  return TRUE;
}

BOOL WINAPI Write(HANDLE, LPCVOID, DWORD count, LPDWORD written) { return Take(count, written); }

}  // namespace

extern "C" {

PLATAPI void TestOutputSetup(BOOL getAnswer, BOOL openAnswer, BOOL endPageAnswer, BOOL emptyOpen, BOOL emptyWrite,
                             BOOL emptyStartPage, BOOL nullOutput) {
  g_behaviour = Behaviour{getAnswer, openAnswer, endPageAnswer, emptyOpen, emptyWrite, emptyStartPage, nullOutput};
  g_log.clear();
  g_chain.clear();
  g_chainCount = 0;
  g_bytes = 0;
  g_writes = 0;
  g_failWrite = 0;
}
PLATAPI void TestOutputFailWrite(DWORD n) { g_failWrite = n; }
PLATAPI const char *TestOutputLog(void) { return g_log.c_str(); }
PLATAPI ULONGLONG TestOutputBytes(void) { return g_bytes; }
PLATAPI DWORD TestOutputChainCount(void) { return g_chainCount; }
PLATAPI const char *TestOutputChainEntry(DWORD n) { return n < g_chain.size() ? g_chain[n].c_str() : ""; }

PLATAPI BOOL WINAPI IMELVGetInterface(DWORD interfaceId, PVOID *table) {
  Log("get-interface");
  if (!g_behaviour.getAnswer || interfaceId != IMELV_FILTER_INTERFACE) return FALSE;
  g_table = IMELVFILTER{IMELV_FILTER_INTERFACE, g_behaviour.emptyOpen ? nullptr : Open, Close, StartDoc, EndDoc,
                        g_behaviour.emptyStartPage ? nullptr : StartPage, EndPage,
                        g_behaviour.emptyWrite ? nullptr : Write};
  *table = &g_table;
  return TRUE;
}

#ifndef TEST_OUTPUT_LEAN
PLATAPI void WINAPI IMELVDisposeInterface(PVOID) { Log("dispose"); }

PLATAPI HANDLE WINAPI DrvSplStartDocEx(HANDLE, DWORD) {
  Log("spl-start-doc-ex");
  return g_behaviour.nullOutput ? nullptr : Output();
}
PLATAPI HANDLE WINAPI DrvSplStartDoc(HANDLE, DWORD) {
  Log("spl-start-doc");
  return g_behaviour.nullOutput ? nullptr : Output();
}
PLATAPI BOOL WINAPI DrvSplStartPage(HANDLE) {
  Log("spl-start-page");
  return TRUE;
}
PLATAPI BOOL WINAPI DrvSplWritePrinter(HANDLE, LPVOID, DWORD count, LPDWORD written) {
  return Take(count, written);
}
PLATAPI BOOL WINAPI DrvSplEndPage(HANDLE) {
  Log("spl-end-page");
  return TRUE;
}
PLATAPI BOOL WINAPI DrvSplEndDoc(HANDLE) {
  Log("spl-end-doc");
  return TRUE;
}
PLATAPI void WINAPI DrvSplClose(HANDLE) { Log("spl-close"); }
#endif

}  // extern "C"
