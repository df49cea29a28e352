# Installation as users of a C/C++ library expect it: the headers, both
# libraries, a pkg-config file for each (zflit, zflit_sim) and a CMake
# package (find_package(zflit) gives zflit::zflit and zflit::zflit_sim).
# Included from zflit/device_alsa.cmake, where both library targets exist;
# the `zflit` program installs itself from cli/.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(zflit_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/zflit)
install(TARGETS zflit zflit_sim EXPORT zflitTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/zflit/include/zflit.h ${PROJECT_SOURCE_DIR}/zflit/include/zflit_sim.h
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT zflitTargets NAMESPACE zflit:: DESTINATION ${zflit_package_dir})

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/zflitConfig.cmake.in
    ${PROJECT_BINARY_DIR}/zflitConfig.cmake INSTALL_DESTINATION ${zflit_package_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/zflitConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/zflitConfig.cmake ${PROJECT_BINARY_DIR}/zflitConfigVersion.cmake
    DESTINATION ${zflit_package_dir})

# The .pc files find the prefix from where they lie, so that an install
# with `cmake --install --prefix` elsewhere still points at itself.
file(RELATIVE_PATH zflit_pc_to_prefix /root/${CMAKE_INSTALL_LIBDIR}/pkgconfig /root)
string(REGEX REPLACE "/$" "" zflit_pc_to_prefix "${zflit_pc_to_prefix}")
foreach(zflit_pc_name zflit zflit_sim)
    if(zflit_pc_name STREQUAL zflit)
        set(zflit_pc_description "One square-wave voice playing MML tunes on the default audio output (ALSA)")
    else()
        set(zflit_pc_description "zflit on a simulated output device, for hosts' tests and offline rendering")
    endif()
    configure_file(${CMAKE_CURRENT_LIST_DIR}/zflit.pc.in ${PROJECT_BINARY_DIR}/${zflit_pc_name}.pc @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/${zflit_pc_name}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()
