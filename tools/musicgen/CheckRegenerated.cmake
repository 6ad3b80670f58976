# Runs the music generator into OUT and fails unless the result is byte for
# byte the committed module REF: the generator is deterministic, and the
# module in the tree must be what the generator in the tree makes.
execute_process(COMMAND ${GENERATOR} ${OUT} RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "musicgen failed: ${status}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${REF} RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "${REF} is not what musicgen makes now; run tools/musicgen/regenerate.sh")
endif()
