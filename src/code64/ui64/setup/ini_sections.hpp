// Section copies between inis for the per-user and migration steps.
// The source files are user-writable: a copy takes at most a bounded number
// of characters (whole lines), and a section that cannot be read is
// skipped rather than written empty.
#pragma once

#include <cstdint>

// Section copies of the batch copy and the per-user corrections, and of
// the migration's bidi-ini section.
inline constexpr uint32_t kLongSectionCopyChars = 61440;
inline constexpr uint32_t kShortSectionCopyChars = 30720;

// The source section's keys (names normalised as the ini wrappers do)
// written into the target section, whose other keys stay → 1; 0 when the
// source section is missing or empty, memory runs out or the write fails.
int UisCopyIniSection(const char16_t *sourceFile, const char16_t *sourceSection, const char16_t *targetFile,
                      const char16_t *targetSection, uint32_t maxChars);
// The same section name on both sides, for each name of a null-ended list.
void UisCopyIniSections(const char16_t *sourceFile, const char16_t *targetFile, const char16_t *const *sections,
                        uint32_t maxChars);
