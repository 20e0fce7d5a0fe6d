# Build-time settings: reads config/${QUENLO_PROFILE}.cmake and generates the Env source.
#
# A credential may also come from the build environment (same variable name), which wins over the
# profile. Every text is written into the generated source as a byte array; credentials are XORed
# with a key stream derived from a per-build-tree salt, so they never stand in the binary in clear.

set(QUENLO_PROFILE_FILE "${CMAKE_SOURCE_DIR}/config/${QUENLO_PROFILE}.cmake")
if(NOT EXISTS "${QUENLO_PROFILE_FILE}")
  message(FATAL_ERROR "Settings profile not found: ${QUENLO_PROFILE_FILE}")
endif()
include("${QUENLO_PROFILE_FILE}")
if(NOT QUENLO_APP_ID)
  set(QUENLO_APP_ID "network.quenlo.QuenloNetwork")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${QUENLO_PROFILE_FILE}")

# name in the profile | field of Env | credential?
set(_quenlo_env_fields
  "QUENLO_TWITTER_CONSUMER_SECRET|twitterConsumerSecret|1"
  "QUENLO_TWITTER_CONSUMER_KEY|twitterConsumerKey|1"
  "QUENLO_DEEP_LINK_SCHEME|deepLinkScheme|0"
  "QUENLO_DEEP_LINK_HOST|deepLinkHost|0"
  "QUENLO_CANISTER_ID|canisterId|0"
  "QUENLO_WS_URL|wsUrl|0"
  "QUENLO_BASE_URL|baseUrl|0"
  "QUENLO_POSTGRES_HOST|postgresHost|1"
  "QUENLO_POSTGRES_DB|postgresDb|1"
  "QUENLO_POSTGRES_USER|postgresUser|1"
  "QUENLO_POSTGRES_PASSWORD|postgresPassword|1"
  "QUENLO_POSTGRES_SSL_MODE|postgresSslMode|0"
  "QUENLO_POSTGRES_SSL_ROOT_CERT|postgresSslRootCert|0"
  "QUENLO_ENVIRONMENT|environment|0"
  "QUENLO_TWITTER_API_HOST|twitterApiHost|0"
  "QUENLO_TWITTER_WEB_HOST|twitterWebHost|0"
  "QUENLO_TWITTER_JOB_HOSTS|twitterJobHosts|0"
  "QUENLO_TWITTER_OAUTH_WEB_HOST|twitterOAuthWebHost|0"
  "QUENLO_IC_GATEWAY_HOST|icGatewayHost|0"
  "QUENLO_WEBVIEW_START_PAGE|webViewStartPage|0"
  "QUENLO_JOB_PRIVATE_HOSTS|jobPrivateHosts|0"
  "QUENLO_IC_ROOT_KEY|icRootKey|0"
)

if(NOT QUENLO_ENV_SALT)
  string(RANDOM LENGTH 32 _salt)
  set(QUENLO_ENV_SALT "${_salt}" CACHE INTERNAL "Salt of the settings obfuscation key stream")
endif()

# Writes to out_var the body of a C array initializer holding `text` XORed with a key stream.
function(_quenlo_encode out_var text field obfuscate)
  string(HEX "${text}" hex)
  string(LENGTH "${hex}" hexlen)
  set(keystream "")
  if(obfuscate)
    set(block 0)
    string(LENGTH "${keystream}" kslen)
    while(kslen LESS hexlen)
      string(SHA256 digest "${QUENLO_ENV_SALT}:${field}:${block}")
      string(APPEND keystream "${digest}")
      math(EXPR block "${block} + 1")
      string(LENGTH "${keystream}" kslen)
    endwhile()
  endif()
  set(bytes "")
  set(keys "")
  set(i 0)
  while(i LESS hexlen)
    string(SUBSTRING "${hex}" ${i} 2 b)
    if(obfuscate)
      string(SUBSTRING "${keystream}" ${i} 2 k)
    else()
      set(k "00")
    endif()
    math(EXPR x "0x${b} ^ 0x${k}" OUTPUT_FORMAT HEXADECIMAL)
    string(APPEND bytes "${x}, ")
    string(APPEND keys "0x${k}, ")
    math(EXPR i "${i} + 2")
  endwhile()
  set(${out_var} "{${bytes}0x0}" PARENT_SCOPE)
  set(${out_var}_KEY "{${keys}0x0}" PARENT_SCOPE)
endfunction()

set(QUENLO_ENV_DEFINITIONS "")
foreach(row IN LISTS _quenlo_env_fields)
  string(REPLACE "|" ";" cols "${row}")
  list(GET cols 0 var)
  list(GET cols 1 field)
  list(GET cols 2 secret)
  if(DEFINED ENV{${var}})
    set(${var} "$ENV{${var}}")
  endif()
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "Settings profile '${QUENLO_PROFILE}' does not define ${var}")
  endif()
  if(secret AND "${${var}}" STREQUAL "")
    message(FATAL_ERROR "Credential ${var} is empty: set it in the profile or the build environment")
  endif()
  _quenlo_encode(enc "${${var}}" "${field}" ${secret})
  string(APPEND QUENLO_ENV_DEFINITIONS
    "const unsigned char ${field}Data[] = ${enc};\nconst unsigned char ${field}Key[] = ${enc_KEY};\n")
endforeach()

if(NOT DEFINED QUENLO_POSTGRES_PORT)
  message(FATAL_ERROR "Settings profile '${QUENLO_PROFILE}' does not define QUENLO_POSTGRES_PORT")
endif()
if(DEFINED ENV{QUENLO_POSTGRES_PORT})
  set(QUENLO_POSTGRES_PORT "$ENV{QUENLO_POSTGRES_PORT}")
endif()
if(NOT QUENLO_POSTGRES_PORT MATCHES "^[0-9]+$")
  message(FATAL_ERROR "QUENLO_POSTGRES_PORT must be a number")
endif()

include("${CMAKE_CURRENT_LIST_DIR}/QuenloEnvChecks.cmake")

set(QUENLO_ENV_SOURCE "${CMAKE_BINARY_DIR}/generated/env_values.cpp")
configure_file("${CMAKE_SOURCE_DIR}/src/core/env/env_values.cpp.in" "${QUENLO_ENV_SOURCE}" @ONLY)
message(STATUS "Settings profile: ${QUENLO_PROFILE}")
