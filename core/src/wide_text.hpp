// The context code's text helpers, shared with the driver libraries.
#pragma once

#include "core/wide_text.hpp"
