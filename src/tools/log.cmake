target_sources(vornemo_core PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/logfile.h ${CMAKE_CURRENT_SOURCE_DIR}/logfile.cpp)
