# Libraries that the platform layer loads as modules (plat/module.h). Each
# links the layer's start-up glue, which gives its DllMain the attach and
# detach calls; gcc must not mark C++ symbols unique, which would keep the
# library mapped after its last FreeLibrary and delay the detach to exit.
function(melv_module_library name)
  target_link_libraries(${name} PRIVATE melvplat_glue)
  set_target_properties(${name} PROPERTIES
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  melv_unloadable_code(${name})
endfunction()

# Code of a library that is loaded and unloaded at run time, the static
# libraries linked into one too: GCC's unique symbols (a function's static
# table in an inline template, as std::from_chars has) would keep the
# library loaded for good.
function(melv_unloadable_code name)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${name} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-fno-gnu-unique>)
  endif()
endfunction()

# melv_deliverable(NAME EXPORTS file SOURCES ...): one of the four driver
# libraries. Only the names listed in the export map leave the library; the
# settings library linked into it stays private to each instance.
function(melv_deliverable name)
  cmake_parse_arguments(ARG "" "EXPORTS" "SOURCES;LIBS" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  melv_module_library(${name})
  set_target_properties(${name} PROPERTIES LINK_DEPENDS ${ARG_EXPORTS})
  target_link_options(${name} PRIVATE
    "LINKER:--version-script=${ARG_EXPORTS}" ${MELV_NO_UNDEFINED})
  target_link_libraries(${name} PRIVATE melv_warnings ${ARG_LIBS})
endfunction()

# melv_companion(NAME SOURCES ...): a stand-in for a companion library that
# lives outside the system (tests/companions/). Built without a soname, since
# tests install it under its platform name (tests/support/companions.hpp).
function(melv_companion name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  melv_module_library(${name})
  set_target_properties(${name} PROPERTIES NO_SONAME ON)
  target_link_options(${name} PRIVATE ${MELV_NO_UNDEFINED})
  target_link_libraries(${name} PRIVATE melvplat melv_warnings ${ARG_LIBS})
endfunction()
