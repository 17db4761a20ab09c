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
list(FILTER page_sources EXCLUDE REGEX "/host/web/(page_assets|editor|record|page)_main\\.cpp$")
list(APPEND page_sources ${RETRACE_WEB_ASSETS}
  image/image_check.cpp image/cycle_table.cpp image/number_text.cpp
  host/display/screen_picture.cpp host/display/text_screen.cpp host/display/dac_colours.cpp
  host/display/scaling.cpp host/display/blank_grid.cpp host/display/refresh_pacer.cpp
  host/display/run_pace.cpp host/trace/pass_recorder.cpp host/trace/changing_bytes_crc.cpp
  host/trace/crc32_shift.cpp host/trace/trace_lines.cpp host/trace/moment_text.cpp
  host/run/short_press_hold.cpp host/run/key_table.cpp host/run/refusal.cpp
  audio/module_driver.cpp audio/xm_module.cpp audio/xm_player.cpp
  music/instruments.cpp music/song.cpp music/synth.cpp music/xm_module.cpp)

set(page_exports _page_run _page_check_image _page_offers_sound _page_key _page_key_role _page_release_keys
  _page_host_key _page_set_monitor_hz _page_fit _page_frame _page_keys_valid _page_stored_image _page_crc32 _malloc
  _free)
list(JOIN page_exports "," page_exports)
# The player's module, and the video's (host/web/record_main), which plays a run again as
# fast as it goes, fetched at the first video; both compile the same sources once.
add_library(retrace_page_run OBJECT ${page_sources})
target_include_directories(retrace_page_run PRIVATE ${PROJECT_SOURCE_DIR})
target_include_directories(retrace_page_run SYSTEM PRIVATE ${json_include})
function(page_module target main output export exports)
  add_executable(${target} ${main} $<TARGET_OBJECTS:retrace_page_run>)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_options(${target} PRIVATE
    -sMODULARIZE=1 -sEXPORT_NAME=${export} -sENVIRONMENT=web
    -sASYNCIFY=1 -sASYNCIFY_STACK_SIZE=65536
    -sALLOW_MEMORY_GROWTH=1 -sFILESYSTEM=0
    -sEXPORTED_FUNCTIONS=${exports} -sEXPORTED_RUNTIME_METHODS=ccall,UTF8ToString)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${output} SUFFIX .js
    RUNTIME_OUTPUT_DIRECTORY ${RETRACE_WEB_OUTPUT})
endfunction()
page_module(retrace_page host/web/page_main.cpp retrace createRetrace ${page_exports})
page_module(retrace_recorder host/web/record_main.cpp retrace_record createRetraceRecorder
  _record_run,_malloc,_free)

# The editor's module, fetched when the editor is first opened: the image tool's readers
# and writers of the text assets, with exceptions, which they throw.
set(editor_charset ${CMAKE_BINARY_DIR}/editor_charset.cpp)
file(READ ${PROJECT_SOURCE_DIR}/data/font-charset.txt charset_hex HEX)
string(REGEX REPLACE "(..)" "0x\\1," charset_bytes "${charset_hex}")
file(CONFIGURE OUTPUT ${editor_charset} CONTENT
  "namespace retrace::host::web { extern const unsigned char kStoredCharset[] = {${charset_bytes} 0}; }\n")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/font-charset.txt)
add_executable(retrace_editor host/web/editor_main.cpp ${editor_charset}
  image/asset_pack.cpp image/asset_writers.cpp image/intro_config.cpp image/scroll_text_asset.cpp
  image/exit_screen_asset.cpp image/sound_menu_asset.cpp image/utf8_text.cpp image/cycle_table.cpp
  image/number_text.cpp image/image_check.cpp image/image_fields.cpp image/input_file.cpp
  image/showcase.cpp image/picture_asset.cpp image/font_asset.cpp image/indexed_png_header.cpp
  charset/cp437.cpp)
target_include_directories(retrace_editor PRIVATE ${PROJECT_SOURCE_DIR})
target_include_directories(retrace_editor SYSTEM PRIVATE ${json_include})
target_compile_options(retrace_editor PRIVATE -fexceptions)
set(editor_exports _editor_open _editor_texts _editor_picture _editor_png_header _editor_take_png
  _editor_build _editor_image
  _editor_message _editor_showcase _editor_crc32 _malloc _free)
list(JOIN editor_exports "," editor_exports)
target_link_options(retrace_editor PRIVATE -fexceptions
  -sMODULARIZE=1 -sEXPORT_NAME=createRetraceEditor -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1 -sFILESYSTEM=0
  -sEXPORTED_FUNCTIONS=${editor_exports} -sEXPORTED_RUNTIME_METHODS=UTF8ToString)
set_target_properties(retrace_editor PROPERTIES OUTPUT_NAME retrace_editor SUFFIX .js
  RUNTIME_OUTPUT_DIRECTORY ${RETRACE_WEB_OUTPUT})

# The page's own files beside the module, and the whole page in one file.
set(page_files index.html page.js png_file.js png_reader.js page.css sound_worklet.js editor.js zip_file.js
  video.js webm_file.js)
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
# The DOS program, which the editor's download carries the edited image in, where the
# native build made one (it needs nasm and g++-multilib).
get_filename_component(native_build ${page_assets_dir}/../.. ABSOLUTE)
if(EXISTS ${native_build}/dos/RETRACE.EXE)
  add_custom_command(OUTPUT ${RETRACE_WEB_OUTPUT}/RETRACE.EXE
    COMMAND ${CMAKE_COMMAND} -E copy ${native_build}/dos/RETRACE.EXE ${RETRACE_WEB_OUTPUT}/RETRACE.EXE
    DEPENDS ${native_build}/dos/RETRACE.EXE)
  list(APPEND page_outputs ${RETRACE_WEB_OUTPUT}/RETRACE.EXE)
endif()
add_custom_target(page ALL DEPENDS ${page_outputs} ${RETRACE_WEB_OUTPUT}/retrace.html retrace_editor
  retrace_recorder)
