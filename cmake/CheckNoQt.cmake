# Fails when the program named by PROGRAM loads a Qt library, directly or through another
# library: `cmake -DPROGRAM=path -P CheckNoQt.cmake`. ldd lists every library the loader
# would map, the indirect ones included.
execute_process(COMMAND ldd ${PROGRAM} OUTPUT_VARIABLE libraries RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "ldd could not read ${PROGRAM}")
endif()
string(REGEX MATCHALL "libQt[0-9A-Za-z]*[^ \t\n]*" qt "${libraries}")
if(qt)
  list(REMOVE_DUPLICATES qt)
  message(FATAL_ERROR "${PROGRAM} loads Qt: ${qt}")
endif()
