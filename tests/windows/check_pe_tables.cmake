# Reads a Windows file's export or import table with objdump and compares it
# with what it must be.
#   cmake -DOBJDUMP=... -DFILE=ZFLIT.DLL -DEXPORTS="a;b" -DIMPORT_DLLS="KERNEL32.dll;WINMM.DLL" -P check_pe_tables.cmake
#   cmake -DOBJDUMP=... -DFILE=zflittest.exe -DIMPORT_DLL=ZFLIT.DLL -DIMPORTS="a;b" -P check_pe_tables.cmake
# EXPORTS: exactly these names, by name. IMPORT_DLLS: exactly these DLLs are
# imported. IMPORTS: exactly these functions, by name, from IMPORT_DLL.
cmake_minimum_required(VERSION 3.20)
# objdump translates its headings: read them in the C locale.
execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C LANG=C ${OBJDUMP} -p ${FILE}
    OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "objdump could not read ${FILE}")
endif()
string(REPLACE "\n" ";" lines "${dump}")
set(problems "")

function(compare what expected found)
    list(SORT expected)
    list(SORT found)
    if(NOT "${expected}" STREQUAL "${found}")
        set(problems "${problems}\n  ${what}: expected [${expected}], found [${found}]" PARENT_SCOPE)
    else()
        message(STATUS "${what}: ${found}")
    endif()
endfunction()

if(DEFINED EXPORTS)
    # Rows of the name table: "\t[   0] DllMain".
    set(names "")
    set(in_table FALSE)
    foreach(line IN LISTS lines)
        if(line MATCHES "^\\[Ordinal/Name Pointer\\] Table")
            set(in_table TRUE)
        elseif(in_table AND line MATCHES "^[ \t]+\\[ *[0-9]+\\] (.+)$")
            list(APPEND names "${CMAKE_MATCH_1}")
        elseif(in_table)
            set(in_table FALSE)
        endif()
    endforeach()
    compare("exports of ${FILE}" "${EXPORTS}" "${names}")
endif()

if(DEFINED IMPORT_DLLS OR DEFINED IMPORTS)
    string(TOUPPER "${IMPORT_DLL}" import_dll)
    set(dlls "")
    set(exact_dlls "")
    set(functions "")
    set(current "")
    foreach(line IN LISTS lines)
        if(line MATCHES "^[ \t]+DLL Name: (.+)$")
            # System DLLs are matched without regard to case, as Windows
            # does; the one named by IMPORT_DLL must be written exactly so.
            list(APPEND exact_dlls "${CMAKE_MATCH_1}")
            string(TOUPPER "${CMAKE_MATCH_1}" current)
            list(APPEND dlls "${current}")
        elseif(current STREQUAL import_dll AND line MATCHES "^[ \t]+[0-9a-f]+[ \t]+[0-9]+[ \t]+([A-Za-z_][A-Za-z0-9_@]*)$")
            list(APPEND functions "${CMAKE_MATCH_1}")
        elseif(line STREQUAL "")
            set(current "")
        endif()
    endforeach()
    if(DEFINED IMPORT_DLLS)
        string(TOUPPER "${IMPORT_DLLS}" IMPORT_DLLS)
        compare("DLLs imported by ${FILE}" "${IMPORT_DLLS}" "${dlls}")
    endif()
    if(DEFINED IMPORTS)
        if(NOT IMPORT_DLL IN_LIST exact_dlls)
            set(problems "${problems}\n  no import of \"${IMPORT_DLL}\" by that exact name in [${exact_dlls}]")
        endif()
        compare("functions ${FILE} imports from ${IMPORT_DLL}" "${IMPORTS}" "${functions}")
    endif()
endif()

if(problems)
    message(FATAL_ERROR "${FILE}:${problems}")
endif()
