# zflittest.exe: the Win32 window over the shared playback driver. It binds
# ZFLIT.DLL through its import table (the import library made from
# zflit/zflit.def), so the system refuses to start it without the DLL.
add_executable(zflittest WIN32 ${CMAKE_CURRENT_LIST_DIR}/main_win32.cpp)
target_link_libraries(zflittest PRIVATE zflittest_playback zflit user32 gdi32 kernel32)
# No runtime DLL beside the program: ZFLIT.DLL is the one it needs.
target_link_options(zflittest PRIVATE -static)
# The DLL goes next to the program, where the loader looks first.
add_custom_command(TARGET zflittest POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:zflit> $<TARGET_FILE_DIR:zflittest>
    VERBATIM)
