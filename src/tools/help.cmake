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
# The pages are staged with the version filled in.
set(VORNEMO_HELP_STAGE ${CMAKE_BINARY_DIR}/help-src)
set(VORNEMO_HELP_STAGED)
foreach(page ${VORNEMO_HELP_SOURCES})
  get_filename_component(name ${page} NAME)
  configure_file(${page} ${VORNEMO_HELP_STAGE}/${name} @ONLY)
  list(APPEND VORNEMO_HELP_STAGED ${VORNEMO_HELP_STAGE}/${name})
endforeach()
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/Vornemo.qhc ${CMAKE_BINARY_DIR}/Vornemo.qch
  COMMAND ${QHELPGENERATOR} -s ${VORNEMO_HELP_STAGE}/vornemo.qhcp -o ${VORNEMO_HELP_STAGE}/Vornemo.qhc
  COMMAND ${CMAKE_COMMAND} -E copy ${VORNEMO_HELP_STAGE}/Vornemo.qhc ${VORNEMO_HELP_STAGE}/Vornemo.qch ${CMAKE_BINARY_DIR}
  DEPENDS ${VORNEMO_HELP_STAGED}
  COMMENT "Building the help collection Vornemo"
  VERBATIM)
add_custom_target(vornemo_help ALL DEPENDS ${CMAKE_BINARY_DIR}/Vornemo.qhc)
install(FILES ${CMAKE_BINARY_DIR}/Vornemo.qhc ${CMAKE_BINARY_DIR}/Vornemo.qch
  DESTINATION ${CMAKE_INSTALL_DATADIR}/vornemo)
