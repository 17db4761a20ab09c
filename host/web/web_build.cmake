# The intro in a browser, built with emscripten (the `web` preset): the intro and its
# machine unchanged, the few host parts a page needs, and the page's own host
# (host/web/), into RETRACE_WEB_OUTPUT: index.html with the module's JavaScript and
# .wasm beside it, for any static file server, and retrace.html, the same page in one
# file. The image and the font come from the native build (target page_assets), since
# packing and reading them needs libraries the browser build does not have.
set(RETRACE_WEB_ASSETS "${PROJECT_SOURCE_DIR}/build/host/web/page_assets.cpp" CACHE FILEPATH
  "The native build's source of the page's assets (target page_assets)")
set(RETRACE_WEB_OUTPUT "${PROJECT_SOURCE_DIR}/build/web" CACHE PATH "Where the page is written")
if(NOT EXISTS ${RETRACE_WEB_ASSETS})
  message(FATAL_ERROR "${RETRACE_WEB_ASSETS} is missing: build the default preset first "
    "(./dev.sh web does both)")
endif()

set(CMAKE_POSITION_INDEPENDENT_CODE OFF)
add_compile_options(-Wall -Wextra -Wshadow -Werror)

# The trace's seconds are written by the JSON library, header only: its folder alone is
# put on the include path, not the rest of the system's headers.
find_path(RETRACE_NLOHMANN_JSON nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH
  REQUIRED)
set(json_include ${CMAKE_BINARY_DIR}/json-include)
file(MAKE_DIRECTORY ${json_include})
file(CREATE_LINK ${RETRACE_NLOHMANN_JSON}/nlohmann ${json_include}/nlohmann SYMBOLIC)

file(GLOB page_sources CONFIGURE_DEPENDS
  runner/*.cpp video/*.cpp keyboard/*.cpp console/*.cpp effects/*.cpp sound/*.cpp
  pc/*.cpp pc/vga/*.cpp host/web/*.cpp)
list(FILTER page_sources EXCLUDE REGEX "/host/web/page_assets_main\\.cpp$")
list(APPEND page_sources ${RETRACE_WEB_ASSETS}
  image/image_check.cpp image/cycle_table.cpp image/number_text.cpp
  host/screen_picture.cpp host/text_screen.cpp host/dac_colours.cpp host/scaling.cpp
  host/blank_grid.cpp host/pass_recorder.cpp host/changing_bytes_crc.cpp host/trace_lines.cpp
  host/refresh_pacer.cpp host/short_press_hold.cpp
  audio/module_driver.cpp audio/xm_module.cpp audio/xm_player.cpp
  tools/music/instruments.cpp tools/music/song.cpp tools/music/synth.cpp tools/music/xm_module.cpp)

set(page_exports _page_run _page_check_image _page_offers_sound _page_key _page_key_role _page_release_keys
  _page_host_key _page_set_monitor_hz _page_fit _page_frame _page_keys_valid _malloc _free)
list(JOIN page_exports "," page_exports)
add_executable(retrace_page ${page_sources})
target_include_directories(retrace_page PRIVATE ${PROJECT_SOURCE_DIR})
target_include_directories(retrace_page SYSTEM PRIVATE ${json_include})
target_link_options(retrace_page PRIVATE
  -sMODULARIZE=1 -sEXPORT_NAME=createRetrace -sENVIRONMENT=web
  -sASYNCIFY=1 -sASYNCIFY_STACK_SIZE=65536
  -sALLOW_MEMORY_GROWTH=1 -sFILESYSTEM=0
  -sEXPORTED_FUNCTIONS=${page_exports} -sEXPORTED_RUNTIME_METHODS=ccall,UTF8ToString)
set_target_properties(retrace_page PROPERTIES OUTPUT_NAME retrace SUFFIX .js
  RUNTIME_OUTPUT_DIRECTORY ${RETRACE_WEB_OUTPUT})

# The page's own files beside the module, and the whole page in one file.
set(page_files index.html page.js png_file.js page.css sound_worklet.js)
set(page_outputs)
foreach(file ${page_files})
  add_custom_command(OUTPUT ${RETRACE_WEB_OUTPUT}/${file}
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/host/web/page/${file}
      ${RETRACE_WEB_OUTPUT}/${file}
    DEPENDS ${PROJECT_SOURCE_DIR}/host/web/page/${file})
  list(APPEND page_outputs ${RETRACE_WEB_OUTPUT}/${file})
endforeach()
# The link preview and the icon, which the native build makes from the intro's picture.
get_filename_component(page_assets_dir ${RETRACE_WEB_ASSETS} DIRECTORY)
foreach(file preview.png icon.png)
  add_custom_command(OUTPUT ${RETRACE_WEB_OUTPUT}/${file}
    COMMAND ${CMAKE_COMMAND} -E copy ${page_assets_dir}/${file} ${RETRACE_WEB_OUTPUT}/${file}
    DEPENDS ${page_assets_dir}/${file})
  list(APPEND page_outputs ${RETRACE_WEB_OUTPUT}/${file})
endforeach()
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_custom_command(OUTPUT ${RETRACE_WEB_OUTPUT}/retrace.html
  COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/host/web/single_file.py ${RETRACE_WEB_OUTPUT}
  DEPENDS retrace_page ${page_outputs} ${PROJECT_SOURCE_DIR}/host/web/single_file.py
  COMMENT "Making the single-file page retrace.html")
add_custom_target(page ALL DEPENDS ${page_outputs} ${RETRACE_WEB_OUTPUT}/retrace.html)
