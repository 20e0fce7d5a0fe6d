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
  "core/network/* :: ^core/(overlay|navigation)/ :: the HTTP client knows no screen"
  "core/async/* :: ^core/(overlay|navigation)/ :: the event-loop helpers know no screen"
  "core/log/* :: ^core/(overlay|navigation)/ :: the log facade knows no screen"
  "core/log/* :: ^core/(diagnostics|storage|network|platform)/ :: the log facade is below every floor that logs (the diagnostic files set its writer)"
  "core/crash_report :: ^core/(async|log|diagnostics|storage|network|platform)/ :: the crash record is below every floor that records (the diagnostic files set its writer)"
  "core/network/* :: ^core/diagnostics/ :: the HTTP client is below the diagnostic files (the request logger sets itself in)"
  "core/diagnostics/* :: ^core/(overlay|navigation)/ :: the diagnostic files know no screen"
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

set(offenders "")
set(checked 0)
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
