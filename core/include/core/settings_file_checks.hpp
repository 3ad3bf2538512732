// The acceptance of a settings file before it is offered: its "disable"
// section must not name this driver, the conditions of its "condition"
// section must hold against the printer's rules, and a file that turns the
// watermark on is refused while the tint-block function is on. Also the
// entry of an accepted file in the preset list and the copy of one
// settings file into another.
//
// Condition lines come from files of other users and packages: a line is
// read as at most 259 characters, and a symbol is bounded by its buffer
// (260 bytes) whatever the code page makes of the line.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"

// The longest condition symbol, in bytes without the terminator.
inline constexpr int kConditionSymbolBytes = 259;

// 1 when the file's conditions hold, or cannot be evaluated (no memory, no
// condition node); 0 when a group of them fails.
int CfgEvalFileConditions(const char16_t *path, SettingsContext *context);
// One term of a condition line: blanks, an optional '!', the symbol (up to
// a blank, tab, '|', '&' or the end; at most kConditionSymbolBytes bytes
// kept in symbol, which holds kConditionSymbolBytes + 1), blanks, an
// optional connector → the characters consumed (the connector included);
// 0 with an empty symbol for null arguments.
int CfgParseConditionTerm(const char *text, char *symbol, int *notFlag, int *andFlag);
// 1 unless the file's "disable" section holds a non-zero integer under the
// driver's name.
int CfgIsFileEnabledForModel(const char16_t *path, SettingsContext *context);
// 1 while the tint-block function (540) is off; else 1 only for an "nsr"
// file (printer section) or "nsd" file (language section) whose
// kdmFuncSelectWaterMark key is 0 or missing. The extension is compared
// with its case.
int CfgCheckFileWatermarkOff(const char16_t *path, SettingsContext *context);
// Appends (file, name or "NoName", comment) to the preset list; with flag
// 0x40 only a file enabled for the model whose conditions hold and that
// passes the watermark test → 1. The list argument is not used.
int CfgAddSavedSetEntry(const char16_t *list, const char16_t *file, const char16_t *name, const char16_t *comment,
                        uint32_t flags, SettingsContext *context);
// The path filter of the saved-set scan → 1.
int CfgIsPathAllowed(const char16_t *path, SettingsContext *context);
// Copies the "condition" and "disable" sections, the settings of the
// flags' item set (source language section in, target printer section out,
// with header) and "Readonly"; the context's settings are as before.
// Nothing happens without the source.
void CfgCopySettingsFile(const char16_t *target, const char16_t *source, uint32_t flags, SettingsContext *context);
// 1 when the file's printer section has "NstVersion" other than 65535.
int CfgHasNstVersion(const char16_t *path, SettingsContext *context);
