# Debian source packages unpacked into the build tree at configure time, once:
# the third-party code the build compiles is never committed.
include_guard(GLOBAL)

# Runs scripts/SCRIPT with DEST unless MARKER (a file it unpacks) exists.
function(fetch_debian_source script dest marker)
  if(EXISTS "${marker}")
    return()
  endif()
  message(STATUS "Fetching Debian source: ${script}")
  execute_process(COMMAND "${PROJECT_SOURCE_DIR}/scripts/${script}" "${dest}"
                  RESULT_VARIABLE fetch_rc)
  if(NOT fetch_rc EQUAL 0)
    message(FATAL_ERROR "${script} could not fetch its source package")
  endif()
endfunction()
