# The player's core needs neither the sound device nor SDL: a test binary of
# it must not load SDL at all.
if(TARGET player_two_ways_test)
  add_test(NAME player_core_tests_run_without_sdl
           COMMAND sh -c "ldd \"$1\" && ! ldd \"$1\" | grep -i sdl" sh $<TARGET_FILE:player_two_ways_test>)
  set_tests_properties(player_core_tests_run_without_sdl PROPERTIES LABELS player)
endif()
