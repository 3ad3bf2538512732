// The tab control (0x68), driven by its tab list, and the tree view of
// pages and controls (0x69).
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"

intptr_t UiFillTabControl(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control);
intptr_t UiOnTabChange(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control, uint32_t message,
                       uintptr_t first, intptr_t second);
// Shows the controls listed under tab index and hides those of the other
// tabs; nothing without a tab list or for an index outside it.
void UiShowTabPage(PageDescriptor *page, ControlDescriptor *tabControl, int index);

intptr_t UiFillTreeOfPages(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control);
// Answers 0.
intptr_t UiIgnoreTreeMessage(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                             uint32_t message, uintptr_t first, intptr_t second);
