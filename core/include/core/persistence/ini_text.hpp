// Ini text of the settings library: the section-name normalisation that
// every ini access applies before a name reaches a profile function.
#pragma once

// Replaces every '[' and ']' of the name by ',' in place, so a printer
// named "A[1]" has the section "A,1," and no name can open or close a
// section line of its own. Returns the name (null for null). The 8-bit form
// steps over a double-byte character whole on Windows 9x, where a trail
// byte may have the value of a bracket.
char16_t *PerBracketsToCommas(char16_t *name);
char *PerBracketsToCommas(char *name);
