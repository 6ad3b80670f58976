# The scene schedule against stand-ins of every scene routine (so not linked
# with the scenes): once with the build's own addresses and once with others,
# to see the invitation carry whatever the build was given.
if(NOT ALEFEST_PLAYER_ONLY AND TARGET test_support)
  set(schedule_sources ${CMAKE_SOURCE_DIR}/app/scene_schedule.cpp ${CMAKE_SOURCE_DIR}/app/demo_stage.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/scene_schedule_calls.cpp)
  add_executable(app_scene_schedule_test ${schedule_sources})
  target_link_libraries(app_scene_schedule_test PRIVATE test_support build_settings GTest::gtest_main)
  gtest_discover_tests(app_scene_schedule_test PROPERTIES LABELS app DISCOVERY_TIMEOUT 60)

  set(other_settings ${CMAKE_CURRENT_BINARY_DIR}/other_settings)
  set(PollAddress_LITERAL "\"www.polls.example.com/p/q-9\"")
  set(ContactAddress_LITERAL "\"someone@example.net\"")
  set(ChatNetworkHost_LITERAL "\"chat.example.com\"")
  configure_file(${CMAKE_SOURCE_DIR}/cmake/build_settings.h.in ${other_settings}/build_settings.h @ONLY)
  add_executable(app_scene_schedule_other_addresses_test ${schedule_sources})
  target_include_directories(app_scene_schedule_other_addresses_test BEFORE PRIVATE ${other_settings})
  target_link_libraries(app_scene_schedule_other_addresses_test PRIVATE test_support GTest::gtest_main)
  target_compile_definitions(app_scene_schedule_other_addresses_test PRIVATE
    EXPECTED_POLL_LINE="polls.example.com/p/q-9 "
    EXPECTED_CONTACT_LINE="or spam me on someone@example.net"
    EXPECTED_CHAT_HOST="chat.example.com")
  gtest_discover_tests(app_scene_schedule_other_addresses_test PROPERTIES LABELS app DISCOVERY_TIMEOUT 60)
endif()
