# The player as a library for other programs: libxmdeck, shared and static,
# with xmdeck.h as its only header. Both are made from one set of objects of
# the player and of the platform services it uses, built position-independent
# with only the functions of xmdeck.h visible, so that nothing else of the
# player can clash with the names of the program that links it.
include(GNUInstallDirs)

# The installed library is made where the player's sound device is SDL's
# (Linux); the Windows build's programs link the player's own libraries.
if(NOT ALEFEST_PLATFORM STREQUAL "sdl")
  add_library(xmdeck_static INTERFACE)
  target_link_libraries(xmdeck_static INTERFACE player)
  target_include_directories(xmdeck_static INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
  return()
endif()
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
# A program in C alone links the static library with its C compiler: it
# needs the C++ and maths runtimes named.
target_link_libraries(xmdeck_static INTERFACE stdc++ m)
set_target_properties(xmdeck_shared PROPERTIES VERSION ${XMDECK_VERSION} SOVERSION ${XMDECK_SOVERSION})
# The shared library needs nothing but the C and C++ runtimes; make sure no
# symbol is left to be found in the program.
if(NOT ALEFEST_SANITIZE)
  target_link_options(xmdeck_shared PRIVATE -Wl,--no-undefined)
endif()

# cmake --install: the libraries, the header, a CMake package (find_package
# (xmdeck) gives xmdeck::xmdeck, the shared library, and
# xmdeck::xmdeck_static) and a pkg-config file, both relocatable: they find
# the prefix from where they are installed.
set_target_properties(xmdeck_shared PROPERTIES EXPORT_NAME xmdeck)
set_target_properties(xmdeck_static PROPERTIES EXPORT_NAME xmdeck_static)
install(TARGETS xmdeck_shared xmdeck_static EXPORT xmdeckTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/xmdeck.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

set(xmdeck_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/xmdeck)
install(EXPORT xmdeckTargets NAMESPACE xmdeck:: DESTINATION ${xmdeck_cmake_dir})
include(CMakePackageConfigHelpers)
configure_package_config_file(${CMAKE_CURRENT_SOURCE_DIR}/xmdeckConfig.cmake.in
                              ${CMAKE_CURRENT_BINARY_DIR}/xmdeckConfig.cmake INSTALL_DESTINATION ${xmdeck_cmake_dir})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/xmdeckConfigVersion.cmake VERSION ${XMDECK_VERSION}
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/xmdeckConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/xmdeckConfigVersion.cmake
        DESTINATION ${xmdeck_cmake_dir})

# The pkg-config file finds the prefix from its own folder, libdir/pkgconfig.
file(RELATIVE_PATH xmdeck_pc_to_prefix /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" xmdeck_pc_to_prefix "${xmdeck_pc_to_prefix}")
set(xmdeck_dl_flag "")
if(CMAKE_DL_LIBS)
  set(xmdeck_dl_flag -l${CMAKE_DL_LIBS})
endif()
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/xmdeck.pc.in ${CMAKE_CURRENT_BINARY_DIR}/xmdeck.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/xmdeck.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
