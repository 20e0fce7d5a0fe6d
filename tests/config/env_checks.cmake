cmake_minimum_required(VERSION 3.25)

# What the settings profiles may say about the node's outside addresses: every case is configured
# through cmake/QuenloEnvChecks.cmake on its own, and must be taken or refused as its row says.
#   cmake -DSOURCE_DIR=<repo> -P env_checks.cmake

set(base_local
  -DQUENLO_PROFILE=local -DQUENLO_ENVIRONMENT=local
  -DQUENLO_BASE_URL=http://127.0.0.1:18080/api -DQUENLO_WS_URL=ws://127.0.0.1:18081
  -DQUENLO_IC_GATEWAY_HOST=http://127.0.0.1:18084 -DQUENLO_TWITTER_API_HOST=http://127.0.0.1:18082
  -DQUENLO_TWITTER_OAUTH_WEB_HOST=http://127.0.0.1:18082 -DQUENLO_TWITTER_WEB_HOST=http://127.0.0.1:18083
  -DQUENLO_JOB_PRIVATE_HOSTS=127.0.0.1:18083 -DQUENLO_POSTGRES_SSL_MODE=disable -DQUENLO_POSTGRES_SSL_ROOT_CERT=)
set(base_production
  -DQUENLO_PROFILE=production -DQUENLO_ENVIRONMENT=production
  -DQUENLO_BASE_URL=https://backend.example/api -DQUENLO_WS_URL=wss://backend.example
  -DQUENLO_IC_GATEWAY_HOST=https://icp-api.io -DQUENLO_TWITTER_API_HOST=https://api.x.com
  -DQUENLO_TWITTER_OAUTH_WEB_HOST=https://api.x.com -DQUENLO_TWITTER_WEB_HOST=https://x.com
  -DQUENLO_JOB_PRIVATE_HOSTS= -DQUENLO_POSTGRES_SSL_MODE=verify-full
  -DQUENLO_POSTGRES_SSL_ROOT_CERT=/etc/ssl/certs/ca-certificates.crt)

# name | base | overrides (separated by "&") | expected: ok or the start of the refusal
set(cases
  "local profile as written|local||ok"
  "production template|production||ok"
  "plain job channel in production|production|-DQUENLO_WS_URL=ws://backend.example|QUENLO_WS_URL = ws://backend.example"
  "plain REST in production|production|-DQUENLO_BASE_URL=http://backend.example/api|QUENLO_BASE_URL = http://backend.example/api"
  "plain X web host in production|production|-DQUENLO_TWITTER_WEB_HOST=http://x.com|QUENLO_TWITTER_WEB_HOST"
  "plain IC gateway in production|production|-DQUENLO_IC_GATEWAY_HOST=http://icp-api.io|QUENLO_IC_GATEWAY_HOST"
  "private job hosts in production|production|-DQUENLO_JOB_PRIVATE_HOSTS=127.0.0.1:18083|QUENLO_JOB_PRIVATE_HOSTS"
  "log database sslmode require|production|-DQUENLO_POSTGRES_SSL_MODE=require|QUENLO_POSTGRES_SSL_MODE"
  "log database without a CA bundle|production|-DQUENLO_POSTGRES_SSL_ROOT_CERT=|QUENLO_POSTGRES_SSL_ROOT_CERT is empty"
  "plain address off the loopback in the local profile|local|-DQUENLO_WS_URL=ws://192.168.1.5:18081|QUENLO_WS_URL = ws://192.168.1.5:18081: the local profile"
  "plain localhost in the local profile|local|-DQUENLO_BASE_URL=http://localhost:18080/api|ok"
  "a private host that is not host:port|local|-DQUENLO_JOB_PRIVATE_HOSTS=127.0.0.1|QUENLO_JOB_PRIVATE_HOSTS: '127.0.0.1' is not host:port"
  "X's other hosts in production|production|-DQUENLO_TWITTER_JOB_HOSTS=https://twitter.com https://mobile.twitter.com|ok"
  "a plain other X host in production|production|-DQUENLO_TWITTER_JOB_HOSTS=https://twitter.com http://twitter.com|QUENLO_TWITTER_JOB_HOST_2 = http://twitter.com"
)

set(failures 0)
foreach(row IN LISTS cases)
  string(REPLACE "|" ";" cols "${row}")
  list(GET cols 0 name)
  list(GET cols 1 base)
  list(GET cols 2 overrides)
  list(GET cols 3 expected)
  string(REPLACE "&" ";" overrides "${overrides}")
  execute_process(COMMAND ${CMAKE_COMMAND} ${base_${base}} ${overrides} -P ${SOURCE_DIR}/cmake/QuenloEnvChecks.cmake
                  RESULT_VARIABLE code ERROR_VARIABLE err OUTPUT_QUIET)
  if(expected STREQUAL "ok")
    if(NOT code EQUAL 0)
      message(SEND_ERROR "${name}: refused, but must be taken:\n${err}")
      math(EXPR failures "${failures} + 1")
    endif()
  else()
    string(FIND "${err}" "${expected}" at)
    if(code EQUAL 0 OR at EQUAL -1)
      message(SEND_ERROR "${name}: must be refused with \"${expected}...\"; got code ${code}:\n${err}")
      math(EXPR failures "${failures} + 1")
    endif()
  endif()
endforeach()
list(LENGTH cases count)
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} of ${count} profile cases went the wrong way")
endif()
message(STATUS "${count} profile cases taken or refused as they should be")
