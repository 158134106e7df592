# The page draws the logo in its navigation bar (core/view/logo.tsx); the icons are rendered from
# icons/logo.svg. Both must draw the same bars in the same colours, so the window's logo and its icon
# are one picture.  cmake -DSOURCE_DIR=... -P same_logo.cmake
file(READ ${SOURCE_DIR}/icons/logo.svg svg)
file(READ ${SOURCE_DIR}/core/view/logo.tsx tsx)

# SVG: each <rect> inside a <g fill="...">, as "x,y,width,height,fill".
set(drawn)
string(REGEX MATCHALL "<g fill=\"#[0-9A-Fa-f]+\">[^<]*(<rect [^>]*>[^<]*)+" groups "${svg}")
foreach(group ${groups})
  string(REGEX MATCH "fill=\"(#[0-9A-Fa-f]+)\"" _ "${group}")
  string(TOUPPER ${CMAKE_MATCH_1} fill)
  string(REGEX MATCHALL "<rect [^>]*>" rects "${group}")
  foreach(rect ${rects})
    if(NOT rect MATCHES "x=\"([0-9]+)\" y=\"([0-9]+)\" width=\"([0-9]+)\" height=\"([0-9]+)\" rx=\"12\"")
      message(FATAL_ERROR "logo.svg: unexpected ${rect}")
    endif()
    list(APPEND drawn "${CMAKE_MATCH_1},${CMAKE_MATCH_2},${CMAKE_MATCH_3},${CMAKE_MATCH_4},${fill}")
  endforeach()
endforeach()

# TSX: the colour constants and the bar table.
set(paged)
foreach(name indigo rose)
  string(REGEX MATCH "const ${name} = \"(#[0-9A-Fa-f]+)\"" _ "${tsx}")
  string(TOUPPER "${CMAKE_MATCH_1}" colour_${name})
endforeach()
string(REGEX MATCHALL "\\[([0-9]+), ([0-9]+), ([0-9]+), ([0-9]+), (indigo|rose)\\]" bars "${tsx}")
foreach(bar ${bars})
  string(REGEX MATCH "\\[([0-9]+), ([0-9]+), ([0-9]+), ([0-9]+), (indigo|rose)\\]" _ "${bar}")
  list(APPEND paged "${CMAKE_MATCH_1},${CMAKE_MATCH_2},${CMAKE_MATCH_3},${CMAKE_MATCH_4},${colour_${CMAKE_MATCH_5}}")
endforeach()
if(NOT tsx MATCHES "rx={12}")
  message(FATAL_ERROR "logo.tsx: the bars' corners are no longer rounded by 12")
endif()

list(SORT drawn)
list(SORT paged)
list(LENGTH drawn count)
if(count EQUAL 0 OR NOT drawn STREQUAL paged)
  message(FATAL_ERROR "icons/logo.svg and core/view/logo.tsx draw different logos:\n  svg: ${drawn}\n  tsx: ${paged}")
endif()
message(STATUS "one logo: ${count} bars")
