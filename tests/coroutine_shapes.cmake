# Statements of coroutines that GCC 12 compiles wrongly: a conditional expression (?:) in a statement
# that awaits or returns from a coroutine, and a braced initializer list among the arguments of an
# awaited call. Both have destroyed a temporary twice (a heap-use-after-free under ASan in the
# session export, "array used as initializer" elsewhere). Build the value in a local first, then
# await it or return the local. Fails, naming every offending statement.
#   cmake -DSOURCE_DIR=<repo> -P coroutine_shapes.cmake

set(folders src launcher tests tools bench fuzz)
string(ASCII 7 stop) # stands for ";" while the text is handled as a CMake string

set(offenders "")
set(checked 0)
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE files "${SOURCE_DIR}/${folder}/*.cpp" "${SOURCE_DIR}/${folder}/*.h")
  foreach(path IN LISTS files)
    file(READ "${path}" text)
    if(NOT text MATCHES "co_(await|return)")
      continue()
    endif()
    math(EXPR checked "${checked} + 1")
    # Brackets and semicolons mean something to CMake's lists: replaced by what does not.
    string(REPLACE ";" "${stop}" text "${text}")
    string(REPLACE "[" "(" text "${text}")
    string(REPLACE "]" ")" text "${text}")
    # Text literals and comments hold no code (a raw string here and there may be cut wrongly; what
    # is left of it holds no co_await).
    string(REGEX REPLACE "\\\\." "" text "${text}")
    string(REGEX REPLACE "\"[^\"\n]*\"" "\"\"" text "${text}")
    string(REGEX REPLACE "'[^'\n]'" "''" text "${text}")
    string(REGEX REPLACE "//[^\n]*" "" text "${text}")
    string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" "" text "${text}")
    string(REGEX REPLACE "[\n\t ]+" " " text "${text}")
    string(REGEX MATCHALL "[^{}${stop}]*co_(await|return)[^${stop}]*" statements "${text}")
    file(RELATIVE_PATH relative "${SOURCE_DIR}" "${path}")
    foreach(statement IN LISTS statements)
      string(STRIP "${statement}" statement)
      if(statement MATCHES "\\?")
        list(APPEND offenders "${relative}: a conditional expression in `${statement}`")
      elseif(statement MATCHES "co_await.*[(,] ?{")
        list(APPEND offenders "${relative}: a braced list in the awaited call `${statement}`")
      endif()
    endforeach()
  endforeach()
endforeach()
if(checked EQUAL 0)
  message(FATAL_ERROR "no coroutine found under ${SOURCE_DIR}: the layout changed, change the folders with it")
endif()
if(offenders)
  list(JOIN offenders "\n  " report)
  message(FATAL_ERROR "coroutine statements GCC 12 compiles wrongly (await into a local, then use or return it):\n  ${report}")
endif()
message(STATUS "${checked} files with coroutines: no conditional expression and no braced list in an awaiting or returning statement")
