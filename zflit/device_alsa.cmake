# libzflit.so: the engine on the ALSA output device, the library that Linux
# hosts link. It links ALSA and the C/C++ runtime only.
find_package(ALSA REQUIRED)
find_package(Threads REQUIRED)

add_library(zflit SHARED $<TARGET_OBJECTS:zflit_engine> device_alsa.cpp heap_std.cpp)
target_include_directories(zflit
    PUBLIC $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include> $<INSTALL_INTERFACE:include>
    PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(zflit PRIVATE ZFLIT_BUILDING)
target_link_libraries(zflit PRIVATE ALSA::ALSA Threads::Threads)
set_target_properties(zflit PROPERTIES
    VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/zflit.map)
target_link_options(zflit PRIVATE -Wl,--version-script=${CMAKE_CURRENT_SOURCE_DIR}/zflit.map -Wl,--no-undefined)

# Installing both libraries, the headers, the pkg-config files and the CMake
# package.
include(${PROJECT_SOURCE_DIR}/cmake/install.cmake OPTIONAL)
