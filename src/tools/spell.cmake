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
  ${CMAKE_SOURCE_DIR}/src/forms/spelldialog.ui
  ${CMAKE_CURRENT_SOURCE_DIR}/spellcommands.cpp)
