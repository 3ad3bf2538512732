// Functions of parts of the settings library that later work builds, which
// the parts built so far already call. Each is defined in core/pending/ by a
// plain stub with the least behaviour its part promises, one file per part.
// The work that builds a part deletes its file there, moves the declarations
// below into its own header and includes that header here until no caller
// needs this file. (No weak symbols: in a static archive an extracted weak
// stub can silently win over the real definition.)
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"

struct ControlDescriptor;
struct DescriptionNode;

// Paper lists and tray matching (pending/paper_lists.cpp): 1 when the
// effective paper orientation is landscape (computed item 819).
int RulIsEffectiveLandscape(SettingsContext *context);

// String resources (pending/string_resources.cpp): loads string id into the
// buffer of capacity UTF-16 units, post-formatted when asked; the buffer is
// empty when the library or the string is missing. Returns the length.
int CfgLoadString(SettingsContext *context, uint32_t id, char16_t *buffer, int capacity, int postFormat);

// Custom paper size module (pending/free_size_module.cpp): 1 and the limits
// in 1200-dpi dots of a custom width or length control on the custom-size
// pages, 0 for any other control (outputs untouched).
int RulGetFreeSizeControlLimits(SettingsContext *context, const ControlDescriptor *control, int32_t *maximum,
                                int32_t *minimum);

// UI node queries (pending/node_queries.cpp): 1 and the numeric range of the
// description node a control is bound to, 0 when it has none.
int RulGetControlNodeRange(SettingsContext *context, const ControlDescriptor *control, int32_t *minimum,
                           int32_t *maximum);

// Node of an item through the item-control table or the description
// (pending/item_node.cpp); null while the node queries do not exist.
DescriptionNode *ApiFindItemNode(uint16_t id, SettingsContext *context);
