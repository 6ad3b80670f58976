# The golden render test reads the demo's module from the source tree.
if(TARGET player_golden_render_test)
  target_compile_definitions(player_golden_render_test PRIVATE
    ALEFEST_MODULE_PATH="${CMAKE_SOURCE_DIR}/assets/data/alefest.xm")
endif()
