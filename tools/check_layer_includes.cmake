# Fails when a file under FOLDER takes something from a folder of the repository that is not one of ALLOWED
# (comma-separated): a C++ file by an #include (an include of a header-only piece from above would show in
# no link), a TypeScript file by an import or export from a relative path, wherever that path lands.
#   cmake -DSOURCE_DIR=<repository> -DFOLDER=tracking -DALLOWED=tracking,core -P tools/check_layer_includes.cmake
# Included from a configuration, it defines brindle_check_layer_lines(<repository> <folder> <allowed list>)
# for the same check.
cmake_minimum_required(VERSION 3.25)

# Sets <out> to the list of "<file>:<line>: <text>" for each line of <file> that matches <regex>.
function(brindle_layer_matching_lines sourceDir file regex out)
  file(STRINGS ${sourceDir}/${file} matches REGEX "${regex}")
  file(READ ${sourceDir}/${file} rest)
  set(lineNumber 1)
  set(found "")
  foreach(match IN LISTS matches)
    string(FIND "${rest}" "${match}" at)
    string(SUBSTRING "${rest}" 0 ${at} before)
    string(REGEX MATCHALL "\n" breaks "${before}")
    list(LENGTH breaks skipped)
    math(EXPR lineNumber "${lineNumber} + ${skipped}")
    string(LENGTH "${match}" length)
    math(EXPR after "${at} + ${length}")
    string(SUBSTRING "${rest}" ${after} -1 rest)
    string(STRIP "${match}" text)
    string(REPLACE ";" "\\;" text "${text}")  # one list element, semicolons and all
    list(APPEND found "${file}:${lineNumber}: ${text}")
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# True when the top folder of <path> (relative to the repository) is one of the repository's folders
# outside <allowed>; a path that leaves the repository counts as outside.
function(brindle_layer_outside sourceDir allowed path out)
  string(REGEX MATCH "^[^/]+" top "${path}")
  if(IS_DIRECTORY ${sourceDir}/${top} AND NOT top IN_LIST allowed)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

function(brindle_check_layer_lines sourceDir folder allowed)
  file(GLOB_RECURSE cppFiles RELATIVE ${sourceDir}
       ${sourceDir}/${folder}/*.cpp ${sourceDir}/${folder}/*.hpp ${sourceDir}/${folder}/*.h ${sourceDir}/${folder}/*.in)
  file(GLOB_RECURSE tsFiles RELATIVE ${sourceDir} ${sourceDir}/${folder}/*.ts ${sourceDir}/${folder}/*.tsx)
  if(NOT cppFiles AND NOT tsFiles)
    message(FATAL_ERROR "no C++ or TypeScript files under ${sourceDir}/${folder}")
  endif()

  set(refusedIncludes "")
  foreach(file IN LISTS cppFiles)
    brindle_layer_matching_lines(${sourceDir} ${file} "^[ \t]*#[ \t]*include[ \t]*[\"<][^/\">]+/" includes)
    foreach(include IN LISTS includes)
      string(REGEX MATCH ": #[ \t]*include[ \t]*[\"<]([^/\">]+/)" ignored "${include}")
      brindle_layer_outside(${sourceDir} "${allowed}" "${CMAKE_MATCH_1}" refused)
      if(refused)
        string(APPEND refusedIncludes "\n  ${include}")
      endif()
    endforeach()
  endforeach()

  # Static imports and re-exports (the "from" may close a statement begun lines above), side-effect
  # imports and dynamic imports, each of a relative path; a bare name is a package.
  set(relativeImport "(^|[^A-Za-z0-9_$])(import|from)[ \t(]*[\"'](\\.[^\"']*)[\"']")
  set(refusedImports "")
  foreach(file IN LISTS tsFiles)
    brindle_layer_matching_lines(${sourceDir} ${file} "^[^\"'`]*${relativeImport}" imports)
    get_filename_component(fileFolder ${sourceDir}/${file} DIRECTORY)
    foreach(import IN LISTS imports)
      string(REGEX MATCH "${relativeImport}" ignored "${import}")
      cmake_path(ABSOLUTE_PATH CMAKE_MATCH_3 BASE_DIRECTORY ${fileFolder} NORMALIZE OUTPUT_VARIABLE target)
      file(RELATIVE_PATH target ${sourceDir} ${target})
      brindle_layer_outside(${sourceDir} "${allowed}" "${target}" refused)
      if(refused)
        string(APPEND refusedImports "\n  ${import}")
      endif()
    endforeach()
  endforeach()

  string(REPLACE ";" "/, " shown "${allowed}/")
  set(refusals "")
  if(refusedIncludes)
    string(APPEND refusals "${folder}/ may include only from ${shown}:${refusedIncludes}\n")
  endif()
  if(refusedImports)
    string(APPEND refusals "${folder}/ may import only from ${shown}:${refusedImports}\n")
  endif()
  if(refusals)
    message(FATAL_ERROR "${refusals}")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  string(REPLACE "," ";" allowed "${ALLOWED}")
  brindle_check_layer_lines(${SOURCE_DIR} ${FOLDER} "${allowed}")
endif()
