# One warning set for every target of the project.
add_library(melv_warnings INTERFACE)
target_compile_options(melv_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wformat=2 -Wimplicit-fallthrough -Wundef
  $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor -Woverloaded-virtual>
  $<$<COMPILE_LANG_AND_ID:C,Clang>:-Wstring-concatenation>
  $<$<COMPILE_LANG_AND_ID:CXX,Clang>:-Wstring-concatenation>
  $<$<BOOL:${MELV_WARNINGS_AS_ERRORS}>:-Werror>)
