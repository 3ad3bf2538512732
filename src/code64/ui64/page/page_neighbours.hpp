// What the page engine calls of the control dispatch, the subclass
// procedure's hints and the setting changes, until their folders land.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"
#include "plat/window.h"

struct DescriptionNode;

// Control dispatch.
struct UiMeasureEntry {
  uint16_t controlId, width, height;
};
intptr_t UiAttachControl(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control);
intptr_t UiRouteControlCommand(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                               uintptr_t first, intptr_t second);
intptr_t UiRouteControlMessage(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                               uint32_t message, uintptr_t first, intptr_t second);
ControlDescriptor *UiFindControlAtPoint(PageDescriptor *page, int x, int y);
const UiMeasureEntry *UiFindMeasureEntry(uint16_t controlId);
void UiIsDialogEndCommand(SettingsContext *context, uint32_t message, uintptr_t first, intptr_t second, int force);
void UiShowContextHelp(HWND page, HWND control, uint32_t message);
int UiIsFileDialogPage(const PageDescriptor *page);
int UiMatchFileExtension(const PageDescriptor *page, const char16_t *lastFour);
int UiFileExists(const char16_t *path);
void UiRefreshSourceTrays(SettingsContext *context);
void UiRefreshOutputTrays(SettingsContext *context);
void UiRefreshPaperSizes(SettingsContext *context);
void UiRefreshPresetControls(SettingsContext *context);

// Hints.
void UiUpdateHint(SettingsContext *context, ControlDescriptor *control, HWND page, int x, int y, int entry);
void UiPaintHint(SettingsContext *context);

// Setting changes.
int UiCommitControlValue(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control, uint32_t value,
                         int writeFirst);
int UiRunNodeAction(SettingsContext *context, PageDescriptor *page, const DescriptionNode *node, int code);
int UiShowConstraintMessage(SettingsContext *context, const void *alert, HWND owner);
void UiRefreshControl(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control);
