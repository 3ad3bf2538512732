// Feature-module dispatch and the settings history.
//
// The settings library leaves ten optional features to feature modules:
// records of callbacks of which every context carries its own copies, offered
// every command and event in the table's fixed order. An event passes a
// caller-owned record of consecutive 64-bit fields; a module answers by
// writing into it, and a callback result other than 0 claims the command or
// event and ends its dispatch.
//
// The history keeps three whole settings buffers (slot 0 the newest) with
// their pending-update words, so nested dialogs can commit or abandon what
// they changed.
#pragma once

#include <cstdint>

#include "core/model_names.hpp"
#include "core/settings_context.hpp"

struct FeatureModule {
  int64_t privateSize;  // bytes of the per-context private block, 0 for none
  void *privateBlock;   // null in the table; allocated per context
  uint32_t (*command)(SettingsContext *context, uint16_t command, void *privateBlock);  // may be null
  void *control;        // the UI library's control handler; never called here
  uint32_t (*event)(SettingsContext *context, uint32_t event, void *argument, void *privateBlock);  // may be null
};

struct FeatureModuleVector {
  int64_t count;
  FeatureModule *records;
};

inline constexpr int kFeatureModuleCount = 10;

// Events and commands go by their names (FeatureModuleEvent and
// FeatureModuleCommand of core/model_names.hpp).

// Copies the module table (CoreHooks::getFeatureModules) into the context,
// allocates the private blocks and raises kEventCreate. A failed allocation leaves
// the vector absent or empty, and dispatch then does nothing.
void CfgAttachFeatureModules(SettingsContext *context);
// Raises kEventDestroy, then frees the private blocks, the records and the vector.
void CfgDetachFeatureModules(SettingsContext *context);
// Offers the command to each module in order until one claims it; the
// number of modules, claimed or not (0 without a vector).
int CfgSendModuleCommand(SettingsContext *context, uint16_t command);
// Raises the event in order until a module claims it; the number of
// modules. The argument is the only channel back.
int CfgBroadcastModuleEvent(SettingsContext *context, uint32_t event, void *argument);

// The build feature set {0x3d80, 0}: 1 for bits 7, 8, 10, 11, 12 and 13.
int CfgIsBuildFeatureOn(uint32_t bit);
// 1 when the context's model flags share a bit with the mask.
int CfgHasModelFlag(SettingsContext *context, uint32_t mask);

// The history. A push shifts the snapshots down and keeps the current
// buffer and pending word in slot 0 (result: the module count of event 26).
// A pop with restore 1 abandons what changed since the push: the buffer,
// the pending word and the changed flag come back and no item is marked
// written; with 0 the changes stay. Either way the snapshots shift up.
// The pop answers 1 when it restored, 0 otherwise.
int CfgPushHistory(SettingsContext *context);
int CfgPopHistory(SettingsContext *context, int restore);
// 1 when a snapshot from step `first` on holds the block in a pointer item
// (a pop may bring it back, so it is not freed meanwhile).
int CfgHistoryHoldsBlock(SettingsContext *context, uint16_t id, const void *block, int first);

// A copy of every runtime descriptor row, or null; restoring copies the
// rows back when both exist, then frees whatever parts of the snapshot
// exist.
ItemDescriptorTable *CfgSnapshotDescriptors(SettingsContext *context);
void CfgRestoreDescriptors(SettingsContext *context, ItemDescriptorTable *snapshot);
