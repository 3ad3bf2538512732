// One include for the headers of the settings library's functions that
// parts built early called before their own parts existed. Every such part
// is built now and declares its functions in its own header; this file
// only gathers those headers for the files that still include it.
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

