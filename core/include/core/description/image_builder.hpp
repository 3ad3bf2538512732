// The image builder: turns the records the compiler gathered into the one
// contiguous image of records.hpp, whose links are stored offsets (PLAIN:
// the offset; TAGGED: offset x 16 + 1), and the fix-up that turns a stored
// image's links into addresses.
//
// The image is sized before it is written, so it takes one allocation: the
// 15952-byte header, then the rule section (Judge cells, Item, Action,
// Transact, AlertAction and Alert entries, the Exclusive array), the node
// section (nodes from the last of the list to the first, each preceded by
// its value data and option command) and the text section (CommandString
// texts, the two DLL names, the five command groups, the two font lists).
// Every record starts on an 8-byte boundary: texts, paper ids and condition
// cells are padded to 8, so an odd count of them never shifts what follows.
// Every padding and reserved byte is zero, so one description always gives
// the same bytes.
#pragma once

#include <cstdint>

#include "core/description/compiler.hpp"
#include "core/description/records.hpp"

inline constexpr uint32_t kImageHeaderSize = sizeof(CompiledDescription);
// Stored TAGGED links keep the offset in 28 bits: an image is smaller.
inline constexpr uint64_t kImageSizeLimit = uint64_t{1} << 28;

// Byte sizes of the three sections of the state's image.
uint64_t RulSizeRuleSection(const DescriptionCompiler *state);
uint64_t RulSizeNodeSection(const DescriptionCompiler *state);
uint64_t RulSizeTextSection(const DescriptionCompiler *state);

// Builds the image of a compiled state as a new zero-filled block of the
// settings library (CfgFree), its links stored as offsets (not fixed up),
// and frees the state in every case. Null when memory fails or the image
// would reach kImageSizeLimit.
CompiledDescription *RulBuildImage(DescriptionCompiler *state);

// Turns every stored link of an image into an address, once: the nodes with
// their value data and option commands, the node slots, the Exclusive
// records and every rule entry and condition they reach (TAGGED links only
// while bit 0 is set, so a shared record is converted once), the header's
// texts, command groups and font lists. Only for an image that the builder
// made or that RulCheckImage accepted. Returns the image.
CompiledDescription *RulFixUpDescription(CompiledDescription *image);
// The same fix-up of an image RulCheckImageLinks passed, converting the
// fields its map holds instead of walking the image again.
struct ImageLinkMap;
CompiledDescription *RulFixUpCheckedDescription(CompiledDescription *image, const ImageLinkMap &links);
