// Work-area state of melvui's first-run step: the user-facing defaults an
// installer's nrvusers.ini or the user's locale gave.
#pragma once

#include <cstdint>

struct FirstRunState {
  uint8_t userCodeOn;        // "UserCode"
  uint8_t userCodeFixed;     // "UserCodeFIX"
  char16_t userCode[9];      // "UserCodeString", at most 8 characters
  uint16_t displayLanguage;  // "DispLang": a language index
  uint16_t defaultPaper;     // "DefPaper": 1 Letter, 9 A4
  uint16_t displayUnit;      // "DefUnit": 0 millimetres, 1 inches
  uint16_t localeClass;      // 1, 2 or 5 (first digit of the country code), else 0
};
