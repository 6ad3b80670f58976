# The committed music module must be what the generator makes.
if(TARGET musicgen)
  add_test(NAME tools_musicgen_matches_the_committed_module
           COMMAND ${CMAKE_COMMAND} -DGENERATOR=$<TARGET_FILE:musicgen>
                   -DOUT=${CMAKE_CURRENT_BINARY_DIR}/musicgen_check.xm
                   -DREF=${CMAKE_SOURCE_DIR}/assets/data/alefest.xm
                   -P ${CMAKE_SOURCE_DIR}/tools/musicgen/CheckRegenerated.cmake)
  set_tests_properties(tools_musicgen_matches_the_committed_module PROPERTIES LABELS tools)
endif()
