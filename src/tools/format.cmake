target_sources(vornemo_gui PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/formatcommands.cpp)
