// The settings context every operation of melvui, melvexc and melvgr works
// on, and its work area.
//
// The work area is one sub-record per module of the settings library that
// keeps state in it. A module adds its own sub-record (its own header under
// core/work/) and a member below; no module edits another one's fields.
#pragma once

#include <cstdint>

#include "core/dialog_types.hpp"
#include "core/model_types.hpp"
#include "core/work/accessor_state.hpp"
#include "core/work/batch_install_state.hpp"
#include "core/work/chapter_state.hpp"
#include "core/work/color_matching_state.hpp"
#include "core/work/context_state.hpp"
#include "core/work/control_service_state.hpp"
#include "core/work/device_query_state.hpp"
#include "core/work/file_dialog_state.hpp"
#include "core/work/first_run_state.hpp"
#include "core/work/item_store_state.hpp"
#include "core/work/job_control_state.hpp"
#include "core/work/locale_state.hpp"
#include "core/work/merge_state.hpp"
#include "core/work/page_override_state.hpp"
#include "core/work/path_state.hpp"
#include "core/work/picture_state.hpp"
#include "core/work/preset_maintenance_state.hpp"
#include "core/work/rule_pass_state.hpp"
#include "core/work/sheet_state.hpp"
#include "core/work/string_state.hpp"
#include "core/work/toolbar_state.hpp"
#include "core/work/ui_page_state.hpp"
#include "core/work/user_list_state.hpp"
#include "plat/types.h"

struct CompiledDescription;  // the compiled description file

struct ContextWorkArea {
  ContextState context;       // opening, cache and printer facts
  ItemStoreState items;       // item store: change flag, pending updates, transfer status
  PathState paths;            // ini paths, driver folder, model and connection names
  LocaleState locale;         // locale defaults by the user's country
  ItemAccessorState accessors; // descriptor slots of the cached item accessors
  UserListState lists;        // custom-size table, preset images, the set-aside printer name
  MergeState merge;           // flags of the device-mode merge under way
  ChapterState chapters;      // chapter list and its loaded flag
  RulePassState rules;        // rule-pass index and the computed items a pass keeps
  SheetState sheet;           // the UI's confirmation of its sheets
  StringState strings;        // the resource library's look-up during a pass
  ColorMatchingState colorMatching;  // saved profile choice, profile name and path texts
  DeviceQueryState deviceQuery; // the error of the last failed device query
  JobControlClient jobControl;  // the job-control library and its connection
  PageOverrideState pageOverrides;  // melvgr's cover and chapter slots
  FirstRunState firstRun;       // melvui's first-run defaults
  BatchInstallState batchInstall; // melvui's batch-install marks of one set-up
  ToolbarState toolbar;         // melvui's toolbar UI component
  ControlServiceState controls; // melvui's button caption word
  PictureState pictures;        // melvui's picture drawing: colours, balance, off-screen copy
  UiPageState pages;            // melvui's page engine: apply, hints, shared cursors and brushes
  FileDialogState fileDialogs;  // melvui's file dialogs: the pending settings-file action, the returned path
  PresetMaintenanceState presetMaintenance;  // melvui's preset maintenance: the device-option snapshot
};

// Members in the order of the template context of the model tables.
struct SettingsContext {
  HANDLE printer;                      // the handle the context was opened on
  HANDLE secondPrinter;                // the caller's second handle (description loader)
  uintptr_t pageId;                    // dialog page the UI shows, 0 outside the UI
  ItemDescriptorTable *items;          // owned runtime descriptors
  PageTable *pages;                    // owned copy of the pages and their controls
  const NameTable *names;              // shared
  const ValueNameTable *valueNames;    // shared
  const ValueNameTable *valueDisplays; // shared
  const MessageTable *messages;        // shared
  DriverConstants *constants;          // owned copy
  uint8_t *buffer;                     // current settings buffer (null for light contexts)
  CompiledDescription *description;    // shared, owned by the process list
  ContextWorkArea *work;               // owned
  HMODULE stringModule;                // UI resource strings, loaded on first use
  HMODULE pictureModule;               // UI pictures, loaded by melvui
};
