# The frame-pacing benchmark (not a test: run it by hand under an X display).
find_package(benchmark QUIET)
if(NOT ALEFEST_PLAYER_ONLY AND TARGET demo_app AND TARGET test_support AND benchmark_FOUND)
  add_executable(app_frame_pacing_bench ${CMAKE_CURRENT_LIST_DIR}/frame_pacing_bench.cpp)
  target_link_libraries(app_frame_pacing_bench PRIVATE demo_app test_support benchmark::benchmark)
endif()
