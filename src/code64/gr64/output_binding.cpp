// The output of a document: finding, loading and binding the output library
// or the first output-filter plug-in, and the calls made on it.
//
// A print that succeeds with nothing printed is a failure reported as
// success, so an output that cannot take the stream is refused at the
// document's start: an output library without "DrvSplWritePrinter" or
// whose start answers no handle, a filter whose table lacks its open or
// write operation. Other missing operations are skipped, never called.
#include "gr64/output_binding.hpp"

#include <cstring>

#include "core/model_database.hpp"
#include "core/persistence/plugins.hpp"
#include "gr64/device_codes.hpp"
#include "gr64/driver_pdev.hpp"
#include "gr64/output_path.hpp"
#include "plat/module.h"

namespace {

using FilterOpen = BOOL(WINAPI *)(HANDLE *output, const IMELVPATHLIST *paths);
using FilterOutputCall = void(WINAPI *)(HANDLE output);
using FilterStartDoc = void(WINAPI *)(HANDLE output, HANDLE printer, DWORD jobId);
using FilterEndPage = BOOL(WINAPI *)(HANDLE output);
using LibraryCall = BOOL(WINAPI *)(HANDLE output);

// An operation of the filter's table; null when the slot is empty.
template <typename Function>
Function FilterSlot(const DriverPdev *device, size_t offset) {
  // The operation is the pointer stored at byte `offset` of the filter's table, copied out by
  // memcpy. Without a bound table the result is null.
  Function function = nullptr;
  if (device->filterInterface != nullptr)
    std::memcpy(&function, reinterpret_cast<const uint8_t *>(device->filterInterface) + offset, sizeof function);
  return function;
}

template <typename Function>
Function Export(HMODULE module, const char *name) {
  // With no module loaded every lookup is null, so the calls guarded by Export are skipped.
  if (module == nullptr) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

char *CopyText(const char *text) {
  const size_t length = std::strlen(text);
  auto *copy = static_cast<char *>(CfgAllocUnfilled(length + 1));
  if (copy != nullptr) std::memcpy(copy, text, length + 1);
  return copy;
}

// Clearing filterActive sends the open, page and close calls down the output library's path.
void DropFilters(DriverPdev *device) {
  PerFreePluginList(device->filterList);
  device->filterList = nullptr;
  PerFreeStringList(device->filterChain);
  device->filterChain = nullptr;
  device->filterActive = 0;
}

void ForgetFilterInterface(DriverPdev *device) {
  device->filterInterface = nullptr;
  device->filterGetInterface = nullptr;
  device->filterDisposeInterface = nullptr;
}

void Unload(DriverPdev *device) {
  RecordWriter &writer = device->state.writer;
  // The module handle is cleared only when FreeLibrary succeeds, but the sink is unbound either
  // way.
  if (writer.sinkModule != nullptr && FreeLibrary(writer.sinkModule)) writer.sinkModule = nullptr;
  OutUnbindSink(&writer);
}

// Fails an open after the module was loaded: nothing stays bound.
int Refuse(DriverPdev *device) {
  // Only a filter open has an interface to dispose and filters to drop; a library open only
  // unloads.
  if (device->filterActive != 0) {
    const auto dispose = device->filterDisposeInterface;
    if (dispose != nullptr && device->filterInterface != nullptr)
      dispose(const_cast<IMELVFILTER *>(device->filterInterface));
    ForgetFilterInterface(device);
    DropFilters(device);
  }
  Unload(device);
  return 0;
}

// The chain for the listed filters, or none (the filters are then dropped).
void BuildChain(DriverPdev *device, const char16_t *libraryPath, bool havePath) {
  StringList *chain = nullptr;
  if (havePath) {
    char codes[kGrPathChars * 2 + 1];
    const uint32_t length = GrUnicodeToDeviceCodes(reinterpret_cast<uint8_t *>(codes), libraryPath,
                                                   GrWideStrLen(libraryPath) * sizeof(char16_t), kDeviceCodesMode);
    codes[length] = '\0';
    chain = GrBuildFilterChain(device->filterList, codes);
  }
  // Listed filters without an install path leave no filter to load: the
  // output library prints rather than being bound as a filter and failing.
  constexpr uint32_t kLibraryAndNull = 2;
  // The chain holds one text per filter path, then the library, then null. A count of 2 or less
  // means no filter had a path. For example, two listed filters without install paths give
  // [library, null], so the chain is freed.
  if (chain != nullptr && chain->count <= kLibraryAndNull) {
    PerFreeStringList(chain);
    chain = nullptr;
  }
  // DropFilters clears filterActive, so GrOpenOutput then loads the output library itself.
  if (chain == nullptr) DropFilters(device);
  device->filterChain = chain;
}

// The steps run in order: bind the table, require open and write, open with the chain as the path
// list, bind the sink to the filter's handle and write, then start the document. The last step is
// optional. Each failure goes through Refuse, which disposes the table, drops the filters and
// unloads the module.
int StartFilter(DriverPdev *device) {
  RecordWriter &writer = device->state.writer;
  if (!GrBindFilterInterface(device)) return Refuse(device);
  const auto open = FilterSlot<FilterOpen>(device, kFilterOpen);
  const auto write = FilterSlot<FilterWriteFunction>(device, kFilterWrite);
  if (open == nullptr || write == nullptr) return Refuse(device);
  HANDLE output = nullptr;
  if (!open(&output, reinterpret_cast<const IMELVPATHLIST *>(device->filterChain))) return Refuse(device);
  OutBindFilterSink(&writer, writer.sinkModule, output, write);
  if (const auto startDoc = FilterSlot<FilterStartDoc>(device, kFilterStartDoc)) startDoc(output, device->printer, device->jobId);
  return 1;
}

int StartLibrary(DriverPdev *device) {
  RecordWriter &writer = device->state.writer;
  HMODULE module = writer.sinkModule;
  // Nothing was loaded, so there is nothing to release before failing.
  if (module == nullptr) return 0;
  const auto write = Export<SinkWriteFunction>(module, "DrvSplWritePrinter");
  // DrvSplStartDocEx is preferred, and DrvSplStartDoc is used only when it is absent.
  auto start = Export<PFN_DrvSplStartDoc>(module, "DrvSplStartDocEx");
  if (start == nullptr) start = Export<PFN_DrvSplStartDoc>(module, "DrvSplStartDoc");
  if (write == nullptr || start == nullptr) return Refuse(device);
  HANDLE output = start(device->printer, device->jobId);
  if (output == nullptr) return Refuse(device);
  OutBindSink(&writer, module, output, write);
  return 1;
}

}  // namespace

StringList *GrBuildFilterChain(const PluginList *filters, const char *outputLibraryPath) {
  if (filters == nullptr || outputLibraryPath == nullptr) return nullptr;
  auto *chain = static_cast<StringList *>(CfgAlloc(sizeof(StringList)));
  if (chain == nullptr) return nullptr;
  // The array has room for every filter's path, the library and the null end. For example, three
  // filters where the second has no path give [p1, p3, library, null].
  chain->texts = static_cast<char **>(CfgAlloc(sizeof(char *) * (size_t{filters->count} + 2)));
  bool whole = chain->texts != nullptr;
  for (uint32_t n = 0; whole && n < filters->count; ++n) {
    const PluginEntry *entry = filters->entries != nullptr ? filters->entries[n] : nullptr;
    if (entry == nullptr || entry->installPath == nullptr || entry->installPath[0] == '\0') continue;
    char *path = CopyText(entry->installPath);
    // A failed copy ends the loop, and the whole chain is freed below rather than returned short.
    if (path == nullptr) whole = false;
    else chain->texts[chain->count++] = path;
  }
  char *library = whole ? CopyText(outputLibraryPath) : nullptr;
  if (library == nullptr) {
    PerFreeStringList(chain);
    return nullptr;
  }
  chain->texts[chain->count++] = library;
  chain->texts[chain->count++] = nullptr;
  return chain;
}

int GrBindFilterInterface(DriverPdev *device) {
  HMODULE module = device->state.writer.sinkModule;
  // Earlier pointers are cleared first, so a failed bind leaves no stale operations.
  ForgetFilterInterface(device);
  if (module == nullptr) return 0;
  device->filterGetInterface = Export<PFN_IMELVGetInterface>(module, "IMELVGetInterface");
  device->filterDisposeInterface = Export<PFN_IMELVDisposeInterface>(module, "IMELVDisposeInterface");
  PVOID table = nullptr;
  if (device->filterGetInterface == nullptr || !device->filterGetInterface(IMELV_FILTER_INTERFACE, &table) ||
      table == nullptr) {
    ForgetFilterInterface(device);
    return 0;
  }
  device->filterInterface = static_cast<const IMELVFILTER *>(table);
  return 1;
}

int GrOpenOutput(DriverPdev *device) {
  char16_t libraryPath[kGrPathChars];
  const bool havePath = GrGetOutputLibraryPath(device, device->printer, libraryPath, 1) != 0;
  if (device->filterActive != 0) BuildChain(device, libraryPath, havePath);
  HMODULE module = nullptr;
  if (device->filterActive != 0) {
    // texts[0] is the first filter's path. If it cannot load, the filters are dropped and the
    // output library is tried instead.
    module = LoadLibraryA(device->filterChain->texts[0]);
    if (module == nullptr) DropFilters(device);
  }
  if (module == nullptr && havePath) module = LoadLibraryW(reinterpret_cast<LPCWSTR>(libraryPath));
  // The module is bound without a handle so that StartFilter or StartLibrary can find it in
  // sinkModule. A null module makes StartLibrary answer 0.
  OutBindSink(&device->state.writer, module, nullptr, nullptr);
  return device->filterActive != 0 ? StartFilter(device) : StartLibrary(device);
}

void GrOutputStartPage(DriverPdev *device) {
  const RecordWriter &writer = device->state.writer;
  if (device->filterActive != 0) {
    if (const auto startPage = FilterSlot<FilterOutputCall>(device, kFilterStartPage)) startPage(writer.sinkHandle);
  } else if (const auto startPage = Export<LibraryCall>(writer.sinkModule, "DrvSplStartPage")) {
    startPage(writer.sinkHandle);
  }
}

int GrOutputEndPage(DriverPdev *device) {
  const RecordWriter &writer = device->state.writer;
  if (device->filterActive != 0) {
    const auto endPage = FilterSlot<FilterEndPage>(device, kFilterEndPage);
    // A filter's end-page answer is passed on, and a missing operation counts as success. The
    // library's end page is called but its answer is ignored.
    return endPage == nullptr || endPage(writer.sinkHandle) ? 1 : 0;
  }
  if (const auto endPage = Export<LibraryCall>(writer.sinkModule, "DrvSplEndPage")) endPage(writer.sinkHandle);
  return 1;
}

void GrCloseOutput(DriverPdev *device) {
  const RecordWriter &writer = device->state.writer;
  if (device->filterActive != 0) {
    // The document is ended before the output is closed. The filter's table is disposed
    // afterwards, and the module is unloaded after that.
    if (const auto endDoc = FilterSlot<FilterOutputCall>(device, kFilterEndDoc)) endDoc(writer.sinkHandle);
    if (const auto close = FilterSlot<FilterOutputCall>(device, kFilterClose)) close(writer.sinkHandle);
    if (device->filterDisposeInterface != nullptr && device->filterInterface != nullptr)
      device->filterDisposeInterface(const_cast<IMELVFILTER *>(device->filterInterface));
    ForgetFilterInterface(device);
  } else {
    if (const auto endDoc = Export<LibraryCall>(writer.sinkModule, "DrvSplEndDoc")) endDoc(writer.sinkHandle);
    if (const auto close = Export<PFN_DrvSplClose>(writer.sinkModule, "DrvSplClose")) close(writer.sinkHandle);
  }
  Unload(device);
  // The chain is freed here, while the filter list stays with the device.
  PerFreeStringList(device->filterChain);
  device->filterChain = nullptr;
}
