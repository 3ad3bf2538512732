// The internal functions behind the twelve MELVDrv* exports of melvexc
// (melvexc/melvexc.h has their contracts); the exports forward to these.
#pragma once

#include <cstdint>

#include "numeric/session.hpp"

int32_t ApiCheckApiVersion(const char *printerName);
uint32_t ApiEnable(const char *printerName);
int32_t ApiDisable(uint32_t handle);
int32_t ApiInit(uint32_t handle, const void *caller);
int32_t ApiGetLastError(uint32_t handle);
int32_t ApiSaveQualityData(uint32_t handle);
int32_t ApiRestoreQualityData(uint32_t handle);
int32_t ApiGetDevmode(uint32_t handle, uint32_t flags, void *out);
int32_t ApiGetDevmodeEx(uint32_t handle, uint32_t flags, void *out, const void *devmodeIn);
int32_t ApiGetCaps(uint32_t handle, uint32_t code, void *data);
int32_t ApiSetStatusFrame(uint32_t handle, uint32_t code, void *record, void *changed, uint32_t mode);
int32_t ApiGetStatusFrame(uint32_t handle, uint32_t code, void *record, uint32_t version);

// The status engine behind the status frame's checks (the status interface
// builds it; handle and supported code already tested).
int32_t ApiSetStatus(ApiSession *session, uint32_t code, void *record, uint8_t *changed, uint32_t mode);
int32_t ApiGetStatus(ApiSession *session, uint32_t code, void *record, uint32_t version);

// Narrow text of the system code page as UTF-16 into out (size characters
// with the end) → false, out empty, when it does not fit or does not
// convert: a cut printer name or path may name another.
bool ApiWiden(const char *text, char16_t *out, int size);

// Disables every open session (library unload; tests).
void ApiDisableAllSessions();
