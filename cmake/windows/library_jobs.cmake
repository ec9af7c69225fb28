# How the Windows build runs the makefiles of the libraries it makes from Debian's sources. They
# are steps of the build (ExternalProject), each one job of it: a make of their own, with as many
# jobs as the machine has cores unless told fewer.
cmake_host_system_information(RESULT quarvel_cores QUERY NUMBER_OF_LOGICAL_CORES)
set(QUARVEL_LIBRARY_JOBS ${quarvel_cores}
    CACHE STRING "Jobs of each make that builds a library from Debian's source (Windows build)")
find_program(QUARVEL_HOST_MAKE make REQUIRED)
# Not the build's own jobserver: its jobs are told, and its flags are for its own makefiles.
set(QUARVEL_LIBRARY_MAKE ${CMAKE_COMMAND} -E env --unset=MAKEFLAGS --unset=MFLAGS --unset=MAKELEVEL
    ${QUARVEL_HOST_MAKE} -j${QUARVEL_LIBRARY_JOBS})
# OpenSSL's compiler behind the build's own launcher (ccache), when it has one: its makefiles take
# a compiler command of two words as it is. PostgreSQL's configure does not: through ccache its
# checks misjudged this cross compiler ("C preprocessor ... fails sanity check").
if(CMAKE_C_COMPILER_LAUNCHER)
  list(JOIN CMAKE_C_COMPILER_LAUNCHER " " quarvel_launcher)
  set(QUARVEL_LIBRARY_CC "${quarvel_launcher} ${CMAKE_C_COMPILER}")
else()
  set(QUARVEL_LIBRARY_CC ${CMAKE_C_COMPILER})
endif()
