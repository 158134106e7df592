# The page's type check, with the core's real replies in it. Each SAMPLES/<method>.json, a reply kept by the
# method tests, becomes `export const <name>: Reply<"<method>"> = <reply>;` in a generated file compiled with
# the page's sources, and one object names every sample and `satisfies Record<Method, true>`: a reply field
# renamed on one side only, a method of the table without a sample and a sample of a method the table lacks
# each fail the check.
#   cmake -DSOURCE_DIR=<repository> -DSAMPLES=<folder> -DWORK_DIR=<scratch folder> -P tools/check_page_types.cmake
cmake_minimum_required(VERSION 3.25)

file(GLOB samples RELATIVE ${SAMPLES} ${SAMPLES}/*.json)
if(NOT samples)
  message(FATAL_ERROR "no reply samples in ${SAMPLES}: the method tests write them when ctest runs them")
endif()
list(SORT samples)

file(MAKE_DIRECTORY ${WORK_DIR})
file(RELATIVE_PATH table ${WORK_DIR} ${SOURCE_DIR}/core/view/methods)
set(checks "")
set(names "")
foreach(sample IN LISTS samples)
  string(REGEX REPLACE "\\.json$" "" method ${sample})
  string(MAKE_C_IDENTIFIER ${method} name)
  file(READ ${SAMPLES}/${sample} reply)
  string(APPEND checks "export const ${name}: Reply<\"${method}\"> = ${reply};\n")
  string(APPEND names "  \"${method}\": true,\n")
endforeach()
file(WRITE ${WORK_DIR}/replies.ts
  "// Made by tools/check_page_types.cmake from the replies in ${SAMPLES}.\n"
  "import type { Method, Reply } from \"${table}\";\n\n${checks}\n"
  "export const sampled = {\n${names}} satisfies Record<Method, true>;\n")
# The page's own configuration, its sources and the generated file.
file(WRITE ${WORK_DIR}/tsconfig.json "{ \"extends\": \"${SOURCE_DIR}/tsconfig.json\", \"files\": [\"replies.ts\"] }\n")

execute_process(COMMAND ${SOURCE_DIR}/node_modules/.bin/tsc --noEmit -p ${WORK_DIR}/tsconfig.json
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "the page's type check failed (the replies are in ${WORK_DIR}/replies.ts)")
endif()
