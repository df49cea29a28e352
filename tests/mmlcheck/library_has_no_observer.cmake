# The observer calls exist only in the checker's build of the reader: the
# library's own objects must not name them. Run with -DARCHIVE=... -DNM=...
execute_process(COMMAND ${NM} -C ${ARCHIVE} OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${ARCHIVE}")
endif()
if(NOT symbols MATCHES "ReadNextNote")
    message(FATAL_ERROR "${ARCHIVE} holds no MML reader")
endif()
if(symbols MATCHES "observe::")
    string(REGEX MATCHALL "[^\n]*observe::[^\n]*" found "${symbols}")
    message(FATAL_ERROR "the library's reader calls the checker's observer:\n${found}")
endif()
