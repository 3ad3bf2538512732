# The fonts of the text tests, benchmarks and fuzz targets: DejaVu Sans
# renamed with fontTools at build time (tests/gr/fonts/make_test_fonts.py).
# melv_use_test_fonts(TARGET) makes TARGET wait for them and gives it
# MELV_TEST_FONTS, the folder that holds them.
find_file(MELV_DEJAVU_SANS DejaVuSans.ttf PATHS /usr/share/fonts/truetype/dejavu REQUIRED)
# fontTools is Debian's package: the distribution's interpreter has it.
find_program(MELV_FONTTOOLS_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
set(MELV_TEST_FONT_DIR ${PROJECT_BINARY_DIR}/test_fonts)
set(MELV_TEST_FONT_SCRIPT ${PROJECT_SOURCE_DIR}/tests/gr/fonts/make_test_fonts.py)
add_custom_command(OUTPUT ${MELV_TEST_FONT_DIR}/plain.ttf ${MELV_TEST_FONT_DIR}/gaiji.ttf
  COMMAND ${MELV_FONTTOOLS_PYTHON} ${MELV_TEST_FONT_SCRIPT} ${MELV_DEJAVU_SANS} ${MELV_TEST_FONT_DIR}
  DEPENDS ${MELV_TEST_FONT_SCRIPT} ${MELV_DEJAVU_SANS}
  COMMENT "Renaming DejaVu Sans into the text tests' fonts")
add_custom_target(melv_test_fonts DEPENDS ${MELV_TEST_FONT_DIR}/plain.ttf)

function(melv_use_test_fonts target)
  add_dependencies(${target} melv_test_fonts)
  target_compile_definitions(${target} PRIVATE MELV_TEST_FONTS="${MELV_TEST_FONT_DIR}"
    MELV_DEJAVU_SANS="${MELV_DEJAVU_SANS}")
endfunction()
