# Writes the module's content id (SHA-256 of the final module) as a C source, touching the
# output only when the id changes.
file(SHA256 "${MODULE}" digest)
set(text "const char* qel_game_content_id(void) { return \"${digest}\"; }\n")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT "${old}" STREQUAL "${text}")
  file(WRITE "${OUTPUT}" "${text}")
endif()
