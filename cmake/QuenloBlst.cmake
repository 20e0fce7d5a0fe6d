# blst, the BLS12-381 signature library, built from the sources scripts/setup.sh fetched (pinned and
# checked against its published checksum) into third_party/blst.
set(BLST_DIR "${CMAKE_SOURCE_DIR}/third_party/blst")
if(NOT EXISTS "${BLST_DIR}/src/server.c")
  message(FATAL_ERROR "blst sources are missing in ${BLST_DIR}: run scripts/setup.sh first")
endif()
enable_language(C ASM)
add_library(blst STATIC "${BLST_DIR}/src/server.c" "${BLST_DIR}/build/assembly.S")
target_include_directories(blst SYSTEM PUBLIC "${BLST_DIR}/bindings")
target_compile_options(blst PRIVATE -O2 -fno-builtin -w)
set_target_properties(blst PROPERTIES POSITION_INDEPENDENT_CODE ON AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
