# ZFLIT.DLL: the engine on the waveform-audio device of winmm. It exports the
# eleven functions by undecorated name through zflit.def, carries its version
# resource, and imports from kernel32 and winmm only: it links no C or C++
# runtime DLL, so the DLL is the one file a host ships.
include(${CMAKE_CURRENT_LIST_DIR}/win32_exports.cmake)

add_library(zflit SHARED
    $<TARGET_OBJECTS:zflit_engine> device_winmm.cpp heap_win32.cpp crt_win32.cpp zflit.rc)
target_include_directories(zflit
    PUBLIC $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>
    PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(zflit PRIVATE ZFLIT_BUILDING)
# The few C library routines the engine uses come from crt_win32.cpp; keep
# the compiler from turning their loops back into calls to themselves.
set_source_files_properties(crt_win32.cpp PROPERTIES
    COMPILE_OPTIONS "-ffreestanding;-fno-builtin;-fno-tree-loop-distribute-patterns")
set_target_properties(zflit PROPERTIES
    PREFIX "" OUTPUT_NAME ZFLIT SUFFIX ".DLL" IMPORT_PREFIX "lib" IMPORT_SUFFIX ".dll.a")
zflit_export_by_def(zflit ${CMAKE_CURRENT_SOURCE_DIR}/zflit.def)
# DllMain itself is the entry point: there is no runtime to start.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(ZFLIT_ENTRY _DllMain@12)
else()
    set(ZFLIT_ENTRY DllMain)
endif()
target_link_options(zflit PRIVATE -nostdlib -Wl,-e,${ZFLIT_ENTRY} -static-libgcc -static-libstdc++)
target_link_libraries(zflit PRIVATE winmm kernel32 gcc)
