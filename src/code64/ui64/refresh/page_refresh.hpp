// The page initialisation (binding every control of a context's pages to
// its item and node, the item update classes, the shared bindings, cursors
// and brushes, the preset name and the stamp checks) and the incremental
// refresh of one page (rebuilding, hidden and disabled states from the
// rules, lock indicators, values, focus).
#pragma once

#include <cstdint>

#include "core/feature_module_table.hpp"
#include "core/settings_context.hpp"
#include "plat/window.h"

struct ExtraDependentItems;

// Update-request bits of the item classes, read from the controls' flags
// by the refresh: a paper-class change rebuilds the staple, punch and
// Z-fold choices, an output-option change also the print-type choices.
inline constexpr uint32_t kRebuildStaple = 0x10000;
inline constexpr uint32_t kRebuildPunch = 0x20000;
inline constexpr uint32_t kRebuildZFold = 0x1000000;
inline constexpr uint32_t kRebuildPrintType = 0x100000;
inline constexpr uint32_t kPaperClassMask = kRebuildStaple | kRebuildPunch | kRebuildZFold;
inline constexpr uint32_t kOutputOptionClassMask = kPaperClassMask | kRebuildPrintType;
// Control flag: a list its feature module fills, not rebuilt when its rule
// conditions change.
inline constexpr uint32_t kNoRuleRebuild = 0x4000000;
// Lock flag: the control is locked. (kLockFlagKeepList, a list kept from
// being rebuilt at the next rule change, is set by the common pages' module
// and cleared by the refresh.)
inline constexpr uint32_t kLockFlagLocked = 0x1;

// Once per context (the given page's, else the first page's, controls
// having nodes marks it done): the update classes and shared bindings
// (UiMarkItemRefreshFlags), every control bound to its item and node, the
// custom sizes, cursors and brushes, the preset name and comment, the
// stamp and user-macro checks; the change states cleared and the settings
// pushed on the history.
void UiInitPages(SettingsContext *context, PageDescriptor *page);
// The item update masks (paper and output-option classes), the control
// flags by control id and the bindings several pages share.
void UiMarkItemRefreshFlags(SettingsContext *context);
// Brings one page up to date; full = 1 treats every item as changed.
// Nothing without a page, while the page initialises or while a refresh
// runs already.
void UiRefreshPage(SettingsContext *context, PageDescriptor *page, int full);
// What the page initialisation made for the context (brushes, the lock
// default image, the writable item lists), freed when the UI releases it;
// the controls then need binding again, as on a fresh context.
void UiReleasePageResources(SettingsContext *context);
// The writable copies of the colour-balance and preview item lists freed,
// the controls given their model records back.
void UiFreeItemListCopies(SettingsContext *context);
// The colour-balance sample's writable item list, whose six items the print
// quality module points at the adjusted object's variants; null before the
// page initialisation made it or without the sample.
ExtraDependentItems *UiGetBalanceItemList(SettingsContext *context);

// The control's indicator windows: children of the page window whose user
// data is the control record and whose id is not the control's.
bool UiHasIndicatorWindow(HWND pageWindow, const ControlDescriptor *control);
void UiDestroyIndicatorWindows(HWND pageWindow, const ControlDescriptor *control);
