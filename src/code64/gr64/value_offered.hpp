// The settings test the page start asks before the notification line.
#pragma once

#include <cstdint>

struct SettingsContext;

// 1 when the context exists, the item has an active rule node, that node is
// found and its choice condition does not exclude `value`; else 0.
int GrIsValueOffered(SettingsContext *context, uint16_t item, uint16_t value);
