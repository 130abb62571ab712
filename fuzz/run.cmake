# Runs one fuzz target for a bounded time on a scratch copy of its seed corpus and fails on any
# finding. Called by CTest with FUZZER, SEEDS, DICT, WORK, SECONDS and MAX_LEN; QUIET_ERRORS
# closes the target's standard error (a log line per message) while libFuzzer still reports.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/artifacts")
file(COPY "${SEEDS}/" DESTINATION "${WORK}/corpus")

set(quiet "")
if(QUIET_ERRORS)
  set(quiet -close_fd_mask=2)
endif()

execute_process(
  COMMAND "${FUZZER}"
    ${quiet}
    -max_total_time=${SECONDS}
    -max_len=${MAX_LEN}
    -timeout=10
    -rss_limit_mb=2048
    -dict=${DICT}
    -artifact_prefix=${WORK}/artifacts/
    -print_final_stats=1
    "${WORK}/corpus"
  RESULT_VARIABLE status)

if(NOT status EQUAL 0)
  file(GLOB findings "${WORK}/artifacts/*")
  message(FATAL_ERROR "${FUZZER} failed (${status}); inputs: ${findings}")
endif()
