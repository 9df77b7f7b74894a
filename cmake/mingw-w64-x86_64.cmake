# Cross build for 64-bit Windows with Debian's MinGW-w64 (posix threads, for std::thread and
# std::mutex). Everything the compiler brings is linked statically, so the plug-in imports
# nothing but Windows system DLLs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUENFIELD_MINGW_TRIPLET x86_64-w64-mingw32)

set(CMAKE_C_COMPILER   ${QUENFIELD_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUENFIELD_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER  ${QUENFIELD_MINGW_TRIPLET}-windres)

# Libraries and headers for the target only; programs (juceaide, awk) from the build machine.
# A project adds the prefixes of the libraries it builds for the target to CMAKE_FIND_ROOT_PATH.
# Packages may also come from the build machine: Debian's JUCE is a CMake package there.
set(CMAKE_FIND_ROOT_PATH /usr/${QUENFIELD_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

set(CMAKE_EXE_LINKER_FLAGS_INIT    "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
