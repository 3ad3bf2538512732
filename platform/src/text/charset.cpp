// Character sets of the code pages (TranslateCharsetInfo).
#include "plat/errors.h"
#include "plat/text.h"

namespace {

struct CharsetPair {
  UINT charset;
  UINT code_page;
  DWORD code_page_bit;  // the code page's bit in a font signature's fsCsb[0]
};

constexpr CharsetPair kPairs[] = {
    {ANSI_CHARSET, 1252, 1u << 0},         {EASTEUROPE_CHARSET, 1250, 1u << 1}, {RUSSIAN_CHARSET, 1251, 1u << 2},
    {GREEK_CHARSET, 1253, 1u << 3},        {TURKISH_CHARSET, 1254, 1u << 4},    {HEBREW_CHARSET, 1255, 1u << 5},
    {ARABIC_CHARSET, 1256, 1u << 6},       {BALTIC_CHARSET, 1257, 1u << 7},     {VIETNAMESE_CHARSET, 1258, 1u << 8},
    {THAI_CHARSET, 874, 1u << 16},         {SHIFTJIS_CHARSET, 932, 1u << 17},   {GB2312_CHARSET, 936, 1u << 18},
    {HANGEUL_CHARSET, 949, 1u << 19},      {CHINESEBIG5_CHARSET, 950, 1u << 20}, {JOHAB_CHARSET, 1361, 1u << 21},
    {SYMBOL_CHARSET, CP_SYMBOL, 1u << 31},
};

}  // namespace

extern "C" {

// For TCI_SRCCODEPAGE and TCI_SRCCHARSET the value travels in the pointer itself and lpSrc is not
// dereferenced. Only TCI_SRCFONTSIG reads lpSrc[0] as the fsCsb[0] word.
PLATAPI BOOL WINAPI TranslateCharsetInfo(DWORD *lpSrc, LPCHARSETINFO lpCs, DWORD dwFlags) {
  if (lpCs == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Pairs are tried in table order, so a font signature with several bits takes the first. Bits 0
  // and 2 give ANSI_CHARSET with 1252. An unknown flag is caught on the first pair, before any
  // match.
  for (const CharsetPair &pair : kPairs) {
    bool match = false;
    switch (dwFlags) {
      case TCI_SRCCODEPAGE:
        match = static_cast<UINT>(reinterpret_cast<uintptr_t>(lpSrc)) == pair.code_page;
        break;
      case TCI_SRCCHARSET:
        match = static_cast<UINT>(reinterpret_cast<uintptr_t>(lpSrc)) == pair.charset;
        break;
      case TCI_SRCFONTSIG:
        match = lpSrc != nullptr && (lpSrc[0] & pair.code_page_bit) != 0;
        break;
      default:
        SetLastError(ERROR_INVALID_FLAGS);
        return FALSE;
    }
    // The whole structure is zeroed first, so fields not set here read zero.
    if (match) {
      *lpCs = CHARSETINFO{};
      lpCs->ciCharset = pair.charset;
      lpCs->ciACP = pair.code_page;
      lpCs->fs.fsCsb[0] = pair.code_page_bit;
      return TRUE;
    }
  }
  // Reached when no pair matches the value.
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

}  // extern "C"
