# Cross build for Windows x64 with Debian's mingw-w64 (posix thread model).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TOOLCHAIN_PREFIX x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${TOOLCHAIN_PREFIX}-gcc-posix ${TOOLCHAIN_PREFIX}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${TOOLCHAIN_PREFIX}-g++-posix ${TOOLCHAIN_PREFIX}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${TOOLCHAIN_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TOOLCHAIN_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One self-contained .exe: no libstdc++/libgcc/winpthread DLLs to ship.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")

# Tests of the Windows build run under Wine. Debian's package wine puts
# `wine` on the PATH; the package wine64 alone leaves only its loader in
# /usr/lib/wine.
# They run through scripts/wine_fixed_layout.sh (wine without address
# randomisation: Debian's Wine lacks the preloader that keeps the addresses
# it needs free, and one start in some 2,000 failed) where setarch is there.
find_program(WINE_LOADER NAMES wine wine64 PATHS /usr/lib/wine)
find_program(SETARCH_PROGRAM setarch)
if(WINE_LOADER AND SETARCH_PROGRAM)
    get_filename_component(WINE_PROGRAM ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine_fixed_layout.sh ABSOLUTE)
elseif(WINE_LOADER)
    set(WINE_PROGRAM ${WINE_LOADER})
endif()
if(WINE_PROGRAM)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${WINE_PROGRAM})
endif()
