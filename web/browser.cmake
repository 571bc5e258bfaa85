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

# The page's head: the served page can be installed and plays offline once opened (its
# manifest, icons and service worker beside it); the one-file page needs none of them.
set(BACKGAMMON_PAGE_HEAD [=[<link rel="manifest" href="manifest.webmanifest">
<link rel="icon" href="backgammon-32.png">
<link rel="apple-touch-icon" href="backgammon-180.png">
<script>
  if ('serviceWorker' in navigator)
    addEventListener('load', function () {
      navigator.serviceWorker.register('service_worker.js').catch(function () { });
    });
</script>]=])
configure_file(${BACKGAMMON_WEB}/shell.html ${CMAKE_BINARY_DIR}/shell/served.html @ONLY)
set(BACKGAMMON_PAGE_HEAD [=[<link rel="icon" href="data:,">]=])
configure_file(${BACKGAMMON_WEB}/shell.html ${CMAKE_BINARY_DIR}/shell/offline.html @ONLY)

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
  -sEXPORTED_FUNCTIONS=[_main,_bg_key,_bg_tap,_malloc] -sEXPORTED_RUNTIME_METHODS=[callMain]
  --js-library ${BACKGAMMON_WEB}/browser_library.js
  # Twice the same option: as one word each, or CMake keeps only the first.
  "SHELL:--pre-js ${BACKGAMMON_WEB}/page.js" "SHELL:--pre-js ${BACKGAMMON_WEB}/input.js")
set(BACKGAMMON_PAGE_DEPENDS
  ${BACKGAMMON_WEB}/browser_library.js ${BACKGAMMON_WEB}/page.js ${BACKGAMMON_WEB}/input.js
  ${BACKGAMMON_WEB}/asyncify_remove.txt)

# The page with its script and WebAssembly beside it.
add_executable(backgammon_page $<TARGET_OBJECTS:backgammon_browser_program>)
target_link_libraries(backgammon_page PRIVATE backgammon_browser)
target_link_options(backgammon_page PRIVATE ${BACKGAMMON_PAGE_LINK}
  --shell-file ${CMAKE_BINARY_DIR}/shell/served.html)
set_target_properties(backgammon_page PROPERTIES
  OUTPUT_NAME index SUFFIX .html RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/page
  LINK_DEPENDS "${BACKGAMMON_PAGE_DEPENDS};${CMAKE_BINARY_DIR}/shell/served.html"
  RULE_LAUNCH_LINK "${BACKGAMMON_WEB_LINK}")

# What makes the served page an app: its manifest, its service worker, and icons that
# draw-icons (run under node) draws from the board.
add_executable(backgammon_draw_icons tools/draw_icons.cpp web/png_node.cpp)
target_link_libraries(backgammon_draw_icons PRIVATE backgammon_game backgammon_host)
target_link_options(backgammon_draw_icons PRIVATE -O2 -sENVIRONMENT=node -sNODERAWFS=1
  -sWASM_ASYNC_COMPILATION=0 -sEXIT_RUNTIME=1)
set_target_properties(backgammon_draw_icons PROPERTIES OUTPUT_NAME draw-icons SUFFIX .js
  RULE_LAUNCH_LINK "${BACKGAMMON_WEB_LINK}")
set(BACKGAMMON_PAGE_ICON_SIZES 32 180 192 512)
set(BACKGAMMON_PAGE_APP)
foreach(size ${BACKGAMMON_PAGE_ICON_SIZES})
  list(APPEND BACKGAMMON_PAGE_APP ${CMAKE_BINARY_DIR}/page/backgammon-${size}.png)
endforeach()
find_program(BACKGAMMON_NODE NAMES node nodejs REQUIRED)
add_custom_command(OUTPUT ${BACKGAMMON_PAGE_APP}
  COMMAND ${BACKGAMMON_NODE} $<TARGET_FILE:backgammon_draw_icons> ${CMAKE_BINARY_DIR}/page
          ${BACKGAMMON_PAGE_ICON_SIZES}
  # Files made under node come out with no permissions at all.
  COMMAND chmod 644 ${BACKGAMMON_PAGE_APP}
  DEPENDS backgammon_draw_icons VERBATIM)
foreach(file manifest.webmanifest service_worker.js)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/page/${file}
    COMMAND ${CMAKE_COMMAND} -E copy ${BACKGAMMON_WEB}/${file} ${CMAKE_BINARY_DIR}/page/${file}
    DEPENDS ${BACKGAMMON_WEB}/${file} VERBATIM)
  list(APPEND BACKGAMMON_PAGE_APP ${CMAKE_BINARY_DIR}/page/${file})
endforeach()
add_custom_target(backgammon_page_app ALL DEPENDS ${BACKGAMMON_PAGE_APP})

# The same page as one file that plays offline, opened straight from the disk.
add_executable(backgammon_offline $<TARGET_OBJECTS:backgammon_browser_program>)
target_link_libraries(backgammon_offline PRIVATE backgammon_browser)
target_link_options(backgammon_offline PRIVATE ${BACKGAMMON_PAGE_LINK} -sSINGLE_FILE=1
  --shell-file ${CMAKE_BINARY_DIR}/shell/offline.html)
set_target_properties(backgammon_offline PROPERTIES
  OUTPUT_NAME backgammon SUFFIX .html
  LINK_DEPENDS "${BACKGAMMON_PAGE_DEPENDS};${CMAKE_BINARY_DIR}/shell/offline.html"
  RULE_LAUNCH_LINK "${BACKGAMMON_WEB_LINK}")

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
