# Sanitizer and fuzzer flags apply to every target so that shared libraries and
# the programs that load them agree on the runtime.
if(MELV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(MELV_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "MELV_FUZZ needs clang")
  endif()
  # Undefined behaviour stops the run and keeps its input, as a crash does.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Shared libraries must not leave symbols unresolved, except under the
# sanitizers, whose runtime only the executable carries.
if(MELV_SANITIZE OR MELV_FUZZ)
  set(MELV_NO_UNDEFINED "")
else()
  set(MELV_NO_UNDEFINED "LINKER:--no-undefined")
endif()
