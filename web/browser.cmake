# The browser: the game as a web page, built with emscripten in a configure of its own:
#   emcmake cmake -S . -B build-web && cmake --build build-web
# It writes page/index.html with index.js and index.wasm beside it (to be served),
# backgammon.html (the whole game in one file, to open from the disk), backgammon-node.js
# (the game on the headless host, for node) and timing/search.html (the slowest search).

if(NOT EMSCRIPTEN)
  message(FATAL_ERROR "BACKGAMMON_BROWSER needs emscripten: emcmake cmake -S . -B build-web")
endif()

# The program ends by an exception thrown through the waiting game loop; wasm's own
# exceptions cannot be combined with asyncify here, so they are JavaScript's.
# Compiled for size: the page is downloaded, and every routine that can wait carries the
# code to unwind and resume it. The slowest search still takes well under a millisecond.
# Without debug information unless asked for (the default build type carries it, and it
# would make the WebAssembly sixteen times as large).
foreach(library backgammon_game backgammon_host)
  target_compile_options(${library} PUBLIC -fexceptions -Os $<$<NOT:$<CONFIG:Debug>>:-g0>)
  target_link_options(${library} PUBLIC -fexceptions $<$<NOT:$<CONFIG:Debug>>:-g0>)
endforeach()

set(BACKGAMMON_WEB ${CMAKE_SOURCE_DIR}/web)
# Emscripten's optimizer looks for Debian's acorn here.
set(BACKGAMMON_WEB_LINK "${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs")

# The host itself.
add_library(backgammon_browser STATIC src/host/browser_host.cpp src/host/browser_keys.cpp)
target_link_libraries(backgammon_browser PUBLIC backgammon_game backgammon_host)

# The program around it, once for both ways of getting the page.
add_library(backgammon_browser_program OBJECT web/browser_main.cpp src/app/play.cpp
  src/app/session.cpp)
target_link_libraries(backgammon_browser_program PUBLIC backgammon_browser)

set(BACKGAMMON_PAGE_LINK
  # The small allocator: the game allocates a few strings a key and nothing while it
  # searches, and the page is 6 KB smaller.
  -Os -sMALLOC=emmalloc
  -sASYNCIFY -sASYNCIFY_IMPORTS=[bg_wait] -sASYNCIFY_STACK_SIZE=65536
  # What can never be on the stack while the game waits (the library's strings and
  # allocation, drawing and printing with the screen's held rows, showing a picture,
  # playing a tone, the key handler the page calls meanwhile): no code to unwind it, a
  # fifth of the WebAssembly less.
  -sASYNCIFY_REMOVE=@${BACKGAMMON_WEB}/asyncify_remove.txt
  -sENVIRONMENT=web -sMINIFY_HTML=0 -sINVOKE_RUN=0
  -sEXPORTED_FUNCTIONS=[_main,_bg_key,_malloc] -sEXPORTED_RUNTIME_METHODS=[callMain]
  --js-library ${BACKGAMMON_WEB}/browser_library.js
  --pre-js ${BACKGAMMON_WEB}/page.js
  --shell-file ${BACKGAMMON_WEB}/shell.html)
set(BACKGAMMON_PAGE_DEPENDS
  ${BACKGAMMON_WEB}/browser_library.js ${BACKGAMMON_WEB}/page.js ${BACKGAMMON_WEB}/shell.html
  ${BACKGAMMON_WEB}/asyncify_remove.txt)

# The page with its script and WebAssembly beside it.
add_executable(backgammon_page $<TARGET_OBJECTS:backgammon_browser_program>)
target_link_libraries(backgammon_page PRIVATE backgammon_browser)
target_link_options(backgammon_page PRIVATE ${BACKGAMMON_PAGE_LINK})
set_target_properties(backgammon_page PROPERTIES
  OUTPUT_NAME index SUFFIX .html RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/page
  LINK_DEPENDS "${BACKGAMMON_PAGE_DEPENDS}" RULE_LAUNCH_LINK "${BACKGAMMON_WEB_LINK}")

# The same page as one file that plays offline, opened straight from the disk.
add_executable(backgammon_offline $<TARGET_OBJECTS:backgammon_browser_program>)
target_link_libraries(backgammon_offline PRIVATE backgammon_browser)
target_link_options(backgammon_offline PRIVATE ${BACKGAMMON_PAGE_LINK} -sSINGLE_FILE=1)
set_target_properties(backgammon_offline PROPERTIES
  OUTPUT_NAME backgammon SUFFIX .html
  LINK_DEPENDS "${BACKGAMMON_PAGE_DEPENDS}" RULE_LAUNCH_LINK "${BACKGAMMON_WEB_LINK}")

# The game on the headless host under node, to compare with a native headless run.
add_executable(backgammon_node web/headless_node.cpp)
target_link_libraries(backgammon_node PRIVATE backgammon_game backgammon_host)
target_link_options(backgammon_node PRIVATE -O2 -sENVIRONMENT=node -sNODERAWFS=1
  -sWASM_ASYNC_COMPILATION=0 -sEXIT_RUNTIME=1)
set_target_properties(backgammon_node PROPERTIES OUTPUT_NAME backgammon-node SUFFIX .js
  RULE_LAUNCH_LINK "${BACKGAMMON_WEB_LINK}")

# The slowest search timed in the page (timing/search.html), to set beside the native figure.
add_executable(backgammon_search web/search_timing.cpp)
target_link_libraries(backgammon_search PRIVATE backgammon_game backgammon_host)
target_link_options(backgammon_search PRIVATE -Os -sENVIRONMENT=web -sMINIFY_HTML=0
  --pre-js ${BACKGAMMON_WEB}/search_timing.js)
set_target_properties(backgammon_search PROPERTIES
  OUTPUT_NAME search SUFFIX .html RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/timing
  LINK_DEPENDS ${BACKGAMMON_WEB}/search_timing.js RULE_LAUNCH_LINK "${BACKGAMMON_WEB_LINK}")
