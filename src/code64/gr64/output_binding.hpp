// The output of a document: the output library or the first output-filter
// plug-in, which is handed the whole filter chain. Bound at document start,
// called at each page start and end, released at document end.
#pragma once

#include <cstdint>

#include "plat/output.h"

struct DriverPdev;
struct PluginList;
struct StringList;

// Byte offsets of a filter's operations: one 32-bit word, then 8-byte
// pointers (unaligned, so read with memcpy).
inline constexpr size_t kFilterOpen = 4;
inline constexpr size_t kFilterClose = 12;
inline constexpr size_t kFilterStartDoc = 20;
inline constexpr size_t kFilterEndDoc = 28;
inline constexpr size_t kFilterStartPage = 36;
inline constexpr size_t kFilterEndPage = 44;
inline constexpr size_t kFilterWrite = 52;

// The paths handed to the first filter: the install path of every listed
// filter that has one, in list order, the output library's path, then a
// null entry; count includes the null entry. Null when memory fails or either list is
// missing. Freed with PerFreeStringList.
StringList *GrBuildFilterChain(const PluginList *filters, const char *outputLibraryPath);
// Binds the loaded filter (the writer's output module): "IMELVGetInterface"
// asked for interface 256, and "IMELVDisposeInterface" when exported →
// non-zero when the filter gave a table.
int GrBindFilterInterface(DriverPdev *device);

// Opens the output for the device's job and binds the writer's sink → 1;
// 0 when no output can take the stream (nothing loaded stays loaded).
int GrOpenOutput(DriverPdev *device);
// The output's page start, and its page end → 0 when a filter refused it.
void GrOutputStartPage(DriverPdev *device);
int GrOutputEndPage(DriverPdev *device);
// Ends and closes the output's document, disposes of the filter's table,
// unloads the module, unbinds the sink and frees the chain.
void GrCloseOutput(DriverPdev *device);
