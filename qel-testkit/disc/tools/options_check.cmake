# qel-synthetic-disc's arguments: "--help" prints the usage and writes nothing; another argument
# that starts with "-" is refused with the usage, and no folder of that name is made.
# cmake -DTOOL=... -DWORK=... -P options_check.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

execute_process(COMMAND ${TOOL} --help WORKING_DIRECTORY ${WORK}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out MATCHES "usage: qel-synthetic-disc FOLDER")
  message(FATAL_ERROR "--help gave status ${status}, output '${out}', errors '${err}'")
endif()

foreach(arg --bogus -x)
  execute_process(COMMAND ${TOOL} ${arg} WORKING_DIRECTORY ${WORK}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(status EQUAL 0 OR NOT err MATCHES "unknown option ${arg}.*usage:")
    message(FATAL_ERROR "${arg} gave status ${status}, errors '${err}'")
  endif()
endforeach()

# A folder after a refused option is not written either.
execute_process(COMMAND ${TOOL} out --bogus WORKING_DIRECTORY ${WORK} RESULT_VARIABLE status)
if(status EQUAL 0)
  message(FATAL_ERROR "out --bogus was accepted")
endif()

file(GLOB left RELATIVE ${WORK} ${WORK}/*)
if(left)
  message(FATAL_ERROR "the refused runs left: ${left}")
endif()
