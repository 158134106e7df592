# Runs tools/check_page_types.cmake over copies of the method tests' reply samples, each spoilt in one way, and
# fails unless the check refuses each copy and names what was spoilt.
#   cmake -DCHECK=<check_page_types.cmake> -DSOURCE_DIR=<repository> -DSAMPLES=<folder> -DWORK_DIR=<scratch folder>
#         -P tools/check_page_types_test.cmake
cmake_minimum_required(VERSION 3.25)

# Each case: what it spoils, the sample, then either a regular expression and its replacement in the sample, or
# "remove", or "copy" and the name of the copy; last, a text the check's output must hold.
set(cases
  "a renamed field|tracker.open.json|\"totalHours\"|\"totalHour\"|'\"totalHour\"' does not exist in type"
  "a renamed nested field|invoice.history.json|\"widest\":{\"number\"|\"widest\":{\"numbers\"|'\"numbers\"' does not exist in type"
  "a number sent as text|invoice.history.json|\"count\":([0-9]+)|\"count\":\"\\1\"|Type 'string' is not assignable to type 'number'"
  "a method without a sample|logo.state.json|remove||Property '\"logo.state\"' is missing"
  "a sample of a method the table lacks|app.load.json|copy|app.loaded.json|'\"app.loaded\"' does not exist in type")

set(failures "")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 name)
  list(GET parts 1 sample)
  list(GET parts 2 change)
  list(GET parts 3 argument)
  list(GET parts 4 expected)
  set(copy ${WORK_DIR}/samples)
  file(REMOVE_RECURSE ${copy})
  file(COPY ${SAMPLES}/ DESTINATION ${copy} FILES_MATCHING PATTERN "*.json")
  if(NOT EXISTS ${copy}/${sample})
    message(FATAL_ERROR "${name}: no sample ${sample} in ${SAMPLES}")
  endif()
  if(change STREQUAL "remove")
    file(REMOVE ${copy}/${sample})
  elseif(change STREQUAL "copy")
    file(COPY_FILE ${copy}/${sample} ${copy}/${argument})
  else()
    file(READ ${copy}/${sample} reply)
    string(REGEX REPLACE "${change}" "${argument}" spoilt "${reply}")
    if(spoilt STREQUAL reply)
      message(FATAL_ERROR "${name}: nothing in ${sample} matches ${change}")
    endif()
    file(WRITE ${copy}/${sample} "${spoilt}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${SOURCE_DIR} -DSAMPLES=${copy} -DWORK_DIR=${WORK_DIR}/check
                          -P ${CHECK}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  string(FIND "${output}" "${expected}" found)
  if(result EQUAL 0 OR found EQUAL -1)
    string(APPEND failures "\n${name}: exit ${result}, expected \"${expected}\" in:\n${output}")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
