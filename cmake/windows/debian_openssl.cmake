# OpenSSL for the Windows build's libpq, made from Debian's own source package
# (tools/debian-source), with Debian's patches: OpenSSL's own Configure for mingw64, its
# libraries only, static, so that libpq.dll carries them and imports system DLLs alone. It is
# made once per build folder, as a step of the build that runs beside the program's own
# compiling (ExternalProject), and provides OpenSSL::SSL and OpenSSL::Crypto.
include(ExternalProject)
include(${CMAKE_CURRENT_LIST_DIR}/library_jobs.cmake)

execute_process(COMMAND ${CMAKE_SOURCE_DIR}/tools/debian-source openssl ${QUARVEL_DEBIAN_SOURCES}
                RESULT_VARIABLE fetched)
if(NOT fetched EQUAL 0)
  message(FATAL_ERROR "Debian's source of openssl could not be had (tools/debian-source)")
endif()
set(openssl_source ${QUARVEL_DEBIAN_SOURCES}/openssl)
set(QUARVEL_OPENSSL_PREFIX ${CMAKE_BINARY_DIR}/openssl)
find_program(QUARVEL_HOST_PERL perl REQUIRED)
set(step ${CMAKE_CURRENT_LIST_DIR}/timed_step.sh)

# No tests, no engines or modules loaded from files: libpq needs the TLS and the hashes only.
ExternalProject_Add(openssl_from_debian
  SOURCE_DIR ${openssl_source}
  BINARY_DIR ${QUARVEL_OPENSSL_PREFIX}/build
  INSTALL_DIR ${QUARVEL_OPENSSL_PREFIX}
  DOWNLOAD_COMMAND ""
  CONFIGURE_COMMAND
    ${step} "OpenSSL's Configure" ${QUARVEL_OPENSSL_PREFIX}/configure.log
    ${CMAKE_COMMAND} -E env "CC=${QUARVEL_LIBRARY_CC}" AR=${CMAKE_AR} RANLIB=${CMAKE_RANLIB}
                            RC=${CMAKE_RC_COMPILER}
    ${QUARVEL_HOST_PERL} ${openssl_source}/Configure mingw64 no-shared no-tests no-module
                         no-engine no-dso --prefix=<INSTALL_DIR> --libdir=lib
  BUILD_COMMAND
    ${step} "OpenSSL made from Debian's source" ${QUARVEL_OPENSSL_PREFIX}/build.log
    ${QUARVEL_LIBRARY_MAKE} build_libs
  INSTALL_COMMAND
    ${step} "OpenSSL's headers and libraries installed" ${QUARVEL_OPENSSL_PREFIX}/install.log
    ${QUARVEL_LIBRARY_MAKE} install_dev
  BUILD_BYPRODUCTS <INSTALL_DIR>/lib/libssl.a <INSTALL_DIR>/lib/libcrypto.a)

file(MAKE_DIRECTORY ${QUARVEL_OPENSSL_PREFIX}/include)
add_library(OpenSSL::Crypto STATIC IMPORTED GLOBAL)
set_target_properties(OpenSSL::Crypto PROPERTIES
  IMPORTED_LOCATION ${QUARVEL_OPENSSL_PREFIX}/lib/libcrypto.a
  INTERFACE_INCLUDE_DIRECTORIES ${QUARVEL_OPENSSL_PREFIX}/include
  INTERFACE_LINK_LIBRARIES "ws2_32;crypt32;user32;advapi32")
add_dependencies(OpenSSL::Crypto openssl_from_debian)
add_library(OpenSSL::SSL STATIC IMPORTED GLOBAL)
set_target_properties(OpenSSL::SSL PROPERTIES
  IMPORTED_LOCATION ${QUARVEL_OPENSSL_PREFIX}/lib/libssl.a
  INTERFACE_INCLUDE_DIRECTORIES ${QUARVEL_OPENSSL_PREFIX}/include
  INTERFACE_LINK_LIBRARIES OpenSSL::Crypto)
add_dependencies(OpenSSL::SSL openssl_from_debian)

# Its licence beside the program: Debian's copyright file, which names the Apache License 2.0,
# and the licence's text from the source (Debian's file points to the system's copy, which a
# Windows PC does not have).
file(READ ${openssl_source}/debian/copyright openssl_copyright)
file(READ ${openssl_source}/LICENSE.txt openssl_licence)
file(MAKE_DIRECTORY ${QUARVEL_PROGRAM_DIR}/licences)
file(WRITE ${QUARVEL_PROGRAM_DIR}/licences/openssl.txt "${openssl_copyright}\n${openssl_licence}")
install(FILES ${QUARVEL_PROGRAM_DIR}/licences/openssl.txt DESTINATION licences COMPONENT program)
