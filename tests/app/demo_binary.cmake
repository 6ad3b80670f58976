# The real alefest binary run end to end: its window, first frame, endings,
# the whole show (about four minutes) and the clipboard. It shares the
# display's clipboard with other tests, so those take turns (RESOURCE_LOCK).
if(NOT ALEFEST_PLAYER_ONLY AND TARGET alefest AND TARGET frame_capture)
  find_package(X11 REQUIRED)
  add_executable(app_demo_binary_e2e ${CMAKE_CURRENT_LIST_DIR}/demo_binary_e2e.cpp)
  target_link_libraries(app_demo_binary_e2e PRIVATE test_support build_settings ${X11_LIBRARIES}
                        ${X11_Xfixes_LIB} GTest::gtest_main)
  target_compile_definitions(app_demo_binary_e2e PRIVATE
    ALEFEST_BINARY="$<TARGET_FILE:alefest>"
    ALEFEST_FRAME_CAPTURE="$<TARGET_FILE:frame_capture>")
  add_dependencies(app_demo_binary_e2e alefest frame_capture)
  gtest_discover_tests(app_demo_binary_e2e PROPERTIES LABELS app RESOURCE_LOCK x_clipboard
                       TIMEOUT 600 DISCOVERY_TIMEOUT 60)
endif()
