// Services between a control on screen and the settings: finding page and
// control records by window, the device-font lists and the substitution
// lookup, the read-only tables of combo pictures, button captions and
// display-text remapping, and two fixed switches.
#pragma once

#include <cstdint>

#include "core/description/paper_geometry.hpp"
#include "core/description/records.hpp"
#include "core/settings_context.hpp"

// The control handler a feature module of the UI may carry (the record's
// control slot): non-zero claims the message.
using UisModuleControlCallback = intptr_t (*)(SettingsContext *context, PageDescriptor *page,
                                              ControlDescriptor *control, uint32_t message, uintptr_t first,
                                              intptr_t second, void *privateBlock);

// The hook chain of a control message: the common control hook (UiHooks),
// then each feature module's control handler in table order → the first
// non-zero answer, else 0.
intptr_t UisDispatchControlEvent(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                                 uint32_t message, uintptr_t first, intptr_t second);

// A measure request that arrives before any context is bound: offered to
// the control handler of each module of the installed table (the records
// every context copies) with no context, page, control or private block →
// 1 when one claimed it. Only the measure request is ever offered this way.
intptr_t UisOfferUnboundMeasure(uintptr_t first, intptr_t second);

// The event offered to the UI's feature modules in table order until one
// answers → the number of modules.
int UisBroadcastModuleEvent(SettingsContext *context, uint32_t event, void *argument);
// kdmBiDirect from the one test the rendering build makes (printer data's
// BidiFlag, or the bidi ini's).
void UisApplyBidiSetting(SettingsContext *context);
// The value a choice stands for: its option id for list nodes, its first
// word for text nodes, else 0. With conditions: the node's first per-choice
// condition entry, null for value 0 or a node without them.
uint32_t UisGetNodeChoiceValue(const DescriptionNode *node, const void *choice, const ItemRuleEntry **conditions);

// In the given page, or with none in every page in order.
ControlDescriptor *UisFindControlByWindow(SettingsContext *context, PageDescriptor *page, HWND window);

// Device fonts, then option fonts.
int UisGetDeviceFontCount(SettingsContext *context);
// The name of entry n; an empty text past the end.
const char16_t *UisGetDeviceFontName(SettingsContext *context, int n);
// The device font of the first substitution record whose TrueType name
// equals name exactly, else device font 0. UisGetSubstituteFont is the same.
const char16_t *UisFindSubstituteFont(SettingsContext *context, const char16_t *name);
const char16_t *UisGetSubstituteFont(SettingsContext *context, const char16_t *name);

// An option id passed through the display-text remap pairs in order (pairs
// may chain).
uint32_t UisRemapDisplayOption(uint32_t option);

// The picture of a combo entry: the marked picture when the row has one and
// the control's marked state (state bits 2-3) is not 0; 0 for no row.
uint16_t UisGetComboPictureId(const ControlDescriptor *control, uint16_t key);
uint16_t UisGetComboHintStringId(const ControlDescriptor *control, uint16_t key);

// The caption string id of a button (kEmptyCaption draws no text); 0 for a
// control without a row.
inline constexpr uint16_t kEmptyCaption = 65535;
uint16_t UisFindButtonCaption(uint16_t controlId);
// The caption word of the work area the button drawing reads: cleared,
// then the control's caption (0 for a control without a row).
void UisSelectButtonCaption(SettingsContext *context, const ControlDescriptor *control);
void UisClearButtonCaption(SettingsContext *context);

// Installs a font-substitution table (records of two 32-character names)
// as kdmFontTable with its count; the context then owns it. The first
// replacement while a sheet's history step is open sets the table that step
// holds aside (the pop that abandons the replacements puts it back, the
// one that keeps them frees it); any other table in force is freed. A null
// table reloads the printer's default table from printer data instead → 1,
// or 0 when that could not be read or there is no settings buffer.
int UisReplaceFontTable(SettingsContext *context, uint32_t count, FontPairRecord *table);

// The compatibility step for two old versions of a drawing application
// that subclass every window: while a top-level window of either class
// exists, each child of window gets back the procedure of its class
// (a class registered without an instance; a child whose class cannot be
// looked up keeps its procedure) → the number of children reset; without
// such a window UisEmptyHook runs → 0.
int UisResetChildProcsForCorel(SettingsContext *context, HWND window);

// Of eight refresh switches only the first is on.
int UisIsRefreshKindEnabled(int index);
// A process-wide switch nothing sets.
int UisIsGlobalSwitchSet();
void UisEmptyHook();
