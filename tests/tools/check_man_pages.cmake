# Installs only the man pages of BUILD_DIR into PREFIX (emptied first) and
# reads each through `man -l`: every installed tool has a page under
# MANDIR/man1 and the page shows the tool's usage. Skipped (the message
# ctest looks for) when the build made no pages or `man` is absent.
if(NOT MAN_PAGES)
  message("man pages not checked: help2man was not found when the build was configured")
  return()
endif()
find_program(man_program man)
if(NOT man_program)
  message("man pages not checked: man is not installed")
  return()
endif()
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX} --component man
  RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE error)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install --component man failed: ${error}")
endif()
file(GLOB pages RELATIVE ${PREFIX}/${MANDIR}/man1 ${PREFIX}/${MANDIR}/man1/*)
list(SORT pages)
set(expected)
foreach(tool IN LISTS TOOLS)
  list(APPEND expected ${tool}.1)
endforeach()
list(SORT expected)
if(NOT pages STREQUAL expected)
  message(FATAL_ERROR "man pages under ${PREFIX}/${MANDIR}/man1: ${pages}; expected: ${expected}")
endif()
foreach(tool IN LISTS TOOLS)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env MANWIDTH=200 MANPAGER=cat PAGER=cat
                          ${man_program} -l ${PREFIX}/${MANDIR}/man1/${tool}.1
    RESULT_VARIABLE result OUTPUT_VARIABLE shown ERROR_VARIABLE error)
  if(NOT result EQUAL 0 OR NOT shown MATCHES "usage: +${tool}[ \n]" OR NOT shown MATCHES "Kestro MELV driver ")
    message(FATAL_ERROR "man -l ${tool}.1 does not show the tool's usage and version (${result}):\n${shown}${error}")
  endif()
endforeach()
file(REMOVE_RECURSE ${PREFIX})
