// The layer's headers agree between C and C++.
#include <gtest/gtest.h>

#include <string>

#include "plat/platform.h"

extern "C" {
size_t plat_c11_devmode_size(void);
size_t plat_c11_form_name_offset(void);
int plat_c11_wchar_size(void);
int plat_c11_format(WCHAR *buffer);
}

namespace {

TEST(Headers, CAndCppSeeTheSameRecords) {
  EXPECT_EQ(plat_c11_devmode_size(), sizeof(DEVMODEW));
  EXPECT_EQ(plat_c11_devmode_size(), 220u);
  EXPECT_EQ(plat_c11_form_name_offset(), 102u);
  EXPECT_EQ(plat_c11_wchar_size(), 2);
  WCHAR buffer[16];
  EXPECT_EQ(plat_c11_format(buffer), 2);
  EXPECT_EQ(std::u16string(buffer), u"-1");
}

}  // namespace
