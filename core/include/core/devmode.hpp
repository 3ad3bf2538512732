// The driver's device mode: the 220-byte public part followed by the
// 1016-byte private part, which is also storage area 1 of every settings
// buffer. Copies between device modes of other sizes and versions, the
// private header and its acceptance tests, the step-by-step upgrade of an
// older private part, and the construction of a new settings buffer.
//
// A device mode from outside is trusted for its dmSize and dmDriverExtra
// (the caller's block holds dmSize + dmDriverExtra bytes); every copy takes
// the smaller of the source and target sizes, so a target is never overrun,
// and every read of the private header first checks that dmDriverExtra
// covers it. Private fields of a given device mode are read at devmode +
// dmSize + their private position; the header writers and the context's
// device mode use the driver's own layout (private part at 220), which
// holds before the public defaults have set dmSize.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"

// Private positions (from the start of the private part).
inline constexpr uint32_t kPrivSignature = 0;
inline constexpr uint32_t kPrivJobBinder = 4;
inline constexpr uint32_t kPrivIniFileName = 8;
inline constexpr uint32_t kPrivCdcVersion = 24;
inline constexpr uint32_t kPrivZpjlVersion = 40;
inline constexpr uint32_t kPrivNcomMark = 56;
inline constexpr uint32_t kPrivNcomVersion = 64;
inline constexpr uint32_t kPrivNcomMember = 65;
inline constexpr uint32_t kPrivNcomCaps = 97;
inline constexpr uint32_t kPrivTag = 129;
inline constexpr uint32_t kPrivSize = 133;
inline constexpr uint32_t kPrivVersion = 137;
inline constexpr uint32_t kPrivAreaBases = 141;  // three u16: areas 1, 2, 3
inline constexpr uint32_t kPrivMachineID = 148;
inline constexpr uint32_t kPrivDriverType = 591;
inline constexpr uint32_t kPrivTextWidth = 16;  // kdmIniFileName and the two version texts
inline constexpr uint32_t kPrivNcomBlockWidth = 32;

// dmSpecVersion values derived from dmSize.
inline constexpr uint16_t kSpecVersion188 = 0x320;
inline constexpr uint16_t kSpecVersion212 = 0x400;
inline constexpr uint16_t kSpecVersion220 = 0x401;

// Answers of CfgCompareVersions / CfgCheckPrivateVersion.
inline constexpr int kVersionKeep = 0;
inline constexpr int kVersionConvert = 1;
inline constexpr int kVersionDiscard = 2;

// 0x320 for dmSize 188, 0x400 for 212, 0x401 for 220, else the stored
// dmSpecVersion; 0 for null.
uint16_t CfgGetDevmodeSpecVersion(const uint8_t *devmode);

// Copies a device mode into a target of possibly other size and version,
// keeping the target's dmDriverVersion, dmSize and dmDriverExtra and giving
// it its own dmSpecVersion. The source must be 220 bytes or of dmSpecVersion
// 0x320. → public + private bytes copied, or -1.
int CfgConvertDevmode(const uint8_t *source, uint8_t *target);
// As the conversion for a device mode from outside: the public part always,
// the private part only when the source has 1016 private bytes and the
// target's dmDriverVersion (else -1, the target's private part unchanged).
int CfgImportDevmode(const uint8_t *source, uint8_t *target);

// The private header of a device mode with a whole private part: signature
// "MELV", kdmJobBinder 0, tag, size, version and the area bases.
void CfgInitPrivateHeader(uint8_t *devmode, SettingsContext *context);
// The area bases 0, 1236 and 6500, nothing else (no-op for null).
void CfgFixPrivateAreaBases(uint8_t *devmode);
// The text fields of the context's current private part: the ini name and
// the two version texts from the driver constants; the common extension
// block empty, or "NCOMMON" version 5 in melvui's build.
void CfgWritePrivateStrings(SettingsContext *context);

// Acceptance of a private part → 1 or 0 (null, or a private part too short
// for the fields tested: 0). Own: tag, size, version, machine id, driver
// type; own size: all but the version; family: tag, machine id, driver type.
int CfgIsOwnPrivateDevmode(const uint8_t *devmode);
int CfgIsOwnPrivateSize(const uint8_t *devmode);
int CfgIsOwnPrivateFamily(const uint8_t *devmode);

// Versions v read as major v / 100 and minor v % 100. → 0 keep, 1 convert
// step by step, 2 discard.
int CfgCompareVersions(uint32_t stored, uint32_t current);
// The same for the device mode's private version against the driver's; -1
// for null, 2 when the private part is too short to hold a version.
int CfgCheckPrivateVersion(const uint8_t *devmode);

// Runs the description's conversion steps (node "MVX_ConvertDevmode") from
// stored + 1 up to current, item 1020 wdmConvertVersion holding the step →
// 1, or 0 when the description has no such node.
int CfgRunConversionSteps(uint32_t stored, uint32_t current, SettingsContext *context);
// When the device mode's private version is an older minor of the driver's
// major: runs the conversion steps on the context (whose current buffer holds
// the device mode) and stores the driver's version into the current device
// mode. → 1 when conversion steps ran, else 0.
int CfgUpgradePrivateDevmode(const uint8_t *devmode, SettingsContext *context);

// A new settings buffer for the open kind (0-3) filled from the printer's
// stored device mode or from the defaults; null for a null context or when
// memory fails (the context's current buffer is untouched). The caller owns
// it.
uint8_t *CfgCreateSettingsBuffer(SettingsContext *context, int openKind);
// The settings-buffer construction of a context being opened (the CoreHooks
// slot grAllocDevmodeBuffer): the steps of CfgCreateSettingsBuffer, except
// that a buffer made from the printer's device mode does not take its
// computed work-area items from the description's nodes.
uint8_t *GrAllocDevmodeBuffer(SettingsContext *context, int openKind);
// Replaces the context's current device mode by the printer's own when that
// one has the same sizes and driver version and passes the own test.
void CfgAdoptPrinterDevmode(SettingsContext *context);

// Parts of the rebuild from the defaults that a buffer made from the
// printer's device mode also needs: every area-3 item from item 723 on
// takes its description node's current value (by option id), then the
// driver version text (item 1250 = driver constant 57).
void CfgSyncArea3FromNodes(SettingsContext *context);
void CfgSetDriverVersionText(SettingsContext *context);
