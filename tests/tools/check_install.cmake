# Installs BUILD_DIR into PREFIX (emptied first) and checks what landed in
# its BINDIR, LIBDIR, DATADIR and MANDIR.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE error)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${error}")
endif()
foreach(library melvplat melveng melvwin melvhost melvgr melvui melvexc devdata)
  if(NOT EXISTS ${PREFIX}/${LIBDIR}/lib${library}.so)
    message(FATAL_ERROR "lib${library}.so is not in ${PREFIX}/${LIBDIR}")
  endif()
endforeach()
foreach(file ${LIBDIR}/MELVUIUS.DLL ${LIBDIR}/MELVUIGM.DLL ${LIBDIR}/MELVCIXX.DLL ${LIBDIR}/MELVHLUS.DLL ${LIBDIR}/MELVHLGM.DLL
             ${LIBDIR}/melvout.DLL ${LIBDIR}/melvfilt.dll
             ${LIBDIR}/NRVJC64.DLL ${LIBDIR}/nrvbma64.dll ${LIBDIR}/NVBIDISS.dll
             ${DATADIR}/melv/kestro.mdd ${DATADIR}/melv/kestro.BCS ${DATADIR}/melv/devices/base.ini
             ${DATADIR}/melv/defaults/melvdata.ini ${DATADIR}/melv/defaults/kestro.nsb)
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "${file} is not under ${PREFIX}")
  endif()
endforeach()
file(GLOB installed_programs RELATIVE ${PREFIX}/${BINDIR} ${PREFIX}/${BINDIR}/*)
list(SORT installed_programs)
set(expected melv-modelgen melv-platform-info melvdesc melvdump melvjc melvpages melvprint melvres melvset melvshot melvspool)
if(NOT installed_programs STREQUAL expected)
  message(FATAL_ERROR "installed programs: ${installed_programs}; expected: ${expected}")
endif()
# Each installed program has its man page (when help2man made them).
if(MAN_PAGES)
  foreach(program IN LISTS installed_programs)
    if(NOT EXISTS ${PREFIX}/${MANDIR}/man1/${program}.1)
      message(FATAL_ERROR "${program}.1 is not in ${PREFIX}/${MANDIR}/man1")
    endif()
  endforeach()
endif()
# An installed tool finds the installed platform layer.
execute_process(COMMAND ${PREFIX}/${BINDIR}/melvspool --version
  RESULT_VARIABLE result OUTPUT_VARIABLE version ERROR_VARIABLE error)
if(NOT result EQUAL 0 OR NOT version MATCHES "^melvspool \\(Kestro MELV driver\\) ")
  message(FATAL_ERROR "the installed melvspool does not run: ${result} ${version} ${error}")
endif()
execute_process(COMMAND ldd ${PREFIX}/${BINDIR}/melvspool OUTPUT_VARIABLE libraries)
get_filename_component(installed_layer ${PREFIX}/${LIBDIR}/libmelvplat.so REALPATH)
string(REGEX MATCH "libmelvplat.so => ([^ ]+)" found "${libraries}")
get_filename_component(taken_layer "${CMAKE_MATCH_1}" REALPATH)
if(NOT taken_layer STREQUAL installed_layer)
  message(FATAL_ERROR "the installed melvspool does not take the installed platform layer:\n${libraries}")
endif()
file(REMOVE_RECURSE ${PREFIX})
