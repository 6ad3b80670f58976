# Measures the textures both image libraries make of every embedded picture,
# with the demo's flags (DXT1 where the driver offers it) and without the
# compression (what a driver without S3TC gets), and fails unless the tables
# agree and the texels are close (see texture_table.cpp). The tables stay in
# WORK for review.
file(MAKE_DIRECTORY ${WORK})
foreach(flags 50 18)
  foreach(library SOIL STB)
    string(TOLOWER ${library} name)
    execute_process(COMMAND ${${library}} measure ${WORK}/${name}-${flags}.tsv ${WORK}/${name}-${flags}.levels ${flags}
                    RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "measuring the ${name} textures with flags ${flags} failed (${result})")
    endif()
  endforeach()
  execute_process(COMMAND ${STB} compare ${WORK}/soil-${flags}.tsv ${WORK}/soil-${flags}.levels
                          ${WORK}/stb-${flags}.tsv ${WORK}/stb-${flags}.levels RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the stb textures differ from SOIL's with flags ${flags}")
  endif()
endforeach()
