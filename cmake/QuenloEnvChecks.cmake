# What a settings profile may say about the node's outside addresses. Included by QuenloEnv.cmake
# once the profile's values are read.
#
# A job channel, a backend or an X address in plain text lets anyone on the path read the user's
# tokens and put jobs (addresses for the node to read) on the channel. So every profile but the
# local one takes only https and wss addresses, and the remote log database only with a server
# whose certificate is checked against a named CA bundle. The local profile keeps plain addresses,
# on this machine's loopback only.

set(_quenlo_checked_addresses
  QUENLO_BASE_URL QUENLO_WS_URL QUENLO_IC_GATEWAY_HOST
  QUENLO_TWITTER_API_HOST QUENLO_TWITTER_OAUTH_WEB_HOST QUENLO_TWITTER_WEB_HOST)
set(_quenlo_loopback "^(127\\.[0-9]+\\.[0-9]+\\.[0-9]+|localhost|\\[::1\\])(:[0-9]+)?(/.*)?$")

# X's other web hosts, each checked as an address of its own.
string(REPLACE " " ";" _quenlo_x_job_hosts "${QUENLO_TWITTER_JOB_HOSTS}")
set(_quenlo_x_job_host_index 0)
foreach(host IN LISTS _quenlo_x_job_hosts)
  if(host STREQUAL "")
    continue()
  endif()
  math(EXPR _quenlo_x_job_host_index "${_quenlo_x_job_host_index} + 1")
  set(QUENLO_TWITTER_JOB_HOST_${_quenlo_x_job_host_index} "${host}")
  list(APPEND _quenlo_checked_addresses QUENLO_TWITTER_JOB_HOST_${_quenlo_x_job_host_index})
endforeach()

foreach(var IN LISTS _quenlo_checked_addresses)
  set(value "${${var}}")
  if(value MATCHES "^(https|wss)://[^/:]+")
    continue()
  endif()
  if(QUENLO_ENVIRONMENT STREQUAL "local" AND value MATCHES "^(http|ws)://(.*)$")
    set(rest "${CMAKE_MATCH_2}")
    if(rest MATCHES "${_quenlo_loopback}")
      continue()
    endif()
    message(FATAL_ERROR "${var} = ${value}: the local profile takes plain http/ws addresses on this machine's loopback only")
  endif()
  message(FATAL_ERROR "${var} = ${value}: profile '${QUENLO_PROFILE}' takes only https:// (wss:// for the job channel) addresses; "
                      "a plain address lets anyone on the path read the user's tokens or send the node jobs")
endforeach()

if(NOT QUENLO_ENVIRONMENT STREQUAL "local")
  if(NOT QUENLO_JOB_PRIVATE_HOSTS STREQUAL "")
    message(FATAL_ERROR "QUENLO_JOB_PRIVATE_HOSTS = '${QUENLO_JOB_PRIVATE_HOSTS}': only the local profile may let job pages reach private addresses")
  endif()
  if(NOT QUENLO_POSTGRES_SSL_MODE STREQUAL "verify-full")
    message(FATAL_ERROR "QUENLO_POSTGRES_SSL_MODE = '${QUENLO_POSTGRES_SSL_MODE}': profile '${QUENLO_PROFILE}' needs verify-full "
                        "(the log database's certificate checked against QUENLO_POSTGRES_SSL_ROOT_CERT, and its name)")
  endif()
  if(QUENLO_POSTGRES_SSL_ROOT_CERT STREQUAL "")
    message(FATAL_ERROR "QUENLO_POSTGRES_SSL_ROOT_CERT is empty: name the CA bundle file the log database's certificate is checked "
                        "against (on Debian /etc/ssl/certs/ca-certificates.crt)")
  endif()
else()
  string(REPLACE " " ";" _quenlo_private_hosts "${QUENLO_JOB_PRIVATE_HOSTS}")
  foreach(entry IN LISTS _quenlo_private_hosts)
    if(NOT entry MATCHES "^[^ :]+:[0-9]+$")
      message(FATAL_ERROR "QUENLO_JOB_PRIVATE_HOSTS: '${entry}' is not host:port")
    endif()
  endforeach()
endif()
