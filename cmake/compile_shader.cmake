# One entry point of a GLSL source into a SPIR-V header (see QelShaders.cmake): compiled to a
# binary that spirv-val checks, then to the header. Output of either tool fails the step.

get_filename_component(dir ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${dir})
set(binary ${OUTPUT}.spv)
set(flags -V --quiet -S ${STAGE} -D${DEFINE} -e ${ENTRY} --source-entrypoint main)

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0 OR NOT "${out}${err}" STREQUAL "")
    message(FATAL_ERROR "${what} of ${INPUT} (${ENTRY}) said:\n${out}${err}")
  endif()
endfunction()

run(glslang ${GLSLANG} ${flags} -o ${binary} ${INPUT})
run(spirv-val ${SPIRV_VAL} --target-env vulkan1.2 ${binary})
run(glslang ${GLSLANG} ${flags} --vn ${SYMBOL} -o ${OUTPUT} ${INPUT})
file(REMOVE ${binary})
