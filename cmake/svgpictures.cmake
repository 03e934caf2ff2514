# Pictures drawn once as SVG and rendered to PNG at build time, at each size
# they are shown at, so that they are sharp at every size and scale.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)

# vornemo_render_svg(<var> <svg> <png> SIZES <size>...)
# Renders <svg> into one square PNG per size, again whenever the drawing
# changes. <png> is the path of each, with "<size>" standing for its size in
# pixels; <var> gets the paths. A target of the same folder that lists them
# (a resource, a custom target) makes them.
function(vornemo_render_svg var svg png)
  cmake_parse_arguments(PARSE_ARGV 3 arg "" "" SIZES)
  if(NOT arg_SIZES)
    message(FATAL_ERROR "vornemo_render_svg: no SIZES for ${svg}")
  endif()
  set(rendered)
  foreach(size ${arg_SIZES})
    string(REPLACE "<size>" ${size} out ${png})
    get_filename_component(dir ${out} DIRECTORY)
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${out} ${svg}
      DEPENDS ${svg}
      VERBATIM)
    list(APPEND rendered ${out})
  endforeach()
  set(${var} ${rendered} PARENT_SCOPE)
endfunction()
