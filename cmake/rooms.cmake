# The rooms of the house: each library's include folder holds its own room and nothing else.
#
# Sources include a header by its room, "core/x.h", "store/y.h". Were every library to export
# the source root, any target could include any room and the arrows between floors would be a
# promise. So each library exports a folder of its own in the build tree that holds one link,
# named after its room, to the room's source folder: a target sees the rooms it links, and an
# include of any other room fails to compile.

# The folder <name> whose only entry is the link <room> (a path such as "core" or
# "tests/support") to the source folder of that room; its path is left in <out>.
function(quarvel_room_folder name room out)
  set(folder ${CMAKE_BINARY_DIR}/rooms/${name})
  get_filename_component(parent ${folder}/${room} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${room} ${folder}/${room} SYMBOLIC)
  set(${out} ${folder} PARENT_SCOPE)
endfunction()

# Exports <room> as the include folder of <target>.
function(quarvel_room target room)
  quarvel_room_folder(${target} ${room} folder)
  target_include_directories(${target} PUBLIC ${folder})
endfunction()

# Exports the headers right in <room>, not its sub-folders, for a room that holds a library of
# its own further down (the board's window is not the board's tables). A header added there
# is found when the build next runs: the list is made again whenever it changes.
function(quarvel_room_headers target room)
  set(folder ${CMAKE_BINARY_DIR}/rooms/${target})
  file(REMOVE_RECURSE ${folder})
  file(MAKE_DIRECTORY ${folder}/${room})
  file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/${room} ${CMAKE_SOURCE_DIR}/${room}/*.h)
  foreach(header IN LISTS headers)
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${room}/${header} ${folder}/${room}/${header} SYMBOLIC)
  endforeach()
  target_include_directories(${target} PUBLIC ${folder})
endfunction()
