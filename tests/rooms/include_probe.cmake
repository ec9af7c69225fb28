# Compiles a one-line file against a library's include folders twice: a header of its own room
# (OWN) must compile, and a header of a room above it (ABOVE) must not be found.
if(NOT OWN)
  set(OWN store/history_journal.h)
endif()
if(NOT ABOVE)
  set(ABOVE hall/hall_sender.h)
endif()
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
probe(${OWN} result errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${OWN} does not compile with its own room's folders:\n${errors}")
endif()

probe(${ABOVE} result errors)
if(result EQUAL 0)
  message(FATAL_ERROR "${OWN}'s folders reach ${ABOVE}: an arrow could point up unseen")
endif()
if(NOT errors MATCHES "${ABOVE}: No such file")
  message(FATAL_ERROR "${ABOVE} failed for another reason than not being found:\n${errors}")
endif()
