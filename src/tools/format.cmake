target_sources(vornemo_core PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/diskformat.h ${CMAKE_CURRENT_SOURCE_DIR}/diskformat.cpp)
target_sources(vornemo_gui PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/format.h ${CMAKE_CURRENT_SOURCE_DIR}/format.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/formatdialog.h ${CMAKE_CURRENT_SOURCE_DIR}/formatdialog.cpp
  ${VORNEMO_FORMS}/formatdialog.ui)
