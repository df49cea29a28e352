# The library with the platform's real output device: one backend file each.
if(WIN32)
    include(${CMAKE_CURRENT_LIST_DIR}/device_winmm.cmake OPTIONAL)
else()
    include(${CMAKE_CURRENT_LIST_DIR}/device_alsa.cmake OPTIONAL)
endif()
