# cmake -DMODULE=path -DNM=nm -P CheckExports.cmake
# Lists the module's defined dynamic symbols and fails unless `main` is
# the only one.
if(NOT EXISTS "${MODULE}")
  message(FATAL_ERROR "module not found: ${MODULE}")
endif()
execute_process(COMMAND ${NM} -D --defined-only "${MODULE}"
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${MODULE}: ${errors}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(names "")
foreach(line IN LISTS lines)
  # "address type name"; the name is the last field.
  if(line MATCHES "([^ \t]+)$")
    list(APPEND names "${CMAKE_MATCH_1}")
  endif()
endforeach()
set(extra ${names})
list(REMOVE_ITEM extra main)
list(FIND names main has_main)
if(has_main EQUAL -1 OR extra)
  message(FATAL_ERROR "${MODULE} must export only main; exports: ${names}")
endif()
message(STATUS "${MODULE} exports: ${names}")
