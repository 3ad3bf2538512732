/* The C source of the program that owns the test programs' precompiled
 * headers (precompiled.hpp, precompiled_c.h); it is built, never run. */
typedef melv_precompiled_c_header melv_precompiled_anchor;
