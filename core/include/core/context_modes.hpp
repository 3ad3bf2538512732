// The words a context is opened with and released by: creation flags, the
// mode of each kind of caller, release kinds, and the sizes of the context
// cache and of a context's evaluation stack. Every floor of the settings
// library reads them; opening and releasing are in context.hpp.
#pragma once

#include <cstdint>

// Creation flags (16 bits).
inline constexpr uint32_t kOpenKindMask = 0x00ff;        // 0-3 full contexts, 4-255 light ones
inline constexpr uint32_t kOpenHoldsTseMutex = 0x0100;   // the caller holds the named mutex
inline constexpr uint32_t kOpenSkipAdminCheck = 0x0200;  // the administrator test answers yes
inline constexpr uint32_t kOpenReadStored = 0x0400;      // read the stored settings for any full kind
inline constexpr uint32_t kOpenMayReuse = 0x0800;        // a parked context may serve non-zero flags
inline constexpr uint32_t kOpenAdoptHandle = 0x1000;     // ... and one of another printer handle
inline constexpr uint32_t kLastFullKind = 3;

// Mode words, one per kind of caller.
inline constexpr uint32_t kModeCommandString = 0x00100000;  // melvexc's Exc* interface
inline constexpr uint32_t kModeNumeric = 0x00200000;        // melvexc's MELVDrv* interface
inline constexpr uint32_t kModeUi = 0x80000000;             // ordinary UI work
inline constexpr uint32_t kModeDeviceCaps = 0x01000000;     // device-capability queries
inline constexpr uint32_t kModeDevmodeMerge = 0x02000000;   // device-mode merge without UI
inline constexpr uint32_t kModeGraphicsCall = 0x00010000;   // what melvgr passes...
inline constexpr uint32_t kModeGraphics = 0x20000000;       // ...and what is stored
inline constexpr uint32_t kModeSkipUserFolders = 0x00040000;

// Release kinds of CfgDestroyContext.
inline constexpr int kReleasePark = 0;        // park in table 2
inline constexpr int kReleaseParkCaps = 4;    // park in table 1
inline constexpr int kReleaseDestroy = 5;     // destroy at once
inline constexpr int kReleaseKeepFonts = 1;   // destroy, the caller keeps the font blocks

inline constexpr uint32_t kParkMilliseconds = 500;
inline constexpr int kCacheSlots = 2;
inline constexpr int kEvalStackEntries = 256;
