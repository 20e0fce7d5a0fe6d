# The floors of src/ and what each may not include. Fails, naming every offending line, when a file
# includes a header its floor must not know.
#   cmake -DSOURCE_DIR=<repo>/src -P layering.cmake
#
# The floors, from the ground up: core (the ground: logging, storage, network, platform seams) and
# theme; integration (the Internet Computer agent); the features, with the node worker and the
# shared widgets below the screens, and the shell (the home frame) above them; app at the top
# (entry point, composition root, tray, headless).

# files (glob under src) :: forbidden include (regex on the included path) :: why
set(rules
  "core/* :: ^(app|feature|integration|theme)/ :: the ground floor knows nothing above it"
  "theme/* :: ^(app|feature|integration)/ :: the theme is shared by every screen"
  "integration/* :: ^(app|feature)/ :: the agent layer knows no feature"
  "feature/* :: ^app/ :: the features know nothing of the top floor"
  "feature/node/* :: ^feature/(shell|dashboard|profile|referral|rewards|auth|activity|widgets)/ :: the node worker has no screen"
  "feature/node/* :: ^core/(overlay|navigation)/ :: the node worker says it is busy, the screens show the overlay"
  "feature/node/job_channel :: ^feature/node/(job_(runner|kinds|outcome|table)|scrap|scraper/|activity/|home_) :: the job channel knows nothing of jobs"
  "feature/node/node_status :: ^feature/node/(job_|scrap|scraper/|activity/|home_|data/)|^feature/(app|auth|shell|dashboard|profile|referral|rewards|activity|widgets|utils)/ :: what the node is doing is a plain value"
  "feature/dashboard/* :: ^feature/shell/ :: a screen never includes the frame that shows it"
  "feature/profile/* :: ^feature/shell/ :: a screen never includes the frame that shows it"
  "feature/referral/* :: ^feature/shell/ :: a screen never includes the frame that shows it"
  "feature/rewards/* :: ^feature/shell/ :: a screen never includes the frame that shows it"
  "feature/auth/* :: ^feature/shell/ :: a screen never includes the frame that shows it"
  "feature/activity/* :: ^feature/shell/ :: a screen never includes the frame that shows it"
  "feature/widgets/* :: ^feature/(shell|dashboard|profile|referral|rewards|auth|activity|app/presentation)/ :: the shared controls belong to no screen"
)

# The floors inside core, from the ground up. A room of core (a folder, or a file of core's own,
# written as in the rules above) includes the rooms of the floors below its own and nothing else of
# core, so no include inside core runs back up or sideways; every file of core is in one room here.
# rooms of one floor :: what the floor is
set(core_floors
  "core/stack_trace core/env/* core/utc core/base_state core/request_status :: the ground: stack traces, the build's settings, times, state bases"
  "core/base_controller core/crash_report :: the state holders' base and the crash record, whose writer the diagnostic files set"
  "core/async/* :: the event-loop helpers"
  "core/log/* :: the log facade, whose writer the diagnostic files set"
  "core/shutdown :: the way out, to which the floors above add their steps"
  "core/network/* :: the HTTP and WebSocket clients and the egress guard (the request logger sets itself in, the principal's reader is given to the client)"
  "core/platform/* :: the platform services"
  "core/storage/* :: the stores"
  "core/diagnostics/* :: the diagnostic files"
  "core/injection/* core/navigation/* core/overlay/* core/supervision/* :: what no other room of core includes: the registry, the screens' route stack and overlay, the supervision endpoints"
)

# A room's files, and the included paths that are the room's (a regex).
function(room_pattern room out)
  if(room MATCHES "/\\*$")
    string(REGEX REPLACE "\\*$" "" prefix "${room}")
    set(${out} "${prefix}" PARENT_SCOPE)
  else()
    string(REPLACE "." "\\." stem "${room}")
    set(${out} "${stem}\\." PARENT_SCOPE)
  endif()
endfunction()

set(core_rooms "")
set(floor_rooms "")
set(floor_whats "")
foreach(floor IN LISTS core_floors)
  string(REPLACE " :: " ";" cols "${floor}")
  list(GET cols 0 rooms)
  list(GET cols 1 what)
  string(REPLACE " " "," rooms "${rooms}")
  list(APPEND floor_rooms "${rooms}")
  list(APPEND floor_whats "${what}")
  string(REPLACE "," ";" rooms "${rooms}")
  list(APPEND core_rooms ${rooms})
endforeach()
list(LENGTH core_floors floor_count)
math(EXPR last_floor "${floor_count} - 1")
foreach(i RANGE ${last_floor})
  list(GET floor_rooms ${i} rooms)
  list(GET floor_whats ${i} what)
  string(REPLACE "," ";" rooms "${rooms}")
  # Above this floor: the later floors' rooms.
  set(above "")
  if(i LESS last_floor)
    math(EXPR next "${i} + 1")
    foreach(j RANGE ${next} ${last_floor})
      list(GET floor_rooms ${j} higher)
      string(REPLACE "," ";" higher "${higher}")
      list(APPEND above ${higher})
    endforeach()
  endif()
  math(EXPR number "${i} + 1")
  foreach(room IN LISTS rooms)
    set(forbidden "")
    foreach(other IN LISTS above rooms)
      if(NOT other STREQUAL room)
        room_pattern("${other}" pattern)
        list(APPEND forbidden "${pattern}")
      endif()
    endforeach()
    if(forbidden)
      list(JOIN forbidden "|" alternatives)
      list(APPEND rules "${room} :: ^(${alternatives}) :: ${room} is on core's floor ${number} (${what}) and includes only the floors below it")
    endif()
  endforeach()
endforeach()

set(offenders "")
set(checked 0)

# Every file of core has its room, so that a new one cannot stand outside the floors.
file(GLOB_RECURSE core_files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/core/*.h" "${SOURCE_DIR}/core/*.cpp" "${SOURCE_DIR}/core/*.in")
foreach(relative IN LISTS core_files)
  set(placed FALSE)
  foreach(room IN LISTS core_rooms)
    room_pattern("${room}" pattern)
    if(relative MATCHES "^${pattern}")
      set(placed TRUE)
      break()
    endif()
  endforeach()
  if(NOT placed)
    list(APPEND offenders "${relative} is in no room of core's floors: give it its floor in core_floors")
  endif()
endforeach()
foreach(rule IN LISTS rules)
  string(REPLACE " :: " ";" cols "${rule}")
  list(GET cols 0 glob)
  list(GET cols 1 forbidden)
  list(GET cols 2 why)
  file(GLOB_RECURSE files "${SOURCE_DIR}/${glob}.h" "${SOURCE_DIR}/${glob}.cpp" "${SOURCE_DIR}/${glob}.in")
  list(LENGTH files count)
  if(count EQUAL 0)
    message(FATAL_ERROR "no files match ${glob} under ${SOURCE_DIR}: the layout changed, change the rules with it")
  endif()
  math(EXPR checked "${checked} + ${count}")
  foreach(path IN LISTS files)
    file(STRINGS "${path}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]+)[\">].*$" "\\1" included "${line}")
      if(included MATCHES "${forbidden}")
        file(RELATIVE_PATH relative "${SOURCE_DIR}" "${path}")
        list(APPEND offenders "${relative} includes ${included}: ${why}")
      endif()
    endforeach()
  endforeach()
endforeach()
if(offenders)
  list(JOIN offenders "\n  " text)
  message(FATAL_ERROR "includes across the floors:\n  ${text}")
endif()
list(LENGTH rules count)
message(STATUS "${count} rules over ${checked} file checks: no include crosses a floor it must not")
