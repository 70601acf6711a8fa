# The program icon is drawn once, as SVG; its PNGs are rendered from that drawing at build
# time, so they cannot drift from it. zv_render_icon(SIZE PNG) adds the rule for one.
find_program(ZV_RSVG_CONVERT rsvg-convert REQUIRED)
set(ZV_ICON_SVG ${CMAKE_CURRENT_LIST_DIR}/zi-virizadered.svg)

function(zv_render_icon size png)
  get_filename_component(dir ${png} DIRECTORY)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${ZV_RSVG_CONVERT} --width=${size} --height=${size} --output=${png} ${ZV_ICON_SVG}
    DEPENDS ${ZV_ICON_SVG}
    COMMENT "Rendering the ${size} px program icon"
    VERBATIM)
endfunction()
