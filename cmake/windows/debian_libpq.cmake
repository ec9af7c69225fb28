# libpq for the Windows build, made from Debian's own postgresql-15 source package
# (tools/debian-source), with Debian's patches: PostgreSQL's own configure for mingw-w64, then
# its client library alone, one libpq.dll with OpenSSL (debian_openssl.cmake) inside it, so
# that it imports system DLLs only. It is made once per build folder, as a step of the build
# beside the program's own compiling, and lands in the program folder, where the hall opens it
# (hall/libpq.cpp). It provides PostgreSQL::libpq_headers (the hall takes the header only) and
# QUARVEL_LIBPQ_DLL.
include(ExternalProject)
include(${CMAKE_CURRENT_LIST_DIR}/library_jobs.cmake)

execute_process(COMMAND ${CMAKE_SOURCE_DIR}/tools/debian-source postgresql-15
                        ${QUARVEL_DEBIAN_SOURCES}
                RESULT_VARIABLE fetched)
if(NOT fetched EQUAL 0)
  message(FATAL_ERROR "Debian's source of postgresql-15 could not be had (tools/debian-source)")
endif()
set(postgresql_source ${QUARVEL_DEBIAN_SOURCES}/postgresql-15)
set(libpq_build ${CMAKE_BINARY_DIR}/libpq)
set(QUARVEL_LIBPQ_DLL ${QUARVEL_PROGRAM_DIR}/libpq.dll)
set(step ${CMAKE_CURRENT_LIST_DIR}/timed_step.sh)

# The client needs neither a line editor nor ICU, zlib, Kerberos or LDAP; OpenSSL's static
# libraries want Windows' crypto and socket libraries after them.
ExternalProject_Add(libpq_from_debian
  SOURCE_DIR ${postgresql_source}
  BINARY_DIR ${libpq_build}
  DOWNLOAD_COMMAND ""
  DEPENDS openssl_from_debian
  CONFIGURE_COMMAND
    ${step} "PostgreSQL's configure" ${libpq_build}/configure.log
    ${CMAKE_COMMAND} -E env "CC=${CMAKE_C_COMPILER}" CXX=${CMAKE_CXX_COMPILER} AR=${CMAKE_AR}
                            RANLIB=${CMAKE_RANLIB} WINDRES=${CMAKE_RC_COMPILER}
                            CPPFLAGS=-I${QUARVEL_OPENSSL_PREFIX}/include
                            LDFLAGS=-L${QUARVEL_OPENSSL_PREFIX}/lib
                            "LIBS=-lcrypt32 -lws2_32 -luser32 -ladvapi32"
    ${postgresql_source}/configure --host=x86_64-w64-mingw32 --with-ssl=openssl
      --without-readline --without-icu --without-zlib --without-gssapi --without-ldap
      --disable-nls
  BUILD_COMMAND
    ${step} "libpq made from Debian's source" ${libpq_build}/build.log
    ${QUARVEL_LIBRARY_MAKE} -C src/interfaces/libpq
  # Its three headers in a folder of their own: PostgreSQL's include folder holds many more,
  # with names ("common/", "port.h") that are not the program's to see.
  INSTALL_COMMAND
    ${CMAKE_COMMAND} -E copy ${libpq_build}/src/interfaces/libpq/libpq.dll ${QUARVEL_LIBPQ_DLL}
    COMMAND ${CMAKE_COMMAND} -E copy ${postgresql_source}/src/interfaces/libpq/libpq-fe.h
            ${postgresql_source}/src/include/postgres_ext.h
            ${libpq_build}/src/include/pg_config_ext.h ${libpq_build}/headers
  BUILD_BYPRODUCTS ${QUARVEL_LIBPQ_DLL})

file(MAKE_DIRECTORY ${libpq_build}/headers)
add_library(libpq_headers INTERFACE)
target_include_directories(libpq_headers SYSTEM INTERFACE ${libpq_build}/headers)
add_dependencies(libpq_headers libpq_from_debian)
add_library(PostgreSQL::libpq_headers ALIAS libpq_headers)

# The DLL in the zip and the installer; PostgreSQL's licence beside it.
install(FILES ${QUARVEL_LIBPQ_DLL} DESTINATION . COMPONENT program)
file(READ ${postgresql_source}/debian/copyright postgresql_copyright)
file(READ ${postgresql_source}/COPYRIGHT postgresql_licence)
file(MAKE_DIRECTORY ${QUARVEL_PROGRAM_DIR}/licences)
file(WRITE ${QUARVEL_PROGRAM_DIR}/licences/postgresql.txt
     "${postgresql_licence}\n${postgresql_copyright}")
install(FILES ${QUARVEL_PROGRAM_DIR}/licences/postgresql.txt DESTINATION licences COMPONENT program)
