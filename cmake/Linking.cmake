# Relative relocations packed into a compact table where the linker and C
# library know it (DT_RELR): the driver libraries and tools carry tens of
# thousands of them (their settings tables hold addresses), and every
# program start and library load reads and applies them.
include(CheckLinkerFlag)
check_linker_flag(CXX "-Wl,-z,pack-relative-relocs" MELV_LINKER_PACKS_RELATIVE_RELOCATIONS)
if(MELV_LINKER_PACKS_RELATIVE_RELOCATIONS)
  add_link_options(-Wl,-z,pack-relative-relocs)
endif()
