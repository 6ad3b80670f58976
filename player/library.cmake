# The player as a library for other programs: libxmdeck, shared and static,
# with xmdeck.h as its only header. Both are made from one set of objects of
# the player and of the platform services it uses, built position-independent
# with only the functions of xmdeck.h visible, so that nothing else of the
# player can clash with the names of the program that links it.
include(GNUInstallDirs)
set(XMDECK_VERSION 1.0.0)
set(XMDECK_SOVERSION 1)

set(xmdeck_sources ${core_sources} ${outside_sources})
foreach(lib platform_base platform_core)
  get_target_property(lib_sources ${lib} SOURCES)
  get_target_property(lib_dir ${lib} SOURCE_DIR)
  foreach(src ${lib_sources})
    if(NOT IS_ABSOLUTE ${src})
      set(src ${lib_dir}/${src})
    endif()
    list(APPEND xmdeck_sources ${src})
  endforeach()
endforeach()

find_package(SDL2 REQUIRED)
add_library(xmdeck_objects OBJECT ${xmdeck_sources})
set_target_properties(xmdeck_objects PROPERTIES POSITION_INDEPENDENT_CODE ON CXX_VISIBILITY_PRESET hidden
                                                VISIBILITY_INLINES_HIDDEN ON)
target_compile_definitions(xmdeck_objects PRIVATE XMDECK_BUILDING XMDECK_SHARED
                           $<TARGET_PROPERTY:SDL2::SDL2,INTERFACE_COMPILE_DEFINITIONS>)
target_include_directories(xmdeck_objects PRIVATE ${CMAKE_SOURCE_DIR}
                           $<TARGET_PROPERTY:SDL2::SDL2,INTERFACE_INCLUDE_DIRECTORIES>)

find_package(Threads REQUIRED)
add_library(xmdeck_shared SHARED $<TARGET_OBJECTS:xmdeck_objects>)
add_library(xmdeck_static STATIC $<TARGET_OBJECTS:xmdeck_objects>)
foreach(lib xmdeck_shared xmdeck_static)
  set_target_properties(${lib} PROPERTIES OUTPUT_NAME xmdeck LINKER_LANGUAGE CXX)
  target_link_libraries(${lib} PRIVATE Threads::Threads ${CMAKE_DL_LIBS})
  target_include_directories(${lib} INTERFACE $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}>
                                              $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
endforeach()
set_target_properties(xmdeck_shared PROPERTIES VERSION ${XMDECK_VERSION} SOVERSION ${XMDECK_SOVERSION})
# The shared library needs nothing but the C and C++ runtimes; make sure no
# symbol is left to be found in the program.
if(NOT ALEFEST_SANITIZE)
  target_link_options(xmdeck_shared PRIVATE -Wl,--no-undefined)
endif()
