# Fails when a C++ file under FOLDER includes a header from a folder of the repository that is not one of
# ALLOWED (comma-separated): an include of a header-only piece from above would show in no link.
#   cmake -DSOURCE_DIR=<repository> -DFOLDER=tracking -DALLOWED=tracking,core -P tools/check_layer_includes.cmake
cmake_minimum_required(VERSION 3.25)
string(REPLACE "," ";" allowed "${ALLOWED}")
file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR}
     ${SOURCE_DIR}/${FOLDER}/*.cpp ${SOURCE_DIR}/${FOLDER}/*.hpp ${SOURCE_DIR}/${FOLDER}/*.h ${SOURCE_DIR}/${FOLDER}/*.in)
if(NOT files)
  message(FATAL_ERROR "no C++ files under ${SOURCE_DIR}/${FOLDER}")
endif()
set(refused "")
foreach(file ${files})
  file(STRINGS ${SOURCE_DIR}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^/\">]+/")
  foreach(include ${includes})
    string(REGEX MATCH "[\"<]([^/\">]+)/" ignored "${include}")
    if(IS_DIRECTORY ${SOURCE_DIR}/${CMAKE_MATCH_1} AND NOT CMAKE_MATCH_1 IN_LIST allowed)
      string(APPEND refused "\n  ${file}: ${include}")
    endif()
  endforeach()
endforeach()
if(refused)
  string(REPLACE "," "/, " shown "${ALLOWED}/")
  message(FATAL_ERROR "${FOLDER}/ may include only from ${shown}:${refused}")
endif()
