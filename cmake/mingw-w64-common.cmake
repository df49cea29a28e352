# What the two mingw-w64 toolchain files share; they set
# CMAKE_SYSTEM_PROCESSOR and ZFLIT_MINGW_PREFIX first. Test programs run
# under Wine, so ctest works on the build host.
set(CMAKE_SYSTEM_NAME Windows)

# The POSIX thread model: GoogleTest needs std::mutex. Programs link their
# runtime statically (ZFLIT.DLL links none), so no thread DLL ships.
set(CMAKE_C_COMPILER ${ZFLIT_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZFLIT_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${ZFLIT_MINGW_PREFIX}-windres)
set(CMAKE_DLLTOOL ${ZFLIT_MINGW_PREFIX}-dlltool)
set(CMAKE_OBJDUMP ${ZFLIT_MINGW_PREFIX}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${ZFLIT_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(ZFLIT_WINE wine)
if(ZFLIT_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${ZFLIT_WINE})
endif()

# Every program and DLL links its C, C++ and thread runtime statically, so
# that it runs from its build folder under Wine and ships as one file.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -static)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -static)
