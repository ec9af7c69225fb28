# Compiles a one-line file against a library's include folders twice: a header of its own room
# must compile, and a header of a room above it must not be found.
string(REPLACE "|" ";" folders "${FOLDERS}")
set(flags -std=c++20 -fsyntax-only)
foreach(folder IN LISTS folders)
  list(APPEND flags -I${folder})
endforeach()

function(probe header out_result out_errors)
  file(WRITE ${WORK}/probe.cpp "#include \"${header}\"\n")
  execute_process(COMMAND ${COMPILER} ${flags} ${WORK}/probe.cpp RESULT_VARIABLE result
                  ERROR_VARIABLE errors)
  set(${out_result} ${result} PARENT_SCOPE)
  set(${out_errors} "${errors}" PARENT_SCOPE)
endfunction()

# Without this one, the other could fail for any reason at all.
probe(store/history_journal.h result errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "The store's own header does not compile with its folders:\n${errors}")
endif()

probe(hall/hall_sender.h result errors)
if(result EQUAL 0)
  message(FATAL_ERROR "The store's folders reach the hall: an arrow could point up unseen")
endif()
if(NOT errors MATCHES "hall/hall_sender.h: No such file")
  message(FATAL_ERROR "The hall's header failed for another reason than not being found:\n${errors}")
endif()
