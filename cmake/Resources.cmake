# Resources of a module (plat/resource.h), compiled by melvres
# (tools/melvres/main.cpp) into the module's ".note.melvrsrc" section.

# melv_add_resources(TARGET LANG FILE...): compiles the resource sources
# FILE... (relative to the calling folder; LANG is the language of entries
# that name none, e.g. 0x0411) into TARGET. Once per target.
function(melv_add_resources target language)
  get_target_property(done ${target} MELV_RESOURCES)
  if(done)
    message(FATAL_ERROR "melv_add_resources: ${target} already has its resources; list all files in one call")
  endif()
  set_target_properties(${target} PROPERTIES MELV_RESOURCES ON)
  set(files "")
  foreach(file IN LISTS ARGN)
    cmake_path(ABSOLUTE_PATH file BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} OUTPUT_VARIABLE absolute)
    list(APPEND files ${absolute})
  endforeach()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}.resources)
  add_custom_command(
    OUTPUT ${out}.c ${out}.bin
    COMMAND melvres --language ${language} --image ${out}.bin --source ${out}.c --depfile ${out}.d ${files}
    DEPENDS melvres ${files}
    DEPFILE ${out}.d
    COMMENT "Compiling the resources of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out}.c)
endfunction()

# melv_resource_library(NAME LANG FILE...): a resource-only library, loaded
# by name: the resources and nothing else, so loading it runs no code.
function(melv_resource_library name language)
  add_library(${name} SHARED)
  melv_add_resources(${name} ${language} ${ARGN})
  # Neither the C runtime nor the sanitizer and fuzzer flags every other
  # target takes: the object holds the note and the linker's own tables.
  set_target_properties(${name} PROPERTIES
    LINKER_LANGUAGE C
    NO_SONAME ON
    COMPILE_OPTIONS ""
    LINK_OPTIONS "-nostdlib")
endfunction()
