# Removes what `cmake --install` put in place, as its manifest lists it: each
# file, then each folder that held one and is now empty, and the empty folders
# above it, up to the folders of the prefix's own layout (bin, lib, include,
# share, share/man and the like), which the system keeps, as Debian keeps
# them under /usr/local.
#   cmake -DMANIFEST=out/musl/install_manifest.txt -P cmake/Uninstall.cmake
# (install_manifest_COMPONENT.txt after `cmake --install --component COMPONENT`).
if(NOT DEFINED MANIFEST OR NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "Usage: cmake -DMANIFEST=BUILD/install_manifest.txt -P ${CMAKE_CURRENT_LIST_FILE}")
endif()
cmake_minimum_required(VERSION 3.25)
set(kept_layout bin sbin lib lib64 libexec include share etc src games var)

file(STRINGS "${MANIFEST}" installed)
set(folders)
foreach(path IN LISTS installed)
  if(EXISTS "${path}" OR IS_SYMLINK "${path}")
    if(IS_DIRECTORY "${path}" AND NOT IS_SYMLINK "${path}")
      message(FATAL_ERROR "${MANIFEST} lists a folder, ${path}: not removed")
    endif()
    file(REMOVE "${path}")
    message(STATUS "Removed ${path}")
  endif()
  get_filename_component(folder "${path}" DIRECTORY)
  list(APPEND folders "${folder}")
endforeach()
list(REMOVE_DUPLICATES folders)

foreach(folder IN LISTS folders)
  while(IS_DIRECTORY "${folder}" AND NOT IS_SYMLINK "${folder}")
    get_filename_component(name "${folder}" NAME)
    get_filename_component(parent "${folder}" DIRECTORY)
    get_filename_component(parent_name "${parent}" NAME)
    if(name IN_LIST kept_layout OR (name STREQUAL "man" AND parent_name STREQUAL "share")
       OR parent STREQUAL folder)
      break()
    endif()
    file(GLOB entries LIST_DIRECTORIES true "${folder}/*")
    if(entries)
      break()
    endif()
    file(REMOVE_RECURSE "${folder}")
    message(STATUS "Removed the empty folder ${folder}")
    set(folder "${parent}")
  endwhile()
endforeach()
