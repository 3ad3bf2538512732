// The print server's forms database: the standard forms in paper-size
// order, user forms an administrator adds and deletes, and what is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fresh_root.hpp"
#include "plat/errors.h"
#include "plat/spooler.h"
#include "spooler_helpers.hpp"

namespace {

// Maps a null name to "<null>" so that comparisons and failure messages never build a string from
// null.
std::u16string text(LPCWSTR p) { return p == nullptr ? u"<null>" : std::u16string(p); }

// EnumFormsW through the two calls; the records, empty on failure.
std::vector<FORM_INFO_1W> forms(HANDLE h, std::vector<BYTE> &block) {
  DWORD needed = 0, count = 99;
  if (EnumFormsW(h, 1, nullptr, 0, &needed, &count) || GetLastError() != ERROR_INSUFFICIENT_BUFFER || count != 0)
    return {};
  block.assign(needed, 0);
  if (!EnumFormsW(h, 1, block.data(), needed, &needed, &count)) return {};
  const auto *first = reinterpret_cast<const FORM_INFO_1W *>(block.data());
  return std::vector<FORM_INFO_1W>(first, first + count);
}

// A user form whose imageable area is the whole sheet. Sizes are in thousandths of a millimetre,
// so A4's 210000 is 210 mm.
FORM_INFO_1W form(const char16_t *name, LONG cx, LONG cy) {
  return FORM_INFO_1W{FORM_USER, const_cast<LPWSTR>(name), {cx, cy}, {0, 0, cx, cy}};
}

class SpoolerForms : public ::testing::Test {
 protected:
  // Adds the default test printer and opens it with default access.
  void SetUp() override {
    ASSERT_TRUE(melv::test::add_test_printer({}));
    ASSERT_TRUE(OpenPrinterW(u"Kestro A", &printer_, nullptr));
  }
  void TearDown() override {
    ClosePrinter(printer_);
    if (admin_ != nullptr) ClosePrinter(admin_);
  }
  // Marks the user as administrator in the settings, then opens the server (null name) with
  // SERVER_ALL_ACCESS. TearDown closes admin_.
  HANDLE admin() {
    melv::test::write_platform_ini("[identity]\nadministrator = 1\n");
    PRINTER_DEFAULTSW all{nullptr, nullptr, SERVER_ALL_ACCESS};
    EXPECT_TRUE(OpenPrinterW(nullptr, &admin_, &all));
    return admin_;
  }
  BOOL add(HANDLE h, FORM_INFO_1W info) { return AddFormW(h, 1, reinterpret_cast<LPBYTE>(&info)); }

  HANDLE printer_ = nullptr;
  HANDLE admin_ = nullptr;
};

// The 41 standard forms are ordered so that paper size n sits at index n - 1; A4, paper size 9, is
// all[8]. The names are packed after the record array inside the block. A buffer one byte short
// fails but still reports the full needed size. Level 2 is refused.
TEST_F(SpoolerForms, StandardFormsComeInPaperSizeOrderAfterTheSizeQuery) {
  std::vector<BYTE> block;
  const std::vector<FORM_INFO_1W> all = forms(printer_, block);
  ASSERT_EQ(all.size(), 41u);
  struct Expected {
    size_t paper_size;
    const char16_t *name;
    LONG cx, cy;
  };
  const Expected expected[] = {
      {1, u"Letter", 215900, 279400},      {5, u"Legal", 215900, 355600},      {7, u"Executive", 184150, 266700},
      {8, u"A3", 297000, 420000},          {9, u"A4", 210000, 297000},         {11, u"A5", 148000, 210000},
      {12, u"B4 (JIS)", 257000, 364000},   {13, u"B5 (JIS)", 182000, 257000},  {20, u"Envelope #10", 104775, 241300},
      {27, u"Envelope DL", 110000, 220000}, {28, u"Envelope C5", 162000, 229000},
  };
  for (const Expected &e : expected) {
    const FORM_INFO_1W &f = all[e.paper_size - 1];
    SCOPED_TRACE(melv::test::narrow(e.name));
    EXPECT_EQ(text(f.pName), e.name);
    EXPECT_EQ(f.Flags, FORM_BUILTIN);
    EXPECT_EQ(f.Size.cx, e.cx);
    EXPECT_EQ(f.Size.cy, e.cy);
    EXPECT_EQ(f.ImageableArea.right, e.cx);
    EXPECT_EQ(f.ImageableArea.bottom, e.cy);
  }
  for (const FORM_INFO_1W &f : all) {
    const auto *name = reinterpret_cast<const BYTE *>(f.pName);
    EXPECT_TRUE(name >= block.data() + all.size() * sizeof f && name < block.data() + block.size())
        << "names packed inside the block";
  }
  DWORD needed = 0, count = 0;
  EXPECT_FALSE(EnumFormsW(printer_, 1, block.data(), static_cast<DWORD>(block.size() - 1), &needed, &count));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(needed, block.size());
  EXPECT_FALSE(EnumFormsW(printer_, 2, nullptr, 0, &needed, &count));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_LEVEL));
}

// Without the administrator setting, neither the printer handle nor a server handle may add or
// delete forms.
TEST_F(SpoolerForms, AStandardUserCannotAddOrDeleteForms) {
  HANDLE server = nullptr;
  ASSERT_TRUE(OpenPrinterW(nullptr, &server, nullptr));
  for (HANDLE h : {printer_, server}) {
    EXPECT_FALSE(add(h, form(u"Postcard", 100000, 148000)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(DeleteFormW(h, const_cast<LPWSTR>(u"A4")));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  }
  ClosePrinter(server);
  std::vector<BYTE> block;
  EXPECT_EQ(forms(printer_, block).size(), 41u) << "nothing changed";
}

// User forms follow the 41 standard forms in the order added. A FORM_BUILTIN flag from the caller
// is stored as FORM_USER, but a custom imageable area is kept. Deletion matches the name without
// case. A second deletion fails with ERROR_INVALID_FORM_NAME, and deleting a standard form fails
// with ERROR_INVALID_PARAMETER.
TEST_F(SpoolerForms, AnAdministratorAddsUserFormsEveryHandleSees) {
  HANDLE h = admin();
  ASSERT_TRUE(add(h, form(u"Postcard", 100000, 148000)));
  FORM_INFO_1W label = form(u"Label", 50000, 30000);
  label.ImageableArea = {1000, 1000, 49000, 29000};
  label.Flags = FORM_BUILTIN;  // a caller cannot make a standard form
  ASSERT_TRUE(add(h, label));
  std::vector<BYTE> block;
  const std::vector<FORM_INFO_1W> all = forms(printer_, block);
  ASSERT_EQ(all.size(), 43u);
  EXPECT_EQ(text(all[41].pName), u"Postcard");
  EXPECT_EQ(all[41].Flags, FORM_USER);
  EXPECT_EQ(text(all[42].pName), u"Label");
  EXPECT_EQ(all[42].Flags, FORM_USER);
  EXPECT_EQ(all[42].ImageableArea.left, 1000);
  EXPECT_EQ(all[42].ImageableArea.bottom, 29000);

  ASSERT_TRUE(DeleteFormW(h, const_cast<LPWSTR>(u"POSTCARD")));
  EXPECT_EQ(text(forms(printer_, block)[41].pName), u"Label");
  EXPECT_FALSE(DeleteFormW(h, const_cast<LPWSTR>(u"Postcard")));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FORM_NAME));
  EXPECT_FALSE(DeleteFormW(h, const_cast<LPWSTR>(u"Letter")));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// Sizes must be positive, and the area must lie within the sheet and be non-empty: left 100000
// equals right 100000. Names must be 1 to 63 characters without control characters. A name equal
// to any existing form, regardless of case, gives ERROR_FILE_EXISTS. Afterwards only Card has been
// added, giving 41 + 1 = 42.
TEST_F(SpoolerForms, BadFormsAreRefusedWithTheirErrors) {
  HANDLE h = admin();
  ASSERT_TRUE(add(h, form(u"Card", 80000, 120000)));
  const std::u16string long_name(64, u'n');
  FORM_INFO_1W outside = form(u"Outside", 100000, 100000);
  outside.ImageableArea.right = 100001;
  FORM_INFO_1W empty_area = form(u"Empty area", 100000, 100000);
  empty_area.ImageableArea.left = 100000;
  struct Case {
    const char *what;
    FORM_INFO_1W info;
    DWORD error;
  };
  const Case cases[] = {
      {"zero width", form(u"Zero", 0, 1000), ERROR_INVALID_FORM_SIZE},
      {"negative height", form(u"Negative", 1000, -5), ERROR_INVALID_FORM_SIZE},
      {"area beyond the sheet", outside, ERROR_INVALID_FORM_SIZE},
      {"empty area", empty_area, ERROR_INVALID_FORM_SIZE},
      {"name of 64 characters", form(long_name.c_str(), 1000, 1000), ERROR_INVALID_FORM_NAME},
      {"empty name", form(u"", 1000, 1000), ERROR_INVALID_FORM_NAME},
      {"no name", form(nullptr, 1000, 1000), ERROR_INVALID_FORM_NAME},
      {"control character", form(u"Tab\there", 1000, 1000), ERROR_INVALID_FORM_NAME},
      {"a standard form's name", form(u"a4", 1000, 1000), ERROR_FILE_EXISTS},
      {"a user form's name", form(u"CARD", 1000, 1000), ERROR_FILE_EXISTS},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(add(h, c.info));
    EXPECT_EQ(GetLastError(), c.error);
  }
  std::vector<BYTE> block;
  EXPECT_EQ(forms(printer_, block).size(), 42u) << "only the first form was added";
  const std::u16string longest(63, u'n');
  EXPECT_TRUE(add(h, form(longest.c_str(), 1000, 1000)));
}

}  // namespace
