// The headers nearly every test source includes, precompiled once for all
// test programs (tests/CMakeLists.txt): GoogleTest and the standard library.
// Only outside headers belong here, so that a change to the project's own
// headers never rebuilds the precompiled header.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>
