// The set, verify and get handlers of the status codes, by record family;
// the status table names them per code.
#pragma once

#include <cstdint>

#include "numeric/command_tables.hpp"

#define MELV_STATUS_SET(name) int32_t name(ApiSession *session, StatusCode code, void *record, uint8_t *changed, uint32_t mode)
#define MELV_STATUS_GET(name) int32_t name(ApiSession *session, StatusCode code, void *record, uint32_t version)

// Simple records: one item's value at +4 (records_simple.cpp).
MELV_STATUS_SET(StSetSimple);
MELV_STATUS_SET(StVerifySimple);
MELV_STATUS_GET(StGetSimple);
// A verify that always succeeds, and the switch-only verify.
MELV_STATUS_SET(StVerifyAlways);
MELV_STATUS_SET(StVerifySwitch);

// Paper, layout and finishing (records_paper.cpp, records_layout.cpp).
MELV_STATUS_SET(StSetPaperSize);
MELV_STATUS_SET(StVerifyPaperSize);
MELV_STATUS_GET(StGetPaperSize);
MELV_STATUS_SET(StSetOutputPaper);
MELV_STATUS_SET(StVerifyOutputPaper);
MELV_STATUS_GET(StGetOutputPaper);
MELV_STATUS_SET(StSetScale);
MELV_STATUS_SET(StVerifyScale);
MELV_STATUS_GET(StGetScale);
MELV_STATUS_SET(StSetCover);
MELV_STATUS_SET(StVerifyCover);
MELV_STATUS_GET(StGetCover);
MELV_STATUS_SET(StSetMarkSheet);
MELV_STATUS_SET(StSetNup);
MELV_STATUS_SET(StVerifyNup);
MELV_STATUS_GET(StGetNup);
MELV_STATUS_SET(StSetDuplex);
MELV_STATUS_GET(StGetDuplex);
MELV_STATUS_SET(StSetMarginShift);
MELV_STATUS_GET(StGetMarginShift);
MELV_STATUS_SET(StSetSort);
MELV_STATUS_SET(StVerifySort);
MELV_STATUS_GET(StGetSort);
MELV_STATUS_SET(StSetFinisher);  // 20, 21, 51
MELV_STATUS_GET(StGetFinisher);
MELV_STATUS_SET(StSetRotation);
MELV_STATUS_SET(StVerifyRotation);
MELV_STATUS_GET(StGetRotation);
MELV_STATUS_SET(StSetResolution);
MELV_STATUS_GET(StGetResolution);
MELV_STATUS_SET(StSetPlanes);
MELV_STATUS_SET(StVerifyPlanes);
MELV_STATUS_GET(StGetPlanes);

// Colour and the remaining finishing codes (records_colour.cpp, records_finishing.cpp).
MELV_STATUS_SET(StSetColor);
MELV_STATUS_SET(StVerifyColor);
MELV_STATUS_GET(StGetColor);
MELV_STATUS_SET(StSetColorBalance);
MELV_STATUS_SET(StVerifyColorBalance);
MELV_STATUS_GET(StGetColorBalance);
MELV_STATUS_SET(StSetManualTrayOrientation);
MELV_STATUS_SET(StVerifyManualTrayOrientation);
MELV_STATUS_GET(StGetManualTrayOrientation);
MELV_STATUS_SET(StSetLoadShare);
MELV_STATUS_SET(StVerifyLoadShare);
MELV_STATUS_GET(StGetLoadShare);
MELV_STATUS_SET(StSetIndexRotation);
MELV_STATUS_SET(StVerifyIndexRotation);
MELV_STATUS_GET(StGetIndexRotation);
MELV_STATUS_SET(StSetBackCover);
MELV_STATUS_SET(StVerifyBackCover);
MELV_STATUS_GET(StGetBackCover);
MELV_STATUS_SET(StSetReverseCover);
MELV_STATUS_SET(StVerifyReverseCover);
MELV_STATUS_GET(StGetReverseCover);
MELV_STATUS_SET(StSetCoverMedia);
MELV_STATUS_GET(StGetCoverMedia);
MELV_STATUS_SET(StSetCorner);
MELV_STATUS_SET(StVerifyCorner);
MELV_STATUS_GET(StGetCorner);
MELV_STATUS_SET(StSetCrops);
MELV_STATUS_SET(StVerifyCrops);
MELV_STATUS_GET(StGetCrops);
MELV_STATUS_SET(StSetCreep);
MELV_STATUS_SET(StVerifyCreep);
MELV_STATUS_GET(StGetCreep);
MELV_STATUS_SET(StSetFolding);
MELV_STATUS_SET(StVerifyFolding);
MELV_STATUS_GET(StGetFolding);
MELV_STATUS_SET(StSetTonerSave);
MELV_STATUS_SET(StVerifyTonerSave);
MELV_STATUS_GET(StGetTonerSave);

// Job type, user id and watermark selection (records_job.cpp).
MELV_STATUS_SET(StSetJobType);
MELV_STATUS_SET(StVerifyJobType);
MELV_STATUS_GET(StGetJobType);
MELV_STATUS_SET(StSetUserId);
MELV_STATUS_GET(StGetUserId);
MELV_STATUS_SET(StSetWatermarkSelect);
MELV_STATUS_GET(StGetWatermarkSelect);

// Driver commands, authentication and tray information (records_command.cpp).
MELV_STATUS_SET(StSetCommand);
MELV_STATUS_SET(StVerifyCommand);
MELV_STATUS_GET(StGetCommand);
MELV_STATUS_GET(StGetAuthenticationMode);
MELV_STATUS_SET(StSetAuthentication);
MELV_STATUS_GET(StGetAuthentication);
MELV_STATUS_SET(StSetNetworkKey);
MELV_STATUS_SET(StVerifyNetworkKey);
MELV_STATUS_GET(StGetTray);

// Copy protection, header and footer, chapters (records_features.cpp).
MELV_STATUS_SET(StSetCopyProtect);
MELV_STATUS_SET(StVerifyCopyProtect);
MELV_STATUS_GET(StGetCopyProtect);
MELV_STATUS_SET(StSetHeaderFooter);
MELV_STATUS_SET(StVerifyHeaderFooter);
MELV_STATUS_GET(StGetHeaderFooter);
MELV_STATUS_SET(StSetChapters);
MELV_STATUS_SET(StVerifyChapters);
MELV_STATUS_GET(StGetChapters);

// The user macro (records_user_macro.cpp).
MELV_STATUS_SET(StSetUserMacro);
MELV_STATUS_SET(StVerifyUserMacro);
MELV_STATUS_GET(StGetUserMacro);

// Settings files and presets (records_settings_file.cpp).
MELV_STATUS_SET(StSetSettingsFile);
MELV_STATUS_GET(StGetSettingsFile);
MELV_STATUS_SET(StSetPreset);
MELV_STATUS_SET(StVerifyPreset);
MELV_STATUS_GET(StGetPreset);

// The current watermark (records_watermark.cpp).
MELV_STATUS_SET(StSetWatermark);
MELV_STATUS_GET(StGetWatermark);
