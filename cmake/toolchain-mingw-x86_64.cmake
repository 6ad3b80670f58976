# Cross-builds for 64-bit Windows with Debian's MinGW-w64 (package mingw-w64).
# The posix thread-model compilers: the win32 ones have no std::thread or
# std::mutex. Everything is linked statically, so the programs need no DLL
# beside them (without -static they would want libwinpthread-1.dll).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(ALEFEST_MINGW_TRIPLE x86_64-w64-mingw32)

include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-common.cmake)
