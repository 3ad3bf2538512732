# melv_deliverable(NAME EXPORTS file SOURCES ...): one of the four driver
# libraries. Only the names listed in the export map leave the library; the
# settings library linked into it stays private to each instance.
function(melv_deliverable name)
  cmake_parse_arguments(ARG "" "EXPORTS" "SOURCES;LIBS" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${ARG_EXPORTS})
  target_link_options(${name} PRIVATE
    "LINKER:--version-script=${ARG_EXPORTS}" ${MELV_NO_UNDEFINED})
  target_link_libraries(${name} PRIVATE melv_warnings ${ARG_LIBS})
endfunction()
