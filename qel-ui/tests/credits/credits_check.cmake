# The two credits' build steps on records and copyright files of the test's own: what they
# write for good ones, and that they stop, naming the file, for bad ones.
# -DWORK=dir -DCREDIT_MODULE=translation_credit.cmake -DKEMAR=kemar_credit.py -DPYTHON=python3
include(${CREDIT_MODULE})
file(MAKE_DIRECTORY ${WORK})

include(${CMAKE_CURRENT_LIST_DIR}/../support/expect_contains.cmake)

# A record with a quote and a backslash comes out escaped.
file(WRITE ${WORK}/good.record "# comment\nname=Lan\"terns\\ \nrepository=git.example.org/lanterns/tessalune\n")
qel_translation_credit(${WORK}/good.record ${WORK}/good.h)
expect_contains(${WORK}/good.h "kQuillmarkTeam = \"Lan\\\"terns\\\\\";")
expect_contains(${WORK}/good.h "kQuillmarkRepository = \"git.example.org/lanterns/tessalune\";")

# Bad records stop a configure; each is tried in a configure of its own.
string(REPEAT "x" 101 long)
foreach(bad "colour=blue\n" "name=${long}\n" "name=a\tb\n")
  file(WRITE ${WORK}/bad.record "${bad}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DRECORD=${WORK}/bad.record -DOUT=${WORK}/bad.h
                  -DCREDIT_MODULE=${CREDIT_MODULE} -P ${CMAKE_CURRENT_LIST_DIR}/credit_one.cmake
                  RESULT_VARIABLE result ERROR_VARIABLE error)
  if(result EQUAL 0 OR NOT error MATCHES "bad.record")
    message(FATAL_ERROR "the record \"${bad}\" was taken: ${error}")
  endif()
endforeach()

# The copyright file: the last stanza naming the measurement, its holders and notice.
file(WRITE ${WORK}/measure.sofa "")
set(head "Format: x\n\nFiles: *\nCopyright: 2020 Someone Else <s@example.org>\nLicense: any\n\n")
file(WRITE ${WORK}/copyright "${head}Files: share/measure.sofa\nCopyright: 1994, Ada Lovelace <ada@example.org>\n 1994, Charles Babbage <cb@example.org>\n 1994, Engine Works Analytical Group\nLicense: engine\n This data is Copyright 1994 by the Engine Workshop.  It is\n provided free.\n\nFiles: debian/*\nCopyright: 2017 Packager <p@example.org>\nLicense: any\n")
execute_process(COMMAND ${PYTHON} ${KEMAR} ${WORK}/copyright ${WORK}/measure.sofa ${WORK}/kemar.h
                RESULT_VARIABLE result ERROR_VARIABLE error)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "a good copyright file was refused: ${error}")
endif()
expect_contains(${WORK}/kemar.h "kFirstAuthor = \"A. Lovelace\";")
expect_contains(${WORK}/kemar.h "kSecondAuthor = \"C. Babbage\";")
expect_contains(${WORK}/kemar.h "kPublisher = \"Engine Works\";")
expect_contains(${WORK}/kemar.h "kPublisherFullName = \"Engine Workshop\";")
expect_contains(${WORK}/kemar.h "kRightsNotice = \"Copyright 1994 by the Engine Workshop\";")

# One author, no stanza, no notice: each stops with the file's name.
foreach(bad
    "${head}Files: share/measure.sofa\nCopyright: 1994, Ada Lovelace <ada@example.org>\n 1994, Group\nLicense: x\n Copyright 1994 by the Group Lab.\n"
    "${head}Files: share/other.sofa\nCopyright: 1994, A B <a@b>\n 1994, C D <c@d>\n 1994, G\nLicense: x\n Copyright 1994 by the G.\n"
    "${head}Files: share/measure.sofa\nCopyright: 1994, A B <a@b>\n 1994, C D <c@d>\n 1994, G\nLicense: x\n free for all\n")
  file(WRITE ${WORK}/bad_copyright "${bad}")
  execute_process(COMMAND ${PYTHON} ${KEMAR} ${WORK}/bad_copyright ${WORK}/measure.sofa
                  ${WORK}/bad_kemar.h RESULT_VARIABLE result ERROR_VARIABLE error)
  if(result EQUAL 0 OR NOT error MATCHES "bad_copyright")
    message(FATAL_ERROR "a copyright file without the names was taken: ${error}")
  endif()
endforeach()
