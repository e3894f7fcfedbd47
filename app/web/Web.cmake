# The game as a browser page: build-web/truckload.html with its .js, .wasm and .data
# (the content and the fonts). Configured by scripts/web.sh with emcmake, against the
# libraries it built from Debian's sources into its cache.
find_package(SDL2 REQUIRED)
find_package(SDL2_ttf REQUIRED)
find_package(SDL2_mixer REQUIRED)

# The window's front end, less what only the desktop's command line reaches (the PNG
# screenshot and its command, which need SDL2_image).
truckload_sources(APP_SRC app/sdl)
list(FILTER APP_SRC EXCLUDE REGEX ".*/app/sdl/(Screenshot|FrontEnd)\\.cpp$")
add_library(tl_app STATIC ${APP_SRC})
target_link_libraries(tl_app PUBLIC tl_driver SDL2::SDL2 SDL2_ttf::SDL2_ttf-static SDL2_mixer::SDL2_mixer-static)
target_compile_definitions(tl_app PUBLIC TRUCKLOAD_HAS_SDL=1)

set(TRUCKLOAD_WEB_FONTS "/usr/share/fonts/truetype/dejavu" CACHE PATH "Folder holding DejaVuSans.ttf and DejaVuSans-Bold.ttf")
set(web_dir ${CMAKE_CURRENT_SOURCE_DIR}/app/web)
add_executable(truckload ${web_dir}/WebMain.cpp ${web_dir}/SyncedPrefStore.cpp)
target_link_libraries(truckload PRIVATE tl_app)
set_target_properties(truckload PROPERTIES SUFFIX ".html")
# The page is the game's; the content and fonts are packed into truckload.data and
# appear at /content and /fonts in the page's file system.
target_link_options(truckload PRIVATE
  "SHELL:--shell-file ${web_dir}/shell.html"
  "SHELL:--pre-js ${web_dir}/pre.js"
  "SHELL:--preload-file ${CMAKE_CURRENT_SOURCE_DIR}/content@/content"
  "SHELL:--preload-file ${TRUCKLOAD_WEB_FONTS}/DejaVuSans.ttf@/fonts/DejaVuSans.ttf"
  "SHELL:--preload-file ${TRUCKLOAD_WEB_FONTS}/DejaVuSans-Bold.ttf@/fonts/DejaVuSans-Bold.ttf"
  -lidbfs.js
  -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=33554432
  -sDISABLE_EXCEPTION_CATCHING=0
  -sMINIFY_HTML=0
  -sENVIRONMENT=web
  "SHELL:-sEXPORTED_FUNCTIONS=_main,_truckload_state,_truckload_storage_failed"
  "SHELL:-sEXPORTED_RUNTIME_METHODS=ccall,cwrap,UTF8ToString"
  # SDL's audio for the page calls these from its own script.
  "SHELL:-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${web_dir}/library-functions.json"
)
set_property(TARGET truckload APPEND PROPERTY LINK_DEPENDS ${web_dir}/shell.html ${web_dir}/pre.js)
