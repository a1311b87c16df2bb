# cmake -DSOURCE=... -DTREE=... -DGENERATOR=... [-DTARGET=...] -DOPTIONS=a|b -P build_tree.cmake:
# builds the tree TREE of SOURCE, configuring it first with OPTIONS when it has no cache yet (a
# fresh tree, or one removed since); a configured tree configures itself again when a
# CMakeLists.txt changed.
string(REPLACE "|" ";" OPTIONS "${OPTIONS}")
if(NOT EXISTS ${TREE}/CMakeCache.txt)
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
