# Exports a Windows DLL's functions by name through a module-definition file.
# The .def carries the 32-bit stdcall decorations (name@bytes): the names
# leave the DLL undecorated (--kill-at), and the import library, made from the
# same .def with dlltool, maps the decorated symbols that callers reference to
# those names. 64-bit code has no decorations, so there they are dropped.
function(zflit_export_by_def target def_file)
    get_filename_component(def_name ${def_file} NAME_WE)
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
        set(def ${def_file})
        set(kill_at -Wl,--kill-at)
        set(dlltool_kill_at -k)
    else()
        file(READ ${def_file} text)
        string(REGEX REPLACE "@[0-9]+" "" text "${text}")
        set(def ${CMAKE_CURRENT_BINARY_DIR}/${def_name}-64.def)
        file(GENERATE OUTPUT ${def} CONTENT "${text}")
        set(kill_at)
        set(dlltool_kill_at)
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${def_file})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${def})
    target_link_options(${target} PRIVATE ${def} ${kill_at})
    find_program(ZFLIT_DLLTOOL NAMES ${CMAKE_DLLTOOL} ${CMAKE_C_COMPILER_TARGET}-dlltool dlltool REQUIRED)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${ZFLIT_DLLTOOL} -d ${def} -l $<TARGET_LINKER_FILE:${target}> ${dlltool_kill_at}
        COMMENT "Import library of ${target} from ${def_name}.def"
        VERBATIM)
endfunction()
