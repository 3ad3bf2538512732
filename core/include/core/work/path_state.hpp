// Work-area state of the ini and path code: the paths and names it builds
// for a context and keeps for its callers. The printer, driver and plain
// printer names, the UI language code, the printer and driver records and
// the client-side fact live in ContextState.
#pragma once

inline constexpr int kPathBufferChars = 260;
inline constexpr int kModelNameChars = 33;
inline constexpr int kConnectionNameChars = 261;

struct PathState {
  char16_t printerIniPath[kPathBufferChars];      // the last built per-printer ini path
  char16_t driverIniPath[kPathBufferChars];       // the driver data ini path
  char16_t driverDir[kPathBufferChars];           // the driver folder, or a file path in it
  char16_t modelName[kModelNameChars];            // "Models" of the driver data ini
  char16_t connectionName[kConnectionNameChars];  // the rebuilt "\\CSR|" connection name
};
