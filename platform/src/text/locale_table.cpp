// The table of known locales.
#include "locale_table.hpp"

namespace plat {

namespace {

// Rows follow LocaleInfo's field order: language id, ANSI and OEM code pages, country code, ISO
// language and country, three-letter abbreviation, English names, then the decimal, thousands and
// list separators and the measure. Only the 0x0409 row has a measure of 1. Ids are unique and
// ascending, but find_locale scans linearly and returns the first match, so row order does not
// affect results. The 0x0409 row must stay, because resolve in locale.cpp falls back to it and
// then dereferences it. Country codes repeat, e.g. 32 for both Belgian rows and 2 for both
// Canadian ones.
constexpr LocaleInfo kLocales[] = {
    {0x0401, 1256, 720, 966, "ar", "SA", "ARA", "Arabic", "Saudi Arabia", '.', ',', ';', 0},
    {0x0402, 1251, 866, 359, "bg", "BG", "BGR", "Bulgarian", "Bulgaria", ',', ' ', ';', 0},
    {0x0404, 950, 950, 886, "zh", "TW", "CHT", "Chinese", "Taiwan", '.', ',', ',', 0},
    {0x0405, 1250, 852, 420, "cs", "CZ", "CSY", "Czech", "Czech Republic", ',', ' ', ';', 0},
    {0x0406, 1252, 850, 45, "da", "DK", "DAN", "Danish", "Denmark", ',', '.', ';', 0},
    {0x0407, 1252, 850, 49, "de", "DE", "DEU", "German", "Germany", ',', '.', ';', 0},
    {0x0408, 1253, 737, 30, "el", "GR", "ELL", "Greek", "Greece", ',', '.', ';', 0},
    {0x0409, 1252, 437, 1, "en", "US", "ENU", "English", "United States", '.', ',', ',', 1},
    {0x040B, 1252, 850, 358, "fi", "FI", "FIN", "Finnish", "Finland", ',', ' ', ';', 0},
    {0x040C, 1252, 850, 33, "fr", "FR", "FRA", "French", "France", ',', ' ', ';', 0},
    {0x040D, 1255, 862, 972, "he", "IL", "HEB", "Hebrew", "Israel", '.', ',', ',', 0},
    {0x040E, 1250, 852, 36, "hu", "HU", "HUN", "Hungarian", "Hungary", ',', ' ', ';', 0},
    {0x0410, 1252, 850, 39, "it", "IT", "ITA", "Italian", "Italy", ',', '.', ';', 0},
    {0x0411, 932, 932, 81, "ja", "JP", "JPN", "Japanese", "Japan", '.', ',', ',', 0},
    {0x0412, 949, 949, 82, "ko", "KR", "KOR", "Korean", "Korea", '.', ',', ',', 0},
    {0x0413, 1252, 850, 31, "nl", "NL", "NLD", "Dutch", "Netherlands", ',', '.', ';', 0},
    {0x0414, 1252, 850, 47, "nb", "NO", "NOR", "Norwegian (Bokmal)", "Norway", ',', ' ', ';', 0},
    {0x0415, 1250, 852, 48, "pl", "PL", "PLK", "Polish", "Poland", ',', ' ', ';', 0},
    {0x0416, 1252, 850, 55, "pt", "BR", "PTB", "Portuguese", "Brazil", ',', '.', ';', 0},
    {0x0418, 1250, 852, 40, "ro", "RO", "ROM", "Romanian", "Romania", ',', '.', ';', 0},
    {0x0419, 1251, 866, 7, "ru", "RU", "RUS", "Russian", "Russia", ',', ' ', ';', 0},
    {0x041A, 1250, 852, 385, "hr", "HR", "HRV", "Croatian", "Croatia", ',', '.', ';', 0},
    {0x041B, 1250, 852, 421, "sk", "SK", "SKY", "Slovak", "Slovakia", ',', ' ', ';', 0},
    {0x041D, 1252, 850, 46, "sv", "SE", "SVE", "Swedish", "Sweden", ',', ' ', ';', 0},
    {0x041E, 874, 874, 66, "th", "TH", "THA", "Thai", "Thailand", '.', ',', ',', 0},
    {0x041F, 1254, 857, 90, "tr", "TR", "TRK", "Turkish", "Turkey", ',', '.', ';', 0},
    {0x0422, 1251, 866, 380, "uk", "UA", "UKR", "Ukrainian", "Ukraine", ',', ' ', ';', 0},
    {0x0424, 1250, 852, 386, "sl", "SI", "SLV", "Slovenian", "Slovenia", ',', '.', ';', 0},
    {0x0425, 1257, 775, 372, "et", "EE", "ETI", "Estonian", "Estonia", ',', ' ', ';', 0},
    {0x0426, 1257, 775, 371, "lv", "LV", "LVI", "Latvian", "Latvia", ',', ' ', ';', 0},
    {0x0427, 1257, 775, 370, "lt", "LT", "LTH", "Lithuanian", "Lithuania", ',', ' ', ';', 0},
    {0x042A, 1258, 1258, 84, "vi", "VN", "VIT", "Vietnamese", "Vietnam", ',', '.', ';', 0},
    {0x0804, 936, 936, 86, "zh", "CN", "CHS", "Chinese", "China", '.', ',', ',', 0},
    {0x0807, 1252, 850, 41, "de", "CH", "DES", "German", "Switzerland", '.', '\'', ';', 0},
    {0x0809, 1252, 850, 44, "en", "GB", "ENG", "English", "United Kingdom", '.', ',', ',', 0},
    {0x080C, 1252, 850, 32, "fr", "BE", "FRB", "French", "Belgium", ',', ' ', ';', 0},
    {0x0813, 1252, 850, 32, "nl", "BE", "NLB", "Dutch", "Belgium", ',', '.', ';', 0},
    {0x0816, 1252, 850, 351, "pt", "PT", "PTG", "Portuguese", "Portugal", ',', ' ', ';', 0},
    {0x0C04, 950, 950, 852, "zh", "HK", "ZHH", "Chinese", "Hong Kong SAR", '.', ',', ',', 0},
    {0x0C07, 1252, 850, 43, "de", "AT", "DEA", "German", "Austria", ',', ' ', ';', 0},
    {0x0C09, 1252, 850, 61, "en", "AU", "ENA", "English", "Australia", '.', ',', ',', 0},
    {0x0C0A, 1252, 850, 34, "es", "ES", "ESN", "Spanish", "Spain", ',', '.', ';', 0},
    {0x0C0C, 1252, 850, 2, "fr", "CA", "FRC", "French", "Canada", ',', ' ', ';', 0},
    {0x1009, 1252, 850, 2, "en", "CA", "ENC", "English", "Canada", '.', ',', ',', 0},
};

}  // namespace

// Looks up a locale by its language id only. A sublanguage missing from the table gives null
// rather than its primary language: 0x0C07 finds Austria, but 0x1007 finds nothing.
const LocaleInfo *find_locale(LCID lcid) {
  // Keeps the low word of the LCID and drops the sort bits above it, so 0x00010407 finds the
  // 0x0407 row.
  const LANGID id = LANGIDFROMLCID(lcid);
  // A linear scan that returns a pointer into the constexpr table, which lives for the whole
  // program, so callers may keep the pointer.
  for (const LocaleInfo &info : kLocales)
    if (info.id == id) return &info;
  // In locale.cpp, null means an unknown locale: IsValidLocale returns false, and resolve fails
  // unless a default was asked for.
  return nullptr;
}

}  // namespace plat
