# ALEFEST_PLATFORM names a backend folder of platform/; a name without one
# stops the configuration at once and says which backends there are.
add_test(NAME platform_unknown_backend_stops_the_configuration
         COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR} -DBINARY=${CMAKE_CURRENT_BINARY_DIR}/unknown-backend
                 -DGENERATOR=${CMAKE_GENERATOR} -P ${CMAKE_CURRENT_SOURCE_DIR}/scripts/configure_unknown_backend.cmake)
set_tests_properties(platform_unknown_backend_stops_the_configuration PROPERTIES LABELS platform)
