# Included by the module code checks: sets `listing` to the disassembly of
# MODULE without the functions of the AVX2 audio path (every one built for
# an AVX2 pack has Avx2 in its name), which play by rules of their own.
execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn "${MODULE}"
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} failed on ${MODULE}: ${errors}")
endif()
string(REGEX REPLACE "[0-9a-f]+ <[^>\n]*Avx2[^>\n]*>:\n([^\n]+\n)*" "" listing "${listing}")
