# alefest-record, labelled tools and recorder. The tests that load every core
# run on their own (RUN_SERIAL) so that they slow no other test's timing down.

# The virtual clock and sound device with the real player: needs no FFmpeg.
if(TARGET player AND TARGET assets_data)
  add_executable(tools_recorder_clock ${CMAKE_CURRENT_LIST_DIR}/recorder_clock.cpp
                                      ${CMAKE_SOURCE_DIR}/tools/recorder/virtual_time.cpp)
  target_link_libraries(tools_recorder_clock PRIVATE player assets_data GTest::gtest_main)
  gtest_discover_tests(tools_recorder_clock TEST_LIST recorder_clock_tests
                       PROPERTIES TIMEOUT 120 RUN_SERIAL TRUE DISCOVERY_TIMEOUT 60)
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/recorder_clock_labels.cmake
       "set_tests_properties(\${recorder_clock_tests} PROPERTIES LABELS \"tools;recorder\")\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_CURRENT_BINARY_DIR}/recorder_clock_labels.cmake)
endif()

if(TARGET alefest-record AND TARGET player AND TARGET assets_data AND TARGET test_child_process)
  find_program(RECORDER_FFPROBE ffprobe)
  find_program(RECORDER_FFMPEG ffmpeg)
  if(RECORDER_FFPROBE AND RECORDER_FFMPEG)
    add_executable(tools_recorder_e2e ${CMAKE_CURRENT_LIST_DIR}/recorder_e2e.cpp)
    target_link_libraries(tools_recorder_e2e PRIVATE player assets_data test_child_process GTest::gtest_main)
    target_compile_definitions(tools_recorder_e2e PRIVATE
      RECORDER_PATH="$<TARGET_FILE:alefest-record>"
      FFPROBE_PATH="${RECORDER_FFPROBE}" FFMPEG_PATH="${RECORDER_FFMPEG}")
    add_dependencies(tools_recorder_e2e alefest-record)
    if(TARGET xmdeck)
      add_dependencies(tools_recorder_e2e xmdeck)
      target_compile_definitions(tools_recorder_e2e PRIVATE XMDECK_PATH="$<TARGET_FILE:xmdeck>"
                                 MODULE_PATH="${CMAKE_SOURCE_DIR}/assets/data/alefest.xm")
    endif()
    gtest_discover_tests(tools_recorder_e2e TEST_FILTER "-RecorderUnderLoad.*" TEST_LIST recorder_tests
                         PROPERTIES TIMEOUT 300 DISCOVERY_TIMEOUT 60)
    gtest_discover_tests(tools_recorder_e2e TEST_FILTER "RecorderUnderLoad.*" TEST_LIST recorder_load_tests
                         PROPERTIES TIMEOUT 600 RUN_SERIAL TRUE DISCOVERY_TIMEOUT 60)
    # Two labels cannot pass through the discovery's property list (it
    # splits at the semicolon), so they are set once the tests are known.
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/recorder_labels.cmake
         "set_tests_properties(\${recorder_tests} \${recorder_load_tests} PROPERTIES LABELS \"tools;recorder\")\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_CURRENT_BINARY_DIR}/recorder_labels.cmake)
  else()
    message(STATUS "alefest-record's tests are not built: they need ffprobe and ffmpeg")
  endif()
endif()
