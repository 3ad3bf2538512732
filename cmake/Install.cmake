# What `cmake --install` puts under the prefix, in the GNU folders: the four
# driver libraries with the UI resource libraries, the platform libraries
# (layer, engine, window layer, driver host, the output library, the sample
# filter and the companion libraries with the toolbar UI component, which
# melvspool takes from lib/ beside its bin/), the job-settings library the
# tools share, the user tools, the model's description with its compiled
# cache file, the driver's default files (data ini, presets, quality sets),
# and its device profiles.
# Tests, benchmarks, fuzz targets and build-time generators stay in the
# build folder. `deliverables` builds exactly what is installed:
#
#   cmake --build --preset default --target deliverables
#   cmake --install build/default --prefix DIR
set(melv_installed_libraries melvplat melveng melvwin melvhost melvout melvfilt nrvjc64 nrvbma64 nvbidiss melvgr melvui
  tbui64 melvexc devdata MELVUIUS MELVUIGM MELVCIXX MELVHLUS MELVHLGM melv_job_settings)
set(melv_installed_tools melvdesc melvdump melvprint melvspool melvjc melvres melvset melvshot melvpages melv-platform-info melv-modelgen)

install(TARGETS ${melv_installed_libraries}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(TARGETS ${melv_installed_tools}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/data/kestro.mdd ${PROJECT_BINARY_DIR}/tools/melvprint/kestro.BCS
  DESTINATION ${CMAKE_INSTALL_DATADIR}/melv)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/devices ${PROJECT_SOURCE_DIR}/data/defaults
  DESTINATION ${CMAKE_INSTALL_DATADIR}/melv)

add_custom_target(deliverables DEPENDS ${melv_installed_libraries} ${melv_installed_tools})
add_dependencies(deliverables melvprint_description_cache)
