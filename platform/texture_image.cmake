# Texture creation: which image library turns the embedded pictures into
# textures. soil: the system's SOIL (the Linux default). stb: stb_image to
# decode and stb_dxt to compress, compiled into the program from a copy of
# the headers made in the build folder, so no system include folder is
# needed where the program is built for another system.
#
# texture_image is the chosen one; any other that can be built here is built
# too (texture_image_soil, texture_image_stb), for the tests that hold the
# two side by side.
# SOIL is built for a desktop OpenGL and makes its textures behind the back
# of the OpenGL ES 2 layer: a gles2 build makes them with stb.
if(ALEFEST_GL STREQUAL "gles2")
  set(textures_default stb)
else()
  set(textures_default soil)
endif()
set(ALEFEST_TEXTURES ${textures_default} CACHE STRING "Image library behind texture creation: soil | stb")
set_property(CACHE ALEFEST_TEXTURES PROPERTY STRINGS soil stb)
if(NOT ALEFEST_TEXTURES MATCHES "^(soil|stb)$")
  message(FATAL_ERROR "ALEFEST_TEXTURES must be soil or stb, not '${ALEFEST_TEXTURES}'")
endif()
if(ALEFEST_GL STREQUAL "gles2" AND ALEFEST_TEXTURES STREQUAL "soil")
  message(FATAL_ERROR "ALEFEST_GL=gles2 makes its textures with stb: set ALEFEST_TEXTURES=stb")
endif()

if(NOT ALEFEST_PLAYER_ONLY)
  find_package(OpenGL REQUIRED)

  if(ALEFEST_TEXTURES STREQUAL "soil")
    find_path(SOIL_INCLUDE_DIR SOIL/SOIL.h REQUIRED)
    find_library(SOIL_LIBRARY SOIL REQUIRED)
  else()
    find_path(SOIL_INCLUDE_DIR SOIL/SOIL.h)
    find_library(SOIL_LIBRARY SOIL)
  endif()
  if(SOIL_INCLUDE_DIR AND SOIL_LIBRARY AND NOT ALEFEST_GL STREQUAL "gles2")
    add_library(texture_image_soil STATIC ${CMAKE_CURRENT_SOURCE_DIR}/soil/texture_image.cpp)
    target_include_directories(texture_image_soil PUBLIC ${CMAKE_SOURCE_DIR} PRIVATE ${SOIL_INCLUDE_DIR})
    target_link_libraries(texture_image_soil PUBLIC OpenGL::GL PRIVATE ${SOIL_LIBRARY})
  endif()

  # The stb headers, copied where the build can include them alone.
  set(stb_headers stb_image.h stb_dxt.h)
  if(ALEFEST_TEXTURES STREQUAL "stb")
    find_path(STB_SOURCE_DIR stb_image.h PATH_SUFFIXES stb REQUIRED NO_CMAKE_FIND_ROOT_PATH)
  else()
    find_path(STB_SOURCE_DIR stb_image.h PATH_SUFFIXES stb NO_CMAKE_FIND_ROOT_PATH)
  endif()
  if(STB_SOURCE_DIR AND EXISTS ${STB_SOURCE_DIR}/stb_dxt.h)
    set(stb_copy ${CMAKE_CURRENT_BINARY_DIR}/stb-headers)
    foreach(header ${stb_headers})
      configure_file(${STB_SOURCE_DIR}/${header} ${stb_copy}/${header} COPYONLY)
    endforeach()
    add_library(texture_image_stb STATIC ${CMAKE_CURRENT_SOURCE_DIR}/stb/texture_image.cpp
                                         ${CMAKE_CURRENT_SOURCE_DIR}/stb/stb_libraries.cpp)
    target_include_directories(texture_image_stb PUBLIC ${CMAKE_SOURCE_DIR})
    target_include_directories(texture_image_stb SYSTEM PRIVATE ${stb_copy})
    # the loader behind glCompressedTexImage2D where the GL library stops at 1.1
    target_link_libraries(texture_image_stb PUBLIC OpenGL::GL PRIVATE platform_video)
  elseif(ALEFEST_TEXTURES STREQUAL "stb")
    message(FATAL_ERROR "stb_dxt.h not found beside ${STB_SOURCE_DIR}/stb_image.h")
  endif()

  add_library(texture_image ALIAS texture_image_${ALEFEST_TEXTURES})
endif()
