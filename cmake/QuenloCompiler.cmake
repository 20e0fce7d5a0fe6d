# Compiler settings shared by every target of the project.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  # Precompiled headers are only cacheable when ccache is told to accept them; paths below the source
  # tree are hashed relative to it, so a fresh clone elsewhere on the machine reuses the cache.
  set(CMAKE_CXX_COMPILER_LAUNCHER
      env "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
      "CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}" "CCACHE_NOHASHDIR=1" "${CCACHE_PROGRAM}")
  set(CMAKE_C_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
endif()

option(QUENLO_WERROR "Treat warnings as errors" OFF)
option(QUENLO_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(QUENLO_FUZZ "Instrument for coverage-guided fuzzing with AFL++ and build the fuzz targets (fuzz/README.md)" OFF)

add_library(quenlo_options INTERFACE)
target_compile_options(quenlo_options INTERFACE -Wall -Wextra -Wpedantic)
if(QUENLO_WERROR)
  target_compile_options(quenlo_options INTERFACE -Werror)
endif()
target_compile_definitions(quenlo_options INTERFACE
  QT_NO_CAST_FROM_BYTEARRAY
  QT_NO_URL_CAST_FROM_STRING
  QT_USE_QSTRINGBUILDER
  QT_NO_FOREACH
  QT_DISABLE_DEPRECATED_BEFORE=0x060400)
if(QUENLO_SANITIZE)
  target_compile_options(quenlo_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                  -fno-sanitize-recover=undefined)
  target_link_options(quenlo_options INTERFACE -fsanitize=address,undefined)
endif()
if(QUENLO_FUZZ)
  # GCC's basic-block coverage (fed into AFL++'s map by fuzz/engine/afl_trace_pc.cpp) with the
  # sanitizers, every finding ending the run. Float-to-integer overflow is not part of "undefined" in GCC.
  set(quenlo_fuzz_sanitizers -fsanitize=address,undefined,float-cast-overflow)
  target_compile_options(quenlo_options INTERFACE -fsanitize-coverage=trace-pc ${quenlo_fuzz_sanitizers}
                                                  -fno-omit-frame-pointer -fno-sanitize-recover=all)
  target_link_options(quenlo_options INTERFACE ${quenlo_fuzz_sanitizers})
endif()

# Linking: lld where it is installed (the setup installs it). It links the debug build's programs in
# a fraction of the time GNU ld takes (the test programs: 1.6 s against 9.5 s).
option(QUENLO_LLD "Link with lld when it is installed" ON)
find_program(QUENLO_LLD_PROGRAM ld.lld)
if(QUENLO_LLD AND QUENLO_LLD_PROGRAM)
  add_link_options(-fuse-ld=lld)
endif()

# Debug builds keep most of their debug information beside the objects (.dwo files) instead of in
# them: smaller objects to write and to link, the same information for the debugger.
option(QUENLO_SPLIT_DWARF "Split the debug information of debug builds into .dwo files" ON)
if(QUENLO_SPLIT_DWARF AND NOT QUENLO_FUZZ)
  add_compile_options($<$<AND:$<CONFIG:Debug>,$<COMPILE_LANGUAGE:CXX>>:-gsplit-dwarf>)
endif()

# Unity builds: each target's sources compiled eight at a time, so that the headers and the
# templates they instantiate are paid for once per batch instead of once per file. Eight of the
# dashboard's files take 3.3 s of processor time together against 20.5 s one by one, and a batch
# takes hardly longer than a file alone, so an edit rebuilds as fast as before. Errors still name
# the file and the line. GCC's warning on types of no linkage in the coroutine frames of included
# files is meant for headers; in a batch every source is included, so it is off there.
option(QUENLO_UNITY "Compile each target's sources in batches (unity build)" ON)
if(QUENLO_UNITY AND NOT QUENLO_FUZZ)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE 8)
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
endif()
