# The user tools' man pages, made at build time by help2man from each tool's
# --help and --version, so a page never says other than the tool, and
# installed under share/man/man1. Without help2man (scripts/setup installs
# it) the build goes on without them and says so once.
#
# melv_installed_tools (Install.cmake) lists the tools; each needs a line
# here, its one-line summary for the page's NAME section.
set(melv_man_summaries
  "melvdesc|check a driver description file as the driver compiles it"
  "melvdump|decode and check a MELV print stream"
  "melvprint|print PDF through the driver into a checked MELV file"
  "melvspool|administer the stand-in spooler: printers, printer data, forms, jobs, devices"
  "melvjc|show and change a printer's job-control values"
  "melvres|compile resource source files into a resource image"
  "melvset|hand a printer's driver job settings and show what its rules made of them"
  "melvshot|draw a dialog of a resource library as a PNG picture"
  "melvpages|draw every dialog page of the driver's user interface"
  "melv-platform-info|show what the platform layer reads from its state root"
  "melv-modelgen|check the model's data files and write the settings tables")

find_program(MELV_HELP2MAN help2man)
set(MELV_MAN_PAGES_BUILT OFF CACHE INTERNAL "whether the tools' man pages are built")
if(NOT MELV_HELP2MAN)
  message(STATUS "help2man not found: the tools' man pages are neither built nor installed")
  return()
endif()
set(MELV_MAN_PAGES_BUILT ON CACHE INTERNAL "whether the tools' man pages are built")

set(melv_man_dir ${CMAKE_BINARY_DIR}/man/man1)
set(melv_man_pages)
foreach(tool IN LISTS melv_installed_tools)
  set(summary)
  foreach(row IN LISTS melv_man_summaries)
    if(row MATCHES "^${tool}\\|(.*)$")
      set(summary ${CMAKE_MATCH_1})
    endif()
  endforeach()
  if(NOT summary)
    message(FATAL_ERROR "cmake/ManPages.cmake: the installed tool ${tool} has no man page summary")
  endif()
  add_custom_command(
    OUTPUT ${melv_man_dir}/${tool}.1
    COMMAND ${CMAKE_COMMAND} -E make_directory ${melv_man_dir}
    COMMAND ${MELV_HELP2MAN} --no-info --name=${summary} --section=1
            --output=${melv_man_dir}/${tool}.1 $<TARGET_FILE:${tool}>
    DEPENDS ${tool}
    COMMENT "Writing the man page of ${tool}"
    VERBATIM)
  list(APPEND melv_man_pages ${melv_man_dir}/${tool}.1)
endforeach()
add_custom_target(man_pages ALL DEPENDS ${melv_man_pages})
add_dependencies(deliverables man_pages)
install(FILES ${melv_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT man)
