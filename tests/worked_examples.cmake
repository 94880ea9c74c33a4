# Runs the worked examples' check script on the program: whole runs compared byte for byte
# with what each example expects. Registered whether or not the examples are there, so
# that a checkout without them fails this test by name instead of silently running less.
#   cmake -DEXAMPLES_DIR=... -DPROGRAM=... -P worked_examples.cmake
if(NOT EXISTS "${EXAMPLES_DIR}/check.sh")
  message(FATAL_ERROR "worked examples missing: ${EXAMPLES_DIR}/check.sh does not exist "
                      "(the examples are expected in ../shared/examples beside the source tree)")
endif()
execute_process(COMMAND bash "${EXAMPLES_DIR}/check.sh" "${PROGRAM}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "worked examples failed (check.sh exit status ${status})")
endif()
