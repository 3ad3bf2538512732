// What the page engine calls of the control dispatch, the subclass
// procedure's hints and the setting changes.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"
#include "plat/window.h"
#include "ui64/changes/constraint_prompts.hpp"
#include "ui64/changes/node_actions.hpp"
#include "ui64/changes/setting_changes.hpp"
#include "ui64/controls/control_dispatch.hpp"
#include "ui64/controls/owner_draw_sizes.hpp"
#include "ui64/controls/shared_ops.hpp"
#include "ui64/refresh/cross_page_refresh.hpp"
#include "ui64/refresh/file_dialog_kind.hpp"
#include "ui64/subclass/hint_popup.hpp"
