# Pictures for screens of twice the density: each small XPM is doubled at
# build time by xpm2x.py and compiled in beside the original as
# "<name>@2x.xpm", where QIcon finds it by itself and uses it at scale 2.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

function(vornemo_add_pictures_2x target resource prefix)
  set(doubled)
  foreach(xpm ${ARGN})
    get_filename_component(name ${xpm} NAME_WE)
    set(out ${CMAKE_CURRENT_BINARY_DIR}/${resource}/${name}@2x.xpm)
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/${resource}
      COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/cmake/xpm2x.py ${xpm} ${out}
      DEPENDS ${xpm} ${CMAKE_SOURCE_DIR}/cmake/xpm2x.py
      VERBATIM)
    list(APPEND doubled ${out})
  endforeach()
  qt_add_resources(${target} ${resource} PREFIX ${prefix}
    BASE ${CMAKE_CURRENT_BINARY_DIR}/${resource} FILES ${doubled})
endfunction()
