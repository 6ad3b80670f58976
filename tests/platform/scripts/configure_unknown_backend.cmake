# Configures SOURCE in a fresh BINARY with a backend that does not exist: the
# configuration must fail, name the backend asked for and list the real ones.
file(REMOVE_RECURSE ${BINARY})
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -G ${GENERATOR} -DALEFEST_PLATFORM=nosuch
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(REMOVE_RECURSE ${BINARY})
string(REGEX REPLACE "[ \n]+" " " said "${out} ${err}")
if(result EQUAL 0)
  message(FATAL_ERROR "configuring with ALEFEST_PLATFORM=nosuch succeeded:\n${out}${err}")
endif()
# The backends this tree has, named here rather than found the way the build
# finds them, so a discovery that lost one (or took common/ or posix/ for one)
# fails here.
set(backend_names "sdl, web, win32")
foreach(expected "ALEFEST_PLATFORM is 'nosuch'" "no platform/nosuch/CMakeLists.txt" "Backends: ${backend_names}.")
  string(FIND "${said}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the failed configuration does not say \"${expected}\":\n${out}${err}")
  endif()
endforeach()
if(said MATCHES "Platform backend: nosuch")
  message(FATAL_ERROR "the configuration went on with the unknown backend:\n${out}${err}")
endif()
