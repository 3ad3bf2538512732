// Functions of parts of the settings library that later work builds, which
// the parts built so far already call. Each is defined in core/pending/ by a
// plain stub with the least behaviour its part promises, one file per part.
// The work that builds a part deletes its file there, moves the declarations
// below into its own header and includes that header here until no caller
// needs this file. (No weak symbols: in a static archive an extracted weak
// stub can silently win over the real definition.)
#pragma once

#include <cstdint>

#include "core/description/computed_items.hpp"
#include "core/description/description_cache.hpp"
#include "core/description/feed_decision.hpp"
#include "core/description/node_queries.hpp"
#include "core/description/paper_lists.hpp"
#include "core/description/rule_evaluation.hpp"
#include "core/devmode.hpp"
#include "core/devmode_fields.hpp"
#include "core/devmode_merge.hpp"
#include "core/free_size_module.hpp"
#include "core/free_size_slot.hpp"
#include "core/paper_decisions.hpp"
#include "core/persistence/alternate_keys.hpp"
#include "core/persistence/bidi_ini.hpp"
#include "core/persistence/device_options.hpp"
#include "core/persistence/item_persistence.hpp"
#include "core/persistence/job_control.hpp"
#include "core/persistence/lock_data.hpp"
#include "core/persistence/plugins.hpp"
#include "core/persistence/printer_data.hpp"
#include "core/persistence/settings_files.hpp"
#include "core/persistence/user_code.hpp"
#include "core/public_defaults.hpp"
#include "core/settings_context.hpp"
#include "core/string_resources.hpp"
#include "core/user_lists.hpp"

struct ControlDescriptor;
struct FeatureModule;
struct DescriptionNode;
struct DescriptionChoice;

