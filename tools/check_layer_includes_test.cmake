# Runs tools/check_layer_includes.cmake over a small repository of two floors, low/ <- high/, beside a
# side/ floor, and fails unless exactly the lines that reach up or sideways are refused, each by its file
# and line.
#   cmake -DCHECK=<check_layer_includes.cmake> -DWORK_DIR=<scratch folder> -P tools/check_layer_includes_test.cmake
cmake_minimum_required(VERSION 3.25)
set(repository ${WORK_DIR}/repository)
file(REMOVE_RECURSE ${repository})

file(WRITE ${repository}/low/view/list.ts [=[
import { row } from "./row";
import { Page } from "../../high/view/page";
import {
  type Shown,
  shown,
} from "../../high/view/page";
export * from "../../side/view/panel";
import "../../high/view/styles";
import { render } from "preact";
import type { Row } from "../view/row";
// A copy is taken from "the stored rows"; nothing from "../../high" is imported by this line's text.
const text = "one; two";
import { outside } from "../../../elsewhere/outside";
]=])
file(WRITE ${repository}/low/view/row.tsx [=[
export { row } from "./cells";
export const Row = () => import("../../high/view/page");
]=])
file(WRITE ${repository}/low/store.hpp [=[
#include <vector>
#include "low/row.hpp"
#  include "high/page.hpp"
#include "nowhere/thing.hpp"
]=])
file(WRITE ${repository}/high/view/page.tsx [=[
import { row } from "../../low/view/row";
export { Row } from "../../low/view/row";
]=])
file(MAKE_DIRECTORY ${repository}/side/view ${repository}/empty)

function(run_check folder allowed out_failed out_refused)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${repository} -DFOLDER=${folder} -DALLOWED=${allowed}
                          -P ${CHECK}
                  RESULT_VARIABLE failed ERROR_VARIABLE output)
  # The refused lines end in semicolons: escaped, each stays one element of the list.
  string(REPLACE ";" "\\;" escaped "${output}")
  string(REGEX MATCHALL "[^ \n][^\n]*:[0-9]+: [^\n]*" lines "${escaped}")
  set(${out_failed} ${failed} PARENT_SCOPE)
  set(${out_refused} "${lines}" PARENT_SCOPE)
  set(output "${output}" PARENT_SCOPE)
endfunction()

set(problems "")
run_check(low low failed refused)
set(expected
  [=[low/store.hpp:3: #  include "high/page.hpp"]=]
  [=[low/view/list.ts:2: import { Page } from "../../high/view/page"\;]=]
  [=[low/view/list.ts:6: } from "../../high/view/page"\;]=]
  [=[low/view/list.ts:7: export * from "../../side/view/panel"\;]=]
  [=[low/view/list.ts:8: import "../../high/view/styles"\;]=]
  [=[low/view/list.ts:13: import { outside } from "../../../elsewhere/outside"\;]=]
  [=[low/view/row.tsx:2: export const Row = () => import("../../high/view/page")\;]=])
if(NOT failed OR NOT refused STREQUAL expected)
  string(APPEND problems "low/ over its own floor should refuse exactly the upward lines, not:\n${output}\n")
endif()
if(NOT output MATCHES "low/ may include only from low/:" OR NOT output MATCHES "low/ may import only from low/:")
  string(APPEND problems "the refusal names neither the folder nor its floors:\n${output}\n")
endif()

run_check(high high,low failed refused)
if(failed)
  string(APPEND problems "high/ may import from low/, yet:\n${output}\n")
endif()

run_check(low low,high,side failed refused)
list(LENGTH refused count)
if(NOT failed OR NOT count EQUAL 1 OR NOT refused MATCHES "elsewhere")
  string(APPEND problems "an import that leaves the repository should be refused whatever the floors:\n${output}\n")
endif()

run_check(empty empty failed refused)
if(NOT failed OR NOT output MATCHES "no C\\+\\+ or TypeScript files under")
  string(APPEND problems "a folder without files should be refused:\n${output}\n")
endif()

if(problems)
  message(FATAL_ERROR "${problems}")
endif()
