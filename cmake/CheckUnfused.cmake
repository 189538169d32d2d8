# cmake -DMODULE=path -DOBJDUMP=objdump -P CheckUnfused.cmake
# Fails when the module's code holds a fused multiply-add: the arithmetic
# rounds after every multiplication, and compilers that contract by default
# (clang on arm64) would drop that rounding unless told not to.
execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn "${MODULE}"
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} failed on ${MODULE}: ${errors}")
endif()
# The AVX2 audio path fuses on purpose, where the product is exact or an
# approximation's error bound holds either way; its functions (every one
# built for an AVX2 pack has Avx2 in its name) are left out.
string(REGEX REPLACE "[0-9a-f]+ <[^>\n]*Avx2[^>\n]*>:\n([^\n]+\n)*" "" listing "${listing}")
# arm64 scalar and vector forms, x86 FMA3/FMA4.
string(REGEX MATCHALL "[\t ](fn?m(add|sub)|fml[as]|vfn?m(add|sub)[a-z0-9]*)[\t ][^\n]*" fused "${listing}")
if(fused)
  list(LENGTH fused count)
  list(GET fused 0 first)
  message(FATAL_ERROR "${MODULE}: ${count} fused multiply-add instructions, the first:${first}")
endif()
message(STATUS "${MODULE}: no fused multiply-add")
