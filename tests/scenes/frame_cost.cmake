# The frame-cost benchmark of orders 9 and 12 (not a test: run it by hand).
find_package(benchmark QUIET)
if(NOT ALEFEST_PLAYER_ONLY AND TARGET demo_app AND TARGET test_support AND benchmark_FOUND)
  add_executable(scenes_frame_cost_bench ${CMAKE_CURRENT_LIST_DIR}/frame_cost_bench.cpp)
  target_link_libraries(scenes_frame_cost_bench PRIVATE demo_app test_support benchmark::benchmark)
endif()
