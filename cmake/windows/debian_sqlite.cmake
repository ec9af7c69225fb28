# SQLite for the Windows build, made from Debian's own source package (tools/debian-source),
# with Debian's patches: the amalgamation is made by SQLite's own makefile with the host's
# compiler and tclsh, then compiled by the cross compiler as a static library. It provides
# SQLite::SQLite3, the target the Linux build takes from find_package(SQLite3).
set(QUARVEL_DEBIAN_SOURCES ${CMAKE_BINARY_DIR}/debian-sources
    CACHE PATH "Where the Windows build unpacks Debian's source packages of its libraries")

execute_process(COMMAND ${CMAKE_SOURCE_DIR}/tools/debian-source sqlite3 ${QUARVEL_DEBIAN_SOURCES}
                RESULT_VARIABLE fetched)
if(NOT fetched EQUAL 0)
  message(FATAL_ERROR "Debian's source of sqlite3 could not be had (tools/debian-source)")
endif()
set(sqlite_source ${QUARVEL_DEBIAN_SOURCES}/sqlite3)
set(sqlite_amalgamation ${CMAKE_BINARY_DIR}/sqlite-amalgamation)
file(MAKE_DIRECTORY ${sqlite_amalgamation})
find_program(QUARVEL_HOST_MAKE make REQUIRED)
find_program(QUARVEL_HOST_TCLSH tclsh REQUIRED)

add_custom_command(
  OUTPUT ${sqlite_amalgamation}/sqlite3.c ${sqlite_amalgamation}/sqlite3.h
  # The host's own compiler for SQLite's generators (lemon and the rest); the log shown on failure.
  COMMAND sh -c "\"$0\" -s -f \"$1/Makefile.linux-gcc\" TOP=\"$1\" BCC=cc sqlite3.c >make.log 2>&1 || { cat make.log; exit 1; }"
          ${QUARVEL_HOST_MAKE} ${sqlite_source}
  WORKING_DIRECTORY ${sqlite_amalgamation}
  COMMENT "Making SQLite's amalgamation from Debian's source"
  VERBATIM)

enable_language(C)
add_library(sqlite3 STATIC ${sqlite_amalgamation}/sqlite3.c)
target_include_directories(sqlite3 SYSTEM PUBLIC ${sqlite_amalgamation})
# As the program uses it: several threads, no extensions loaded from files, no double-quoted
# strings taken for names.
target_compile_definitions(sqlite3 PRIVATE SQLITE_THREADSAFE=1 SQLITE_OMIT_LOAD_EXTENSION=1
                                           SQLITE_DQS=0)
target_compile_options(sqlite3 PRIVATE -w)
add_library(SQLite::SQLite3 ALIAS sqlite3)

# Its licence beside the program (SQLite is in the public domain; Debian's copyright file says so).
file(MAKE_DIRECTORY ${QUARVEL_PROGRAM_DIR}/licences)
file(COPY_FILE ${sqlite_source}/debian/copyright ${QUARVEL_PROGRAM_DIR}/licences/sqlite3.txt)
install(FILES ${sqlite_source}/debian/copyright DESTINATION licences RENAME sqlite3.txt
        COMPONENT program)
