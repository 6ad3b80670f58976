# The Win32 backend: Win32, WGL, waveOut and the kernel's threads, heaps and
# files. Same three libraries as every backend: platform_base (files, heap,
# resources, random numbers), platform_core (with tick, sleeps, threads and
# the sound device) and platform_video (window, rendering contexts, clipboard).
set(win32_dir ${CMAKE_CURRENT_SOURCE_DIR}/win32)
add_library(platform_base STATIC ${CMAKE_CURRENT_SOURCE_DIR}/random.cpp ${win32_dir}/file.cpp
            ${win32_dir}/heap.cpp ${CMAKE_CURRENT_SOURCE_DIR}/sdl/resources.cpp)
target_include_directories(platform_base PUBLIC ${CMAKE_SOURCE_DIR})

add_library(platform_core STATIC ${win32_dir}/tick.cpp ${win32_dir}/sleep.cpp
            ${win32_dir}/thread.cpp ${win32_dir}/sound.cpp)
target_link_libraries(platform_core PUBLIC platform_base winmm)
target_include_directories(platform_core PUBLIC ${CMAKE_SOURCE_DIR})

if(NOT ALEFEST_PLAYER_ONLY)
  file(GLOB video_sources CONFIGURE_DEPENDS ${win32_dir}/video/*.cpp)
  add_library(platform_video STATIC ${video_sources})
  target_link_libraries(platform_video PUBLIC platform_core opengl32 glu32 gdi32 user32)
endif()
