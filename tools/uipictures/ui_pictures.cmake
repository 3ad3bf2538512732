# melv_ui_pictures(LANGUAGE_MRC_VAR): draws the UI's pictures (the rows of
# core/model/pictures.tsv) into the calling folder's build folder, builds the
# picture library MELVCIXX.DLL of the picture-library ids, and sets
# LANGUAGE_MRC_VAR to the resource source of the language libraries' ids,
# which every language resource library compiles in.
function(melv_ui_pictures language_mrc_var)
  set(table ${MELV_MODEL_DATA_DIR}/pictures.tsv)
  set(areas ${MELV_MODEL_DATA_DIR}/picture_areas.tsv)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${table})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/ui_pictures)
  set(files ${out}/language_pictures.mrc ${out}/picture_library.mrc)
  file(STRINGS ${table} rows REGEX "^[0-9]+\t")
  foreach(row IN LISTS rows)
    string(REGEX MATCH "^[0-9]+" id "${row}")
    list(APPEND files ${out}/${id}.bmp)
  endforeach()
  add_custom_command(
    OUTPUT ${files}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out}
    COMMAND melv_make_ui_pictures ${MELV_MODEL_DATA_DIR} ${out}
    DEPENDS melv_make_ui_pictures ${table} ${areas}
    COMMENT "Drawing the UI's pictures"
    VERBATIM)
  # The picture library: the driver's UI resource library name with "C" and
  # "XX" in place of its last letters (MELVUIUS.DLL gives MELVCIXX.DLL).
  melv_resource_library(MELVCIXX 0x0409 ${out}/picture_library.mrc)
  set_target_properties(MELVCIXX PROPERTIES PREFIX "" SUFFIX ".DLL" OUTPUT_NAME MELVCIXX)
  set(${language_mrc_var} ${out}/language_pictures.mrc PARENT_SCOPE)
endfunction()
