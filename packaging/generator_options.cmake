# What differs between the two packages, read by CPack for each generator.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_PACKAGING_INSTALL_PREFIX /opt/quarvel-typing)
elseif(CPACK_GENERATOR STREQUAL "TGZ")
  # The program folder alone, under one top folder: it runs from wherever it is unpacked.
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL program)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(CPACK_ARCHIVE_FILE_NAME quarvel-typing-${CPACK_PACKAGE_VERSION})
endif()
