// The layer's headers agree between C and C++.
#include <gtest/gtest.h>

#include <string>

#include "plat/platform.h"

extern "C" {
// These are defined in the C11 unit. Each one reports a size, offset or call result as C sees it,
// so the tests can compare it with the C++ view.
size_t plat_c11_devmode_size(void);
size_t plat_c11_form_name_offset(void);
int plat_c11_wchar_size(void);
int plat_c11_format(WCHAR *buffer);
size_t plat_c11_find_data_size(void);
size_t plat_c11_find_name_offset(void);
size_t plat_c11_overlapped_size(void);
unsigned plat_c11_profile_int(const WCHAR *file);
size_t plat_c11_security_record_size(int which);
unsigned plat_c11_admin_sid_length(void);
size_t plat_c11_printer_info_2_size(void);
size_t plat_c11_dependent_files_offset(void);
LSTATUS plat_c11_registry_missing_key(void);
DWORD plat_c11_profile_length(void);
}

namespace {

TEST(Headers, CAndCppSeeTheSameRecords) {
  EXPECT_EQ(plat_c11_devmode_size(), sizeof(DEVMODEW));
  // Fixed numbers are checked alongside agreement, so a layout change that hits C and C++ alike is
  // still caught.
  EXPECT_EQ(plat_c11_devmode_size(), 220u);
  EXPECT_EQ(plat_c11_form_name_offset(), 102u);
  EXPECT_EQ(plat_c11_wchar_size(), 2);
  WCHAR buffer[16];
  // The C side formats 0xFFFFFFFF with %ld. The result has two characters, -1, so long is 32 bits
  // in C too.
  EXPECT_EQ(plat_c11_format(buffer), 2);
  EXPECT_EQ(std::u16string(buffer), u"-1");
  EXPECT_EQ(plat_c11_find_data_size(), sizeof(WIN32_FIND_DATAW));
  EXPECT_EQ(plat_c11_find_name_offset(), offsetof(WIN32_FIND_DATAW, cFileName));
  EXPECT_EQ(plat_c11_find_name_offset(), 44u);
  EXPECT_EQ(plat_c11_overlapped_size(), sizeof(OVERLAPPED));
  // The file does not exist, so the call returns its default of 5.
  EXPECT_EQ(plat_c11_profile_int(u"C:\\none.ini"), 5u);
}

TEST(Headers, SecurityVersionAndSyncRecordsAgree) {
  const size_t cpp[] = {sizeof(SECURITY_DESCRIPTOR), sizeof(PRIVILEGE_SET),    sizeof(ACCESS_ALLOWED_ACE),
                        offsetof(SID, SubAuthority), sizeof(OSVERSIONINFOW),   sizeof(OSVERSIONINFOEXW),
                        offsetof(OSVERSIONINFOEXW, wSuiteMask), sizeof(CRITICAL_SECTION)};
  // There is one value per case of plat_c11_security_record_size, in the same order as cpp.
  const size_t expected[] = {40, 20, 12, 8, 276, 284, 280, 40};
  for (int i = 0; i < static_cast<int>(std::size(cpp)); ++i) {
    EXPECT_EQ(plat_c11_security_record_size(i), cpp[i]) << i;
    EXPECT_EQ(cpp[i], expected[i]) << i;
  }
  // 8 bytes up to the sub-authorities, plus 4 for each of the 2 sub-authorities, gives 16.
  EXPECT_EQ(plat_c11_admin_sid_length(), 16u);
}

TEST(Headers, CAndCppSeeTheSameSpoolerRecords) {
  EXPECT_EQ(plat_c11_printer_info_2_size(), sizeof(PRINTER_INFO_2W));
  EXPECT_EQ(plat_c11_dependent_files_offset(), offsetof(DRIVER_INFO_3W, pDependentFiles));
  EXPECT_EQ(plat_c11_dependent_files_offset(), 56u);
  // The registry call returns its error code directly instead of setting the last error.
  EXPECT_EQ(plat_c11_registry_missing_key(), ERROR_FILE_NOT_FOUND);
}

TEST(Headers, CCodeCallsAModuleExportThroughItsType) {
  // sizeof counts the terminator, so 13 characters plus 1 gives 14. The export reports this size
  // when it is called with no buffer.
  EXPECT_EQ(plat_c11_profile_length(), sizeof "C:\\Users\\user");  // with the terminator
}

}  // namespace
