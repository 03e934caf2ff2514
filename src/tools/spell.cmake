find_package(PkgConfig REQUIRED)
pkg_check_modules(ENCHANT REQUIRED IMPORTED_TARGET GLOBAL enchant-2)
target_sources(vornemo_core PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/spellengine.h ${CMAKE_CURRENT_SOURCE_DIR}/spellengine.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/spellcheck.h ${CMAKE_CURRENT_SOURCE_DIR}/spellcheck.cpp)
target_link_libraries(vornemo_core PRIVATE PkgConfig::ENCHANT)
target_sources(vornemo_gui PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/spellchecker.h ${CMAKE_CURRENT_SOURCE_DIR}/spellchecker.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/spelldialog.h ${CMAKE_CURRENT_SOURCE_DIR}/spelldialog.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/spelllanguagecombobox.h ${CMAKE_CURRENT_SOURCE_DIR}/spelllanguagecombobox.cpp
  ${VORNEMO_FORMS}/spelldialog.ui)
# The dictionary box's engine pictures: one drawing of a small book, its
# cover coloured and lettered for each engine (edge and spine are the cover
# 1.4 and 1.6 times darker), rendered at build time at 16 pixels and at 32 as
# "@2x", which QIcon takes by itself at scale 2. "other" stands for engines
# without a picture of their own.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
set(engine_pictures)
foreach(engine
    "hunspell|H|2e7d32|215924|1d4e1f" "nuspell|N|1565c0|0f4889|0d3f78" "aspell|A|6a1b9a|4c136e|421160"
    "hspell|H|c62828|8d1d1d|7c1919" "voikko|V|606060|454545|3c3c3c" "other|?|606060|454545|3c3c3c")
  string(REPLACE "|" ";" fields "${engine}")
  list(GET fields 0 name)
  list(GET fields 1 LETTER)
  list(GET fields 2 COVER)
  list(GET fields 3 EDGE)
  list(GET fields 4 SPINE)
  set(svg ${CMAKE_CURRENT_BINARY_DIR}/engine_pictures/engine-${name}.svg)
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/images/dictionary.svg.in ${svg} @ONLY)
  foreach(scale 1 2)
    math(EXPR size "16 * ${scale}")
    if(scale EQUAL 1)
      set(png ${CMAKE_CURRENT_BINARY_DIR}/engine_pictures/engine-${name}.png)
    else()
      set(png ${CMAKE_CURRENT_BINARY_DIR}/engine_pictures/engine-${name}@${scale}x.png)
    endif()
    add_custom_command(OUTPUT ${png}
      COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${svg}
      DEPENDS ${svg}
      VERBATIM)
    list(APPEND engine_pictures ${png})
  endforeach()
endforeach()
qt_add_resources(vornemo_gui engine_pictures PREFIX /spell
  BASE ${CMAKE_CURRENT_BINARY_DIR}/engine_pictures FILES ${engine_pictures})
