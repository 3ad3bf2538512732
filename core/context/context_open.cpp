// Opening and destroying a settings context.
#include <cstring>

#include "core/wide_text.hpp"

#include "context/context_cache.hpp"
#include "core/build_variant.hpp"
#include "core/chapters.hpp"
#include "core/context.hpp"
#include "core/description/rule_evaluation.hpp"
#include "core/devmode.hpp"
#include "core/feature_modules.hpp"
#include "core/font_items.hpp"
#include "core/hooks.hpp"
#include "core/model_database.hpp"
#include "core/model_lookups.hpp"
#include "core/model_tables.hpp"
#include "core/open_scope.hpp"
#include "core/persistence/item_persistence.hpp"
#include "core/persistence/job_control.hpp"
#include "core/printer_strings.hpp"
#include "core/settings_context.hpp"
#include "core/string_resources.hpp"
#include "core/system_services.hpp"
#include "core/template_context.hpp"
#include "core/user_lists.hpp"
#include "plat/module.h"

using melv::core::CopyCut;
using melv::core::TextLength;

namespace {

// A copy of a text in its own block; null for null or when memory fails.
char16_t *Duplicate(const char16_t *text) {
  if (!text) return nullptr;
  // Counts the terminator: "abc" takes (3 + 1) * 2 = 8 bytes.
  const size_t bytes = (TextLength(text) + 1) * sizeof(char16_t);
  auto *copy = static_cast<char16_t *>(CfgAlloc(bytes));
  // On a failed allocation the null goes back to the caller, which stores it as the member.
  if (copy) std::memcpy(copy, text, bytes);
  return copy;
}

// The opener's DRIVER_INFO_3 with its own driver path and help file. The
// other pointer members are nulled: they point into the caller's block,
// which the caller frees.
DRIVER_INFO_3W *CopyDriverInfo(const DRIVER_INFO_3W *source) {
  // Only cVersion, the driver path and the help file are taken; a null source or failed allocation
  // gives null.
  if (!source) return nullptr;
  auto *copy = static_cast<DRIVER_INFO_3W *>(CfgAlloc(sizeof(DRIVER_INFO_3W)));
  if (!copy) return nullptr;
  copy->cVersion = source->cVersion;
  copy->pDriverPath = Duplicate(source->pDriverPath);
  copy->pHelpFile = Duplicate(source->pHelpFile);
  return copy;
}

// Frees the duplicated texts before the block that holds their pointers.
void FreeDriverInfo(DRIVER_INFO_3W *copy) {
  if (!copy) return;
  CfgFree(copy->pDriverPath);
  CfgFree(copy->pHelpFile);
  CfgFree(copy);
}

// The opener's PRINTER_INFO_2 with its own four names and a device mode of
// the driver's full size; a shorter device mode is copied for its own
// length and the rest stays zero. Pointers not duplicated are nulled.
PRINTER_INFO_2W *CopyPrinterInfo(const PRINTER_INFO_2W *source) {
  if (!source) return nullptr;
  auto *copy = static_cast<PRINTER_INFO_2W *>(CfgAlloc(sizeof(PRINTER_INFO_2W)));
  if (!copy) return nullptr;
  copy->Attributes = source->Attributes;
  copy->Priority = source->Priority;
  copy->DefaultPriority = source->DefaultPriority;
  copy->StartTime = source->StartTime;
  copy->UntilTime = source->UntilTime;
  copy->Status = source->Status;
  copy->cJobs = source->cJobs;
  copy->AveragePPM = source->AveragePPM;
  copy->pServerName = Duplicate(source->pServerName);
  copy->pPrinterName = Duplicate(source->pPrinterName);
  copy->pShareName = Duplicate(source->pShareName);
  copy->pDriverName = Duplicate(source->pDriverName);
  if (const DEVMODEW *devmode = source->pDevMode) {
    // The block is always kDevmodeSize bytes, whatever size the caller's device mode has.
    copy->pDevMode = static_cast<DEVMODEW *>(CfgAlloc(kDevmodeSize));
    if (copy->pDevMode) {
      // Own length is the public part plus the private part; dmSize 220 with dmDriverExtra 0
      // copies 220 bytes when kDevmodeSize is larger, and a longer one is cut at kDevmodeSize.
      const size_t own = static_cast<size_t>(devmode->dmSize) + devmode->dmDriverExtra;
      std::memcpy(copy->pDevMode, devmode, own < kDevmodeSize ? own : kDevmodeSize);
    }
  }
  return copy;
}

// Releases each duplicated name and the device mode before the record itself.
void FreePrinterInfo(PRINTER_INFO_2W *copy) {
  if (!copy) return;
  CfgFree(copy->pServerName);
  CfgFree(copy->pPrinterName);
  CfgFree(copy->pShareName);
  CfgFree(copy->pDriverName);
  CfgFree(copy->pDevMode);
  CfgFree(copy);
}

// One settings-sized block; null when memory fails, and callers store it unchecked.
uint8_t *NewBuffer() { return static_cast<uint8_t *>(CfgAlloc(kSettingsBufferSize)); }

// Work area: printer facts, record copies, history and the opener's flags.
void FillWorkArea(SettingsContext *context, uint32_t flags, uint32_t mode, uint32_t requestWord,
                  const PRINTER_INFO_2W *info, const PRINTER_INFO_2W *given, const DRIVER_INFO_3W *driver) {
  ContextState &state = context->work->context;
  CfgCachePrinterFacts(info, context);
  state.driverInfoCopy = CopyDriverInfo(driver);
  state.printerInfoCopy = CopyPrinterInfo(given);
  for (uint8_t *&snapshot : state.history) snapshot = NewBuffer();
  // Both flags are kept inverted: terminalServer is 1 unless the opener holds the mutex,
  // administratorCheck 1 unless it asks to skip the check.
  state.terminalServer = (flags & kOpenHoldsTseMutex) ? 0 : 1;
  state.administratorCheck = (flags & kOpenSkipAdminCheck) ? 0 : 1;
  // The open kind is flags under kOpenKindMask, the same mask BuildContext and BuildFullContext
  // use.
  state.openKind = static_cast<uint16_t>(flags & kOpenKindMask);
  state.mode = mode;
  state.requestWord = requestWord;
  CfgResetPictureState(context->work->pictures);
}

// Description, evaluation stack, settings buffer and stored settings of a
// full context; 0 when there is no description.
int BuildFullContext(SettingsContext *context, uint32_t flags) {
  const int kind = static_cast<int>(flags & kOpenKindMask);
  context->description = CfgGetHooks().loadDescription(context);
  // Without a description nothing more is built, and BuildContext then destroys the context.
  if (!context->description) return 0;
  const bool graphics = CfgGetBuildVariant() == CoreVariant::Gr;
  // Without its stack (memory) the evaluator answers 0 for every condition.
  RulAllocEvalStack(context);
  // The graphics variant takes its buffer from its hook, the others from the core; both are sized
  // by the open kind.
  context->buffer = graphics ? CfgGetHooks().grAllocDevmodeBuffer(context, kind) : CfgCreateSettingsBuffer(context, kind);
  // Stored settings are read for kind 0 always and for other kinds only with kOpenReadStored; the
  // graphics variant reads through its hook instead of the persistence layer.
  if (kind == 0 || (flags & kOpenReadStored)) {
    if (graphics) {
      CfgGetHooks().grRefreshPrinterSettings(context);
    } else {
      PerRefreshPrinterSettings(context);
    }
  }
  // Runs for the UI variant's kind 0 only, after the stored settings are read and before the
  // commit, so the handed-over items are part of the committed base.
  if (kind == 0 && CfgGetBuildVariant() == CoreVariant::Ui) CfgRunUiOpenStep(context);
  // Commits the buffer as the base for every kind and variant.
  CfgCommitBaseBuffer(context);
  return 1;
}

SettingsContext *BuildContext(HANDLE printer, HANDLE secondPrinter, uint32_t flags, uint32_t mode,
                              uint32_t requestWord, const PRINTER_INFO_2W *info, const PRINTER_INFO_2W *given,
                              const DRIVER_INFO_3W *driver) {
  auto *context = static_cast<SettingsContext *>(CfgAlloc(sizeof(SettingsContext)));
  if (!context) return nullptr;
  CfgCopyTemplateContext(context);
  context->printer = printer;
  context->secondPrinter = secondPrinter;
  // When the work area cannot be allocated, every step that needs it is skipped, while feature
  // modules and the full build still run.
  context->work = static_cast<ContextWorkArea *>(CfgAlloc(sizeof(ContextWorkArea)));
  const uint32_t kind = flags & kOpenKindMask;
  if (context->work) {
    FillWorkArea(context, flags, mode, requestWord, info, given, driver);
    // Only kinds 0, 1 and 3 fetch the driver name, before the model lookup that reads it; a model
    // with no row gets flags 0.
    if (kind == 0 || kind == 1 || kind == 3) CfgGetDriverName(context);
    ContextState &state = context->work->context;
    const ModelFlagsRow *row = CfgFindModelFlagsRow(context, state.driverName);
    state.modelFlags = row ? row->flags : 0;
    CfgGetHelpFileLanguageText(context);
    state.baseBuffer = NewBuffer();
    state.defaultBuffer = NewBuffer();
  }
  // Feature modules attach whether or not the work area exists.
  CfgAttachFeatureModules(context);
  // Kinds up to kLastFullKind need a description; without one the partly built context is
  // destroyed and null returned.
  if (kind <= kLastFullKind && !BuildFullContext(context, flags)) {
    CfgFreeContext(context, kReleaseDestroy);
    return nullptr;
  }
  return context;
}

}  // namespace

SettingsContext *CfgCreateContext(HANDLE printer, HANDLE secondPrinter, const void *, uint32_t flags, uint32_t mode,
                                  uint32_t requestWord, const PRINTER_INFO_2W *printerInfo,
                                  const DRIVER_INFO_3W *driverInfo) {
  // What the open asks the spooler for more than once is asked once.
  const CfgOpenScope scope(printer);
  // The spooler record is fetched only when the caller gave none and is freed before returning;
  // info serves the cache key and printer facts, while the new context copies only a caller-given
  // record.
  PRINTER_INFO_2W *fetched = printerInfo ? nullptr : static_cast<PRINTER_INFO_2W *>(CfgGetPrinterInfo(printer, 2));
  const PRINTER_INFO_2W *info = printerInfo ? printerInfo : fetched;
  // A graphics-call mode is looked up and stored as plain graphics, so both modes share parked
  // contexts.
  if (mode == kModeGraphicsCall) mode = kModeGraphics;
  // A parked context found here is returned as it is, so flags, record copies and stored settings
  // are set only when a context is built.
  SettingsContext *context = CfgTakeParkedContext(printer, secondPrinter, flags, mode, requestWord, info);
  if (!context) {
    context = BuildContext(printer, secondPrinter, flags, mode, requestWord, info, printerInfo, driverInfo);
  }
  CfgFree(fetched);
  return context;
}

SettingsContext *CfgCreateContextWithInfo(HANDLE printer, HANDLE secondPrinter, const void *reserved,
                                          uint32_t flags, uint32_t mode, uint32_t requestWord,
                                          const PRINTER_INFO_2W *printerInfo) {
  return CfgCreateContext(printer, secondPrinter, reserved, flags, mode, requestWord, printerInfo, nullptr);
}

// Flags 0 mean open kind 0 with no options; with request word 0 and no records, the record is
// fetched from the spooler.
SettingsContext *CfgOpenContext(HANDLE printer, HANDLE secondPrinter, const void *reserved, uint32_t mode) {
  return CfgCreateContext(printer, secondPrinter, reserved, 0, mode, 0, nullptr, nullptr);
}

// Releases by parking; CfgParkContext may destroy the context instead.
void CfgReleaseContext(SettingsContext *context) { CfgDestroyContext(context, kReleasePark); }

void CfgDestroyContext(SettingsContext *context, int releaseKind) {
  if (!context) return;
  // The two park kinds go to the cache; every other kind frees at once.
  if (releaseKind == kReleasePark || releaseKind == kReleaseParkCaps) {
    CfgParkContext(context, releaseKind);
  } else {
    CfgFreeContext(context, releaseKind);
  }
}

void CfgFreeContext(SettingsContext *context, int releaseKind) {
  if (!context) return;
  ContextState *state = context->work ? &context->work->context : nullptr;
  if (state) {
    // Items pointing into the base buffer are freed before the buffer itself.
    CfgFreeBasePointerItems(context);
    CfgFree(state->baseBuffer);
    CfgFree(state->defaultBuffer);
    state->baseBuffer = nullptr;
    state->defaultBuffer = nullptr;
  }
  // Font items go only for the park kinds and kReleaseDestroy; park kinds reach here when
  // CfgParkContext destroys a context instead of parking it.
  if (releaseKind == kReleasePark || releaseKind == kReleaseParkCaps || releaseKind == kReleaseDestroy) {
    PerFreeFontItems(context);
  }
  CfgFreeResourceLibraries(context);
  RulFreeEvalStack(context);
  CfgFreeTemplateCopies(context);
  CfgFree(context->buffer);
  context->buffer = nullptr;
  if (state) {
    for (uint8_t *&snapshot : state->history) {
      CfgFree(snapshot);
      snapshot = nullptr;
    }
    CfgFree(state->displacedFontTable);
    state->displacedFontTable = nullptr;
  }
  CfgDetachFeatureModules(context);
  // The chapter list is the chapter module's, freed at its destroy event;
  // a context whose modules could not be attached never sends one.
  RulFreeChapterList(context);
  CfgPresetImageCache(context, nullptr, kPresetImageFree);
  // A job-control library a caller left loaded goes with the context.
  PerReleaseJobControl(context);
  // The record copies are freed before the work area that holds their pointers, and the work area
  // before the context.
  if (state) {
    FreeDriverInfo(state->driverInfoCopy);
    FreePrinterInfo(state->printerInfoCopy);
  }
  CfgFree(context->work);
  CfgFree(context);
}
