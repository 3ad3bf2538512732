// What the file dialogs do with a name the user typed, apart from any
// window: completing it with the dialog's extension, making it a full path
// from the folder list's entries, replacing a wrong extension, refusing a
// name the settings-file buttons cannot use and splitting several names.
// Every path handed on is at most kUiLongestFilePath characters; a longer
// one is refused, so no buffer of the file dialogs (MAX_PATH) is overrun.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings_context.hpp"

// A path of 259 characters or more is refused (message 10024).
inline constexpr size_t kUiLongestFilePath = 258;

// The name holds '*' or '?': the dialog takes it as a pattern.
bool UiNameHasWildcard(std::u16string_view name);
// The name with "." and the extension appended when, scanning it backwards,
// a backslash or its start comes before any '.'.
std::u16string UiCompleteFileName(std::u16string_view name, std::u16string_view extension);
// The name with its extension replaced: cut after its last '.' found at a
// position above 0, else "." added, then the extension.
std::u16string UiReplaceFileExtension(std::u16string_view name, std::u16string_view extension);
// The folder the old dialog's folder list shows as current: entry 0 (the
// drive's root), then entries 1 to the selected one, each followed by "\".
std::u16string UiFolderListPath(const std::vector<std::u16string> &entries, int selected);
// The full path of a typed name, completed: with a drive (':' second) or
// as a network path as it is; beginning with "\" on the root's drive; else
// in the folder. False, with the path empty, when it would be longer than
// kUiLongestFilePath.
bool UiTypedNameFullPath(std::u16string_view root, std::u16string_view folder, std::u16string_view name,
                         std::u16string_view extension, std::u16string *path);
// The settings-file buttons refuse a name that is empty, whose last '.' or
// backslash stands at position 0, is a backslash (no extension) or has a
// backslash just before it. A name without either is taken.
bool UiIsRefusedButtonName(std::u16string_view name);
// Names separated by blanks, empty ones dropped.
std::vector<std::u16string> UiSplitSeveralNames(std::u16string_view names);
// The extension of the page's pattern ("nst" of "*.nst"; "*" of "*.*"),
// empty for a page without one.
std::u16string_view UiPageExtension(const PageDescriptor *page);
// The name's last four characters match the page's pattern (a shorter name
// is tested as it is).
bool UiNameMatchesPage(const PageDescriptor *page, std::u16string_view name);
// The folder part of a path: cut at its last backslash, a backslash at
// position 2 kept (a drive's root); empty without a backslash.
std::u16string UiFolderOfPath(std::u16string_view path);
