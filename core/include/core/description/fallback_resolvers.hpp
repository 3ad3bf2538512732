// Per-item fallback resolvers: the settings library's own rules for items
// the description does not cover. Each record of the model's fallback table
// names a resolver, which judges a value taken over from a device mode
// (mode 2) or writes the item's default (any other mode).
#pragma once

#include <cstdint>

#include "core/lookup_types.hpp"
#include "core/settings_context.hpp"

inline constexpr int kFallbackJudge = 2;  // judge the value taken over
inline constexpr int kFallbackReset = 1;  // write the default

// 1 when the value stays, 0 when the default was written (or nothing done).
using FallbackResolverFn = int (*)(uint16_t id, uint32_t value, ItemDescriptor *descriptor, uint32_t parameter,
                                   int mode, SettingsContext *context);

int RulFallbackSetDefault(uint16_t id, uint32_t value, ItemDescriptor *descriptor, uint32_t parameter, int mode,
                          SettingsContext *context);
int RulFallbackListed(uint16_t id, uint32_t value, ItemDescriptor *descriptor, uint32_t parameter, int mode,
                      SettingsContext *context);
int RulFallbackRange(uint16_t id, uint32_t value, ItemDescriptor *descriptor, uint32_t parameter, int mode,
                     SettingsContext *context);
int RulFallbackKeep(uint16_t id, uint32_t value, ItemDescriptor *descriptor, uint32_t parameter, int mode,
                    SettingsContext *context);
int RulFallbackNone(uint16_t id, uint32_t value, ItemDescriptor *descriptor, uint32_t parameter, int mode,
                    SettingsContext *context);

// The model's value for kdmMachineID.
int RulIsModelMachineId(uint32_t value);

// The resolver of a code; null for none or an unknown code.
FallbackResolverFn RulGetFallbackResolver(FallbackResolver code);
// The record of an item; null when the table has none.
const ItemFallbackRecord *RulFindFallbackRecord(uint16_t id);
// Runs the record's resolver on the item's current value (mode as above);
// -1 when the record has no resolver or the item no descriptor.
int RulRunFallbackRecord(const ItemFallbackRecord *record, int mode, SettingsContext *context);
// The refresh's walk, in table order: every record's item is judged by
// RulValidateItemValue (which corrects a described item's refused value),
// and a record whose item the description does not describe (answer 2) runs
// its resolver. Answers the number of resolvers run.
int RulApplyItemFallbacks(SettingsContext *context, int mode);
