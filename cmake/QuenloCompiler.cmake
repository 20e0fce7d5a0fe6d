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
