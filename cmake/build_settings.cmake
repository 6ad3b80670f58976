# The build-time texts (PollAddress, ContactAddress, ChatNetworkHost) as a
# generated header, build_settings.h, for the code that shows them. Quotes and
# backslashes in a value are escaped so any text stays a valid string literal.
foreach(setting PollAddress ContactAddress ChatNetworkHost)
  string(REPLACE "\\" "\\\\" escaped "${${setting}}")
  string(REPLACE "\"" "\\\"" escaped "${escaped}")
  set(${setting}_LITERAL "\"${escaped}\"")
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/build_settings.h.in
               ${CMAKE_BINARY_DIR}/generated/build_settings.h @ONLY)
add_library(build_settings INTERFACE)
target_include_directories(build_settings INTERFACE ${CMAKE_BINARY_DIR}/generated)
