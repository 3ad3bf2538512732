// The picture tables, as rows of data.
#include "picture_tables.hpp"

#include <cstring>
#include <iterator>

#include "status_select.hpp"

namespace {

// The body: front and back views come from the body rows; the back view's
// body is put in place by the picture builder.
constexpr PatTableLayer kBase{"BM_BASE_1", 0, 0, 1};
// Layer 250 is drawn after every pointer, so the power-off picture covers them.
constexpr PatTableLayer kPowerOff{"BM_POWEROFF", 0, 0, 250};
// This uses the same bitmap as kCaution but on layer 248, which the builder removes outside the
// alternate view. The 250 versions below are kept in both views.
constexpr PatTableLayer kCautionMark{"BM_CAUTION", 0, 0, 248};  // alternate view only
constexpr PatTableLayer kServiceMark{"BM_SERVICE", 0, 0, 248};  // alternate view only
constexpr PatTableLayer kCaution{"BM_CAUTION", 0, 0, 250};
constexpr PatTableLayer kService{"BM_SERVICE", 0, 0, 250};
// Pointers at the places concerned.
constexpr PatTableLayer kBypassTray{"BM_POINT_4", 122, 54, 108};
// Pointer layer numbers are even, so the sort draws each pointer through its "_B" mask. The body,
// on layer 1, is copied.
constexpr PatTableLayer kTray1{"BM_POINT_1", 106, 93, 110};
constexpr PatTableLayer kBodyTray2{"BM_POINT_2", 106, 110, 120};  // type 2: tray 2 is in the body
constexpr PatTableLayer kOutputTray{"BM_POINT_5", 123, 26, 100};
constexpr PatTableLayer kFrontCover{"BM_POINT_3", 105, 54, 106};
constexpr PatTableLayer kOutputSlot{"BM_POINT_6", 136, 29, 104};
constexpr PatTableLayer kRearCover{"BM_POINT_7", 106, 48, 130};
constexpr PatTableLayer kExit{"BM_POINT_9", 113, 19, 102};

// Tray 2 faults show the type-1 body like every other row: for model type
// 2 the body is replaced by BM_BASE_2 anyway, and a type-1 printer must not
// be drawn with the type-2 body (its tray-2 pointer, layer 120, belongs to
// type 2 and is removed for type 1).
#define BYPASS_TRAY_ROW(code) {code, {kBase, kBypassTray}}
// Each row macro pairs the body with one pointer.
#define TRAY1_ROW(code) {code, {kBase, kTray1}}
#define TRAY2_ROW(code) {code, {kBase, kBodyTray2}}

// PatFindLayerRow returns the first row that matches. The default row serves only when no other
// row does.
constexpr PatPictureRow kBodyRows[] = {
    {kPatDefaultPicture, {kBase}},
    {"4294967042", {kBase, kPowerOff}},
    {"50101", {kBase, kCautionMark}},
    {"50102", {kBase, kCautionMark}},
    {"50115", {kBase, kCautionMark}},
    {"50108", {kBase, kCautionMark}},
    {"50112", {kBase, kCautionMark}},
    {"50113", {kBase, kCautionMark}},
    {"50109", {kBase, kCautionMark}},
    {"50105", {kBase, kCautionMark}},
    {"50114", {kBase, kCautionMark}},
    {"50116", {kBase, kCautionMark}},
    {"30610", {kBase, kServiceMark}},
    {"30607", {kBase, kCautionMark}},
    {"30609", {kBase, kServiceMark}},
    {"40979", {kBase, kCaution}},
    BYPASS_TRAY_ROW("40991"),
    TRAY1_ROW("40992"),
    TRAY2_ROW("40993"),
    {"40902", {kBase, kCaution}},
    BYPASS_TRAY_ROW("461yy"),
    TRAY1_ROW("462yy"),
    TRAY2_ROW("463yy"),
    BYPASS_TRAY_ROW("471yy"),
    TRAY1_ROW("472yy"),
    TRAY2_ROW("473yy"),
    BYPASS_TRAY_ROW("481yy"),
    TRAY1_ROW("482yy"),
    TRAY2_ROW("483yy"),
    {"450yy", {kBase, kCaution}},
    BYPASS_TRAY_ROW("411yy"),
    TRAY1_ROW("412yy"),
    TRAY2_ROW("413yy"),
    BYPASS_TRAY_ROW("41100"),
    TRAY1_ROW("41200"),
    TRAY2_ROW("41300"),
    {"40300", {kBase, kOutputTray}},
    {"40010", {kBase, kFrontCover}},
    {"40011", {kBase, kFrontCover}},
    {"40200", {kBase, kFrontCover}},
    {"40291", {kBase, kOutputSlot}},
    {"40204", {kBase, kRearCover}},
    {"40101", {kBase, kFrontCover}},
    {"40100", {kBase, kRearCover}},
    {"42000", {kBase, kTray1, kBodyTray2, kFrontCover}},
    {"42001", {kBase, kFrontCover}},
    {"42004", {kBase, kOutputSlot, kExit}},
    {"40800", {kBase, kService}},
};

// Paper feed unit 1: the first bank, tray 2 on type 1 and tray 3 on type 2.
constexpr PatTableLayer kBank1A{"BM_BANK_1A", 0, 0, 10};
// This is the type-2 twin of kBank1A. The builder removes whichever of layers 10 and 30 does not
// fit the model.
constexpr PatTableLayer kBank2A{"BM_BANK_2A", 0, 0, 30};
// The same bitmap appears at two places: on layer 112 it is kept only for type 1, and on layer 122
// only for type 2.
constexpr PatTableLayer kBank1ATray2{"BM_POINT_2", 106, 110, 112};
constexpr PatTableLayer kBank2ATray3{"BM_POINT_2", 106, 132, 122};
// A row lists both models' bank layers. One layer of each pair survives the model filter.
#define UNIT1_TRAY2_ROW(code) {code, {kBank1A, kBank2A, kBank1ATray2}}
#define UNIT1_TRAY3_ROW(code) {code, {kBank1A, kBank2A, kBank2ATray3}}
// These banks are on layers 12 and 32. They are shown for the four back-view statuses, whose body
// is replaced by the back body.
#define UNIT1_BACK_ROW(code) {code, {{"BM_B_BANK_1A", 0, 0, 12}, {"BM_B_BANK_2A", 0, 0, 32}}}

// The default row draws the installed bank when the status names none of its trays.
constexpr PatPictureRow kPaperFeedUnit1Rows[] = {
    {kPatDefaultPicture, {kBank1A, kBank2A}},
    UNIT1_TRAY2_ROW("40993"),
    UNIT1_TRAY3_ROW("40994"),
    UNIT1_TRAY2_ROW("463yy"),
    UNIT1_TRAY3_ROW("464yy"),
    UNIT1_TRAY2_ROW("473yy"),
    UNIT1_TRAY3_ROW("474yy"),
    UNIT1_TRAY2_ROW("483yy"),
    UNIT1_TRAY3_ROW("484yy"),
    UNIT1_TRAY2_ROW("413yy"),
    UNIT1_TRAY3_ROW("414yy"),
    UNIT1_TRAY2_ROW("41300"),
    UNIT1_TRAY3_ROW("41400"),
    {"42000", {kBank1A, kBank2A, kBank1ATray2, kBank2ATray3}},
    UNIT1_BACK_ROW("40261"),
    UNIT1_BACK_ROW("40204"),
    UNIT1_BACK_ROW("40100"),
    UNIT1_BACK_ROW("42009"),
};

// Paper feed unit 2: the second bank, tray 3 on type 1 and tray 4 on type 2.
constexpr PatTableLayer kBank1B{"BM_BANK_1B", 0, 0, 20};
constexpr PatTableLayer kBank2B{"BM_BANK_2B", 0, 0, 40};
constexpr PatTableLayer kBank1BTray3{"BM_POINT_2", 106, 132, 114};
// This pointer sits 22 pixels below unit 1's tray-3 pointer (y 132 to 154) and is drawn on layer
// 124, so it is kept only for type 2.
constexpr PatTableLayer kBank2BTray4{"BM_POINT_2", 106, 154, 124};
#define UNIT2_TRAY3_ROW(code) {code, {kBank1B, kBank2B, kBank1BTray3}}
#define UNIT2_TRAY4_ROW(code) {code, {kBank1B, kBank2B, kBank2BTray4}}
#define UNIT2_BACK_ROW(code) {code, {{"BM_B_BANK_1B", 0, 0, 22}, {"BM_B_BANK_2B", 0, 0, 42}}}

constexpr PatPictureRow kPaperFeedUnit2Rows[] = {
    {kPatDefaultPicture, {kBank1B, kBank2B}},
    UNIT2_TRAY3_ROW("40994"),
    UNIT2_TRAY4_ROW("40995"),
    UNIT2_TRAY3_ROW("464yy"),
    UNIT2_TRAY4_ROW("465yy"),
    UNIT2_TRAY3_ROW("474yy"),
    UNIT2_TRAY4_ROW("475yy"),
    UNIT2_TRAY3_ROW("484yy"),
    UNIT2_TRAY4_ROW("485yy"),
    UNIT2_TRAY3_ROW("414yy"),
    UNIT2_TRAY4_ROW("415yy"),
    UNIT2_TRAY3_ROW("41400"),
    UNIT2_TRAY4_ROW("41500"),
    {"42000", {kBank1B, kBank2B, kBank1BTray3, kBank2BTray4}},
    UNIT2_BACK_ROW("40261"),
    UNIT2_BACK_ROW("40204"),
    UNIT2_BACK_ROW("40100"),
    UNIT2_BACK_ROW("42009"),
};

// The duplex unit, seen on the back only.
constexpr PatTableLayer kDuplexUnit{"BM_B_D_BASE", 0, 0, 50};
// This pointer is on layer 132, which is removed for status 40100 when option 1 is installed.
constexpr PatTableLayer kDuplexPointer{"BM_POINT_8", 104, 47, 132};

// Only the back-view statuses have a pointer row here. Any other status gets the default row,
// whose layer 50 is removed for the front view.
constexpr PatPictureRow kDuplexRows[] = {
    {kPatDefaultPicture, {kDuplexUnit}},
    {"40261", {kDuplexUnit, kDuplexPointer}},
    {"40100", {kDuplexUnit, kDuplexPointer}},
    {"42009", {kDuplexUnit, kDuplexPointer}},
};

#undef BYPASS_TRAY_ROW
#undef TRAY1_ROW
#undef TRAY2_ROW
#undef UNIT1_TRAY2_ROW
#undef UNIT1_TRAY3_ROW
#undef UNIT1_BACK_ROW
#undef UNIT2_TRAY3_ROW
#undef UNIT2_TRAY4_ROW
#undef UNIT2_BACK_ROW

// This pairs a unit key, either kPatBodyUnit or a pDeviceInfo node's wId, with its table.
struct KeyedTable {
  uint16_t unit_key;
  PatPictureTable table;
};

constexpr KeyedTable kTables[] = {
    {kPatBodyUnit, {kBodyRows, std::size(kBodyRows)}},
    {kPatPaperFeedUnit1, {kPaperFeedUnit1Rows, std::size(kPaperFeedUnit1Rows)}},
    {kPatPaperFeedUnit2, {kPaperFeedUnit2Rows, std::size(kPaperFeedUnit2Rows)}},
    {kPatDuplexUnit, {kDuplexRows, std::size(kDuplexRows)}},
};

}  // namespace

// The pointer refers to static data, so it stays valid and is never freed.
const PatPictureTable *PatGetLayerTable(uint16_t unit_key) {
  for (const KeyedTable &keyed : kTables)
    if (keyed.unit_key == unit_key) return &keyed.table;
  return nullptr;
}

const PatPictureRow *PatFindLayerRow(const PatPictureTable &table, const char *code_text, bool by_pattern) {
  const PatPictureRow *fallback = nullptr;
  for (size_t i = 0; i < table.count; ++i) {
    const PatPictureRow &row = table.rows[i];
    // The mode decides whether the comparison is exact text or PatMatchCode. The first default row
    // seen is remembered, so the default may stand anywhere in the table.
    const bool match = by_pattern ? PatMatchCode(code_text, row.code) != 0 : std::strcmp(row.code, code_text) == 0;
    if (match) return &row;
    if (fallback == nullptr && std::strcmp(row.code, kPatDefaultPicture) == 0) fallback = &row;
  }
  // This is null only for a table with neither a match nor a default row. All four tables here
  // have a default row.
  return fallback;
}

// Compares exactly across all four tables, whether or not the unit is installed. The status
// collection uses this to choose between exact and pattern lookup.
int PatIsCodeInPictureTables(const char *code_text) {
  for (const KeyedTable &keyed : kTables)
    for (size_t i = 0; i < keyed.table.count; ++i)
      if (std::strcmp(keyed.table.rows[i].code, code_text) == 0) return 1;
  return 0;
}
