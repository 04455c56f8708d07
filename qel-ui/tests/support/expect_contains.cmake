# For the build steps' checks: stops with the file's content unless it holds the text.
function(expect_contains file text)
  file(READ ${file} content)
  string(FIND "${content}" "${text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${file} lacks ${text}:\n${content}")
  endif()
endfunction()
