# cmake -DVALIDATE=lv2_validate -DFILES="a.ttl|b.ttl" -P ValidateTurtle.cmake
# lv2_validate exits 0 whatever it finds, so its report is read instead:
# any error or warning fails.
string(REPLACE "|" ";" FILES "${FILES}")
execute_process(COMMAND ${VALIDATE} ${FILES}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
set(report "${out}${err}")
if(NOT status EQUAL 0 OR report MATCHES "(error|warning):" OR NOT report MATCHES "Found 0 errors")
  message(FATAL_ERROR "lv2_validate:\n${report}")
endif()
message(STATUS "${out}")
