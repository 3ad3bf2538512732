// A job printed through a printer device context of the driver host with
// melvgr: the document's start in melvui hands melvgr the texts of the
// escape-text library, which the job header then writes for the job's
// header-and-footer form. The model's
// description gets a header-and-footer form node in its job start for
// that, written by the test over the installed one, and the driver folder
// the output library the job is written through.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "companions.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "fixture/ui_driver_fixture.hpp"
#include "fresh_root.hpp"
#include "plat/registry.h"
#include "ui64/services/settings/ui_item_operations.hpp"

namespace {

namespace fs = std::filesystem;

// The form node and its place in the job start.
constexpr const char *kFormNode =
    "*OpenUI *MVX_IDC_HF_CHOICE_PAGE_FORM: PickOne\n"
    "*DefaultMVX_IDC_HF_CHOICE_PAGE_FORM: IDS_HFPAGEFORM_FORM1\n"
    "*OptionCommand: {\"@PJL COMMENT FORM = \" \"<0D0A>\"}\n"
    "*MVX_IDC_HF_CHOICE_PAGE_FORM IDS_HFPAGEFORM_FORM1: \"one\"\n"
    "*MVX_IDC_HF_CHOICE_PAGE_FORM IDS_HFPAGEFORM_FORM2: \"two\"\n"
    "*MVX_IDC_HF_CHOICE_PAGE_FORM IDS_HFPAGEFORM_FORM3: \"three\"\n"
    "*CloseUI: *MVX_IDC_HF_CHOICE_PAGE_FORM\n";
constexpr const char *kJobStartFirst = "  Type: StringType 1\n";

class DocumentEventJob : public melv::test::UiDriverFixture {
 protected:
  void SetUp() override {
    UiDriverFixture::SetUp();
    install_description();
  }

  // The model's description with the form node over the installed one.
  void install_description() {
    std::ifstream in(MELV_MODEL_DESCRIPTION);
    std::stringstream text;
    text << in.rdbuf();
    std::string description = text.str();
    // The model's own node of the form choice gets the commands.
    const size_t node = description.find("*OpenUI *MVX_IDC_HF_CHOICE_PAGE_FORM:");
    ASSERT_NE(node, std::string::npos);
    const std::string close = "*CloseUI: *MVX_IDC_HF_CHOICE_PAGE_FORM\n";
    const size_t end = description.find(close, node);
    ASSERT_NE(end, std::string::npos);
    description.replace(node, end + close.size() - node, kFormNode);
    const size_t first = description.find(kJobStartFirst, description.find("*CommandGroup: JobStart"));
    ASSERT_NE(first, std::string::npos);
    description.insert(first + std::string(kJobStartFirst).size(), "  Type: GroupType MVX_IDC_HF_CHOICE_PAGE_FORM\n");
    const fs::path written = melv::test::root() / "form-description.mdd";
    std::ofstream(written) << description;
    melv::test::install_module(driver_folder() + u"kestro.mdd", written);
  }

  void set_help_file(const std::u16string &name) {
    ASSERT_EQ(SetPrinterDataW(printer_, u"HelpFileName", REG_SZ, reinterpret_cast<const BYTE *>(name.c_str()),
                              static_cast<DWORD>((name.size() + 1) * 2)),
              static_cast<DWORD>(ERROR_SUCCESS));
  }

  // The form line of the job's header ("" without one).
  static std::string form_line(const std::string &job) {
    const std::string start = "@PJL COMMENT FORM = ";
    const size_t at = job.find(start);
    if (at == std::string::npos) return "";
    return job.substr(at + start.size(), job.find("\r\n", at) - at - start.size());
  }
};

TEST_F(DocumentEventJob, TheJobHeaderWritesTheTextsTheDocumentsStartHandedTheGraphicsDriver) {
  set_help_file(u"MELVHLUS.HLP");
  EXPECT_EQ(form_line(print_job()), "Confidential - internal use only");

  // A 300-character text arrives cut to 260.
  melv::test::install_module(driver_folder() + u"longtext.dll", MELV_UI_TEST_ESCAPE_TEXTS);
  set_help_file(u"longtext.hlp");
  std::string digits;
  for (int i = 0; i < 26; ++i) digits += "0123456789";
  EXPECT_EQ(form_line(print_job()), digits);

  // Without the library the texts sent are empty: the graphics driver
  // falls back on the UI library's own text of the form.
  set_help_file(u"absent.hlp");
  EXPECT_EQ(form_line(print_job()), "CONFIDENTIAL");
}

TEST_F(DocumentEventJob, EachFormWritesItsOwnText) {
  set_help_file(u"MELVHLUS.HLP");
  const char *texts[] = {"Confidential - internal use only", "Draft - not for distribution", "Copy of the original"};
  const ItemDescriptor *form = UisTemplateDescriptor(melv::item::kdmHFPageForm);
  ASSERT_NE(form, nullptr);
  for (uint8_t value = 0; value < 3; ++value) {
    melv::test::Bytes devmode = printer_devmode();
    uint8_t *at = CfgGetBufferItemAddress(devmode.data(), form);
    ASSERT_NE(at, nullptr);
    *at = value;
    EXPECT_EQ(form_line(print_job(&devmode)), texts[value]) << "form " << value + 1;
  }
}

}  // namespace
