# add_octave_test(<name> <function>) runs tests/octave/<function>.m in a fresh
# octave-cli with the built modules, inst/ and tests/octave on the path.
# The test fails when the function raises an error (or Octave dies).
function(add_octave_test name function)
  if(NOT LSGRAV_BUILD_MEX OR NOT BUILD_TESTING)
    return()
  endif()
  add_test(NAME ${name}
           COMMAND ${CMAKE_SOURCE_DIR}/scripts/run-octave.sh
                   "${LSGRAV_MEX_DIR}" "${CMAKE_SOURCE_DIR}" "${function}")
  set_tests_properties(${name} PROPERTIES LABELS octave TIMEOUT 900)
endfunction()
