# A measurement, not a test: how closely the published song position follows
# the audio heard, on SDL's disk driver. Built with the tests, run by hand.
if(TARGET xmwriter)
  add_executable(player_position_measure ${CMAKE_CURRENT_SOURCE_DIR}/position_measure.cpp)
  target_link_libraries(player_position_measure PRIVATE player xmwriter)
endif()
