# SPDX-License-Identifier: GPL-2.0-or-later
# The CRT look's shaders, named once for all that use them: the window carries them in the
# program (embed_look_shaders), the page puts them into its index.html (src/host/web/page.cmake,
# which includes this file as a script).
set(look_shader_folder ${CMAKE_CURRENT_LIST_DIR}/shaders)
set(look_shaders picture.vert glow.frag lines.frag crt.frag)
list(TRANSFORM look_shaders PREPEND ${look_shader_folder}/ OUTPUT_VARIABLE look_shader_files)

# embed_look_shaders(TARGET FOLDER): each shader's text as an array look_<name>_<kind> in the
# header look_<name>_<kind>.h in FOLDER, built with TARGET.
function(embed_look_shaders target folder)
  foreach(shader IN LISTS look_shaders)
    string(REPLACE "." "_" name "look_${shader}")
    set(header ${folder}/${name}.h)
    add_custom_command(OUTPUT ${header}
      COMMAND ${CMAKE_COMMAND} -DINPUT=${look_shader_folder}/${shader} -DOUTPUT=${header}
              -DNAME=${name} -P ${PROJECT_SOURCE_DIR}/cmake/embed_file.cmake
      DEPENDS ${look_shader_folder}/${shader} ${PROJECT_SOURCE_DIR}/cmake/embed_file.cmake
      COMMENT "Embedding the look's shader ${shader}")
    target_sources(${target} PRIVATE ${header})
  endforeach()
endfunction()
