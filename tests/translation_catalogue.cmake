# The German catalogue holds every text that the sources pass through the translator: lupdate, run
# over a copy of it as the update_translations target runs it, finds no text new to it. A new text
# the catalogue lacks would show in English to a German user.
#   cmake -DLUPDATE=... -DSOURCES=<file listing the sources> -DCATALOGUE=<.ts> -DWORK=<folder> -P translation_catalogue.cmake
foreach(variable LUPDATE SOURCES CATALOGUE WORK)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "translation_catalogue.cmake needs -D${variable}=...")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
configure_file("${CATALOGUE}" "${WORK}/catalogue.ts" COPYONLY)
execute_process(COMMAND "${LUPDATE}" "@${SOURCES}" -locations none -no-obsolete -extensions cpp,h -ts "${WORK}/catalogue.ts"
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE ran)
if(NOT ran EQUAL 0)
  message(FATAL_ERROR "lupdate failed (${ran}):\n${out}${err}")
endif()
if(NOT out MATCHES "Found ([0-9]+) source text\\(s\\) \\(([0-9]+) new")
  message(FATAL_ERROR "lupdate said nothing of the texts it found:\n${out}${err}")
endif()
set(found "${CMAKE_MATCH_1}")
set(new "${CMAKE_MATCH_2}")
if(found LESS 100)
  message(FATAL_ERROR "lupdate found only ${found} texts: the list of sources (${SOURCES}) is not the app's")
endif()
if(new GREATER 0)
  # The texts lupdate added: unfinished entries of the copy, with their contexts.
  file(READ "${WORK}/catalogue.ts" updated)
  set(missing "")
  string(REGEX MATCHALL "<name>[^<]*</name>|<source>[^<]*</source>[ \t\r\n]*(<comment>[^<]*</comment>[ \t\r\n]*)?<translation type=\"unfinished\">" items "${updated}")
  set(context "")
  foreach(item IN LISTS items)
    if(item MATCHES "^<name>([^<]*)</name>$")
      set(context "${CMAKE_MATCH_1}")
    elseif(item MATCHES "^<source>([^<]*)</source>")
      string(APPEND missing "\n  ${context}: \"${CMAKE_MATCH_1}\"")
    endif()
  endforeach()
  message(FATAL_ERROR "${new} of the ${found} texts of the sources have no entry in ${CATALOGUE}:${missing}\n"
                      "Run the update_translations target and give each its German translation.")
endif()
message(STATUS "${found} texts, each with its entry in the catalogue")
