# What the two MinGW-w64 toolchain files share; each sets CMAKE_SYSTEM_PROCESSOR
# and ALEFEST_MINGW_TRIPLE first.
set(CMAKE_C_COMPILER ${ALEFEST_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ALEFEST_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ALEFEST_MINGW_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${ALEFEST_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# M_PI and friends, which MinGW's math.h hides in strict C++ modes.
set(CMAKE_CXX_FLAGS_INIT "-D_USE_MATH_DEFINES")
set(ALEFEST_PLATFORM win32 CACHE STRING "Platform backend")
# SOIL has no Windows build: the textures come from stb_image and stb_dxt.
set(ALEFEST_TEXTURES stb CACHE STRING "Image library behind texture creation")
# pkg-config answers for the target's libraries only (there are none: the
# tools that need FFmpeg or cairo are not built for Windows).
set(ENV{PKG_CONFIG_LIBDIR} /usr/${ALEFEST_MINGW_TRIPLE}/lib/pkgconfig)

# Test programs run under Wine, in a prefix inside the build folder.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tests/windows/wine-run.sh ${CMAKE_BINARY_DIR})
