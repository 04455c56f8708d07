# Every values file case through the check the configure runs: the good file passes, every
# malformed one fails with its fault named. The first two cases configure the check project
# itself, so the configure is seen to pass and to stop.
cmake_policy(SET CMP0007 NEW)
set(sha256 "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef")
set(sha1 "0123456789abcdef0123456789abcdef01234567")
set(good "# the two discs\ndisc1.executable_sha256 ${sha256}\ndisc1.track_sha1 ${sha1}\ndisc1.track_sectors 305586\ndisc2.executable_sha256 ${sha256}\ndisc2.chd_raw_sha1 ${sha1}  # after a value\njapanese2.executable_sha256 ${sha256}\nimage1.executable_sha256 ${sha256}\nimage1.disc 2\nimage1.track_sectors 10\n")
# name | file text | what the message must say ("" for a file that passes)
set(cases
  "good|${good}|"
  "short|disc1.executable_sha256 0123abcd\n|disc1.executable_sha256 must have 64 hexadecimal digits, not 8"
  "long sha1|disc2.track_sha1 ${sha1}00\n|disc2.track_sha1 must have 40 hexadecimal digits, not 42"
  "upper case|disc1.track_sha1 0123456789ABCDEF0123456789abcdef01234567\n|disc1.track_sha1 must be lowercase hexadecimal digits"
  "unknown key|disc3.track_sha1 ${sha1}\n|line 1: unknown key \"disc3.track_sha1\""
  "twice|disc1.track_sha1 ${sha1}\ndisc1.track_sha1 ${sha1}\n|line 2: disc1.track_sha1 given twice"
  "no value|disc1.track_sha1\n|line 1: expected \"key value\""
  "bad count|disc1.track_sectors 12x\n|disc1.track_sectors must be a sector count"
  "zero count|disc2.track_sectors 0\n|disc2.track_sectors must be a sector count"
  "huge count|disc2.track_sectors 999999\n|disc2.track_sectors must be a sector count"
  "image's disc|image1.disc 3\nimage1.track_sectors 5\n|image1.disc must be 1 or 2"
  "image's count|image2.executable_sha256 ${sha256}\n|image2 needs its track_sectors"
  "ninth image|image9.track_sectors 5\n|line 1: unknown key \"image9.track_sectors\""
  "no digest|disc2.track_sha1 ${sha1}\ndisc2.track_sectors 7\n|disc2 gives track_sectors, track_sha1 but no executable_sha256"
  "image's digest|image1.disc 2\nimage1.track_sectors 10\n|image1 gives disc, track_sectors but no executable_sha256")
file(REMOVE_RECURSE ${WORK})
set(n 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 name)
  list(GET parts 1 text)
  list(LENGTH parts count)
  set(expected "")
  if(count GREATER 2)
    list(GET parts 2 expected)
  endif()
  math(EXPR n "${n} + 1")
  set(values ${WORK}/values-${n}.txt)
  file(WRITE ${values} "${text}")
  if(n LESS 3)
    execute_process(COMMAND ${CMAKE_COMMAND} -S ${PROJECT_DIR} -B ${WORK}/build-${n}
        -DQEL_KNOWN_DISCS=${values}
      RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  else()
    execute_process(COMMAND ${PYTHON} ${TOOL} --check ${values}
      RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  endif()
  if(expected STREQUAL "")
    if(status)
      message(FATAL_ERROR "case ${name}: configure failed: ${err}")
    endif()
  else()
    if(NOT status)
      message(FATAL_ERROR "case ${name}: configure passed")
    endif()
    # CMake wraps the message's lines.
    string(REGEX REPLACE "[ \t\r\n]+" " " err "${err}")
    string(FIND "${err}" "known-disc values ${values}: " at_file)
    string(FIND "${err}" "${expected}" at_fault)
    if(at_file LESS 0 OR at_fault LESS 0)
      message(FATAL_ERROR "case ${name}: message lacks \"${expected}\": ${err}")
    endif()
  endif()
endforeach()
message(STATUS "${n} values files checked")
