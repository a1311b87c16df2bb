# cmake -DSOURCE=... -DTREE=... -DGENERATOR=... [-DTARGET=...] -DOPTIONS=a|b -P build_tree.cmake:
# builds the tree TREE of SOURCE, configuring it first with OPTIONS when it has no cache yet (a
# fresh tree, one removed since, or one whose first configuring failed); a configured tree
# configures itself again when a CMakeLists.txt changed.
string(REPLACE "|" ";" OPTIONS "${OPTIONS}")
# The generator's own file is written last, so its absence means configuring never finished.
if(NOT EXISTS ${TREE}/build.ninja AND NOT EXISTS ${TREE}/Makefile)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${TREE} -G ${GENERATOR} ${OPTIONS}
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "configuring ${TREE} failed")
  endif()
endif()
if(TARGET)
  set(target_option --target ${TARGET})
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${TREE} ${target_option} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "building ${TREE} failed")
endif()
