target_sources(vornemo_core PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/helpviewer.h ${CMAKE_CURRENT_SOURCE_DIR}/helpviewer.cpp)
target_sources(vornemo_gui PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/decorations.h ${CMAKE_CURRENT_SOURCE_DIR}/decorations.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/about.h ${CMAKE_CURRENT_SOURCE_DIR}/about.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/zusatz.h ${CMAKE_CURRENT_SOURCE_DIR}/zusatz.cpp
  ${VORNEMO_FORMS}/about.ui ${VORNEMO_FORMS}/zusatz.ui
  ${CMAKE_CURRENT_SOURCE_DIR}/images/about.qrc)
file(GLOB about_pictures CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/images/*.xpm)
vornemo_add_pictures_2x(vornemo_gui about_2x /about ${about_pictures})

# The manual: help pages compiled into the collection "Vornemo" beside the
# program, and installed to the data folder where the program also looks.
include(GNUInstallDirs)
target_compile_definitions(vornemo_core PRIVATE
  VORNEMO_DATADIR="${CMAKE_INSTALL_FULL_DATADIR}/vornemo")
find_program(QHELPGENERATOR NAMES qhelpgenerator
  HINTS ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_LIBEXECS} /usr/lib/qt6/libexec ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}
  REQUIRED)
set(VORNEMO_HELP_DIR ${CMAKE_SOURCE_DIR}/help)
file(GLOB VORNEMO_HELP_SOURCES CONFIGURE_DEPENDS ${VORNEMO_HELP_DIR}/*)
# The pages are staged with the version filled in, twice: as they are for a light desktop, and
# with style-dark.css as their style.css for a dark one. The help viewer picks the collection
# that matches the desktop when it starts Assistant, whose page view keeps its own colours.
set(VORNEMO_HELP_OUTPUTS)
foreach(variant light dark)
  if(variant STREQUAL "light")
    set(collection Vornemo)
  else()
    set(collection Vornemo-dark)
  endif()
  set(stage ${CMAKE_BINARY_DIR}/help-src-${variant})
  # The collection registers its own pages by this name.
  set(VORNEMO_HELP_DOCS ${collection}.qch)
  set(staged)
  foreach(page ${VORNEMO_HELP_SOURCES})
    get_filename_component(name ${page} NAME)
    if(name STREQUAL "style.css" AND variant STREQUAL "dark")
      continue()
    elseif(name STREQUAL "style-dark.css")
      if(variant STREQUAL "light")
        continue()
      endif()
      set(name style.css)
    endif()
    configure_file(${page} ${stage}/${name} @ONLY)
    list(APPEND staged ${stage}/${name})
  endforeach()
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/${collection}.qhc ${CMAKE_BINARY_DIR}/${collection}.qch
    COMMAND ${QHELPGENERATOR} -s ${stage}/vornemo.qhcp -o ${stage}/${collection}.qhc
    COMMAND ${CMAKE_COMMAND} -E copy ${stage}/${collection}.qhc ${stage}/${collection}.qch
      ${CMAKE_BINARY_DIR}
    DEPENDS ${staged}
    COMMENT "Building the help collection ${collection}"
    VERBATIM)
  list(APPEND VORNEMO_HELP_OUTPUTS ${CMAKE_BINARY_DIR}/${collection}.qhc
       ${CMAKE_BINARY_DIR}/${collection}.qch)
endforeach()
add_custom_target(vornemo_help ALL DEPENDS ${VORNEMO_HELP_OUTPUTS})
install(FILES ${VORNEMO_HELP_OUTPUTS} DESTINATION ${CMAKE_INSTALL_DATADIR}/vornemo)
