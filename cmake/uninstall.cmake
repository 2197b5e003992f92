# `make uninstall`: cmake -DPREFIX=<prefix> -P cmake/uninstall.cmake (DESTDIR
# from the environment, as for the install). The installed program first
# removes its launch-at-login entry and its PATH link (pivra_app
# --uninstalling), then every file listed in lib/pivra/installed-files goes,
# and the folders the install made, where they are empty. The copy of the
# menu entry made in the user's data folder goes while it is still the same
# as the prefix's. Nothing else in the prefix is touched.

if(NOT DEFINED PREFIX OR PREFIX STREQUAL "")
  message(FATAL_ERROR "usage: cmake -DPREFIX=<prefix> -P cmake/uninstall.cmake")
endif()
set(root "$ENV{DESTDIR}${PREFIX}")
set(list_file "${root}/lib/pivra/installed-files")
if(NOT EXISTS "${list_file}")
  message(STATUS "Pivra is not installed in ${root}")
  return()
endif()

if("$ENV{DESTDIR}" STREQUAL "" AND EXISTS "${root}/lib/pivra/pivra_app")
  execute_process(COMMAND "${root}/lib/pivra/pivra_app" --uninstalling RESULT_VARIABLE done)
  if(NOT done EQUAL 0)
    message(WARNING "pivra_app --uninstalling ended with ${done}")
  endif()
endif()

file(STRINGS "${list_file}" entries)
set(menu_entry "${root}/share/applications/pivra.desktop")
foreach(entry ${entries})
  if(entry MATCHES "^menu-copy (.+)$")
    set(copy "${CMAKE_MATCH_1}")
    if(EXISTS "${copy}" AND EXISTS "${menu_entry}")
      file(READ "${copy}" copy_text)
      file(READ "${menu_entry}" entry_text)
      if(copy_text STREQUAL entry_text)
        message(STATUS "Removing: ${copy}")
        file(REMOVE "${copy}")
      endif()
    endif()
  endif()
endforeach()
set(folders "")
foreach(entry ${entries})
  if(entry MATCHES "^file (.+)$")
    set(path "${root}/${CMAKE_MATCH_1}")
    if(EXISTS "${path}" OR IS_SYMLINK "${path}")
      message(STATUS "Removing: ${path}")
      file(REMOVE "${path}")
    endif()
  elseif(entry MATCHES "^folder (.+)$")
    list(APPEND folders "${CMAKE_MATCH_1}")
  endif()
endforeach()
file(REMOVE "${list_file}")

# lib/pivra is ours whoever made it; the others only when the install made
# them. rmdir removes a folder only when it is empty.
foreach(folder lib/pivra/bin lib/pivra ${folders})
  if(folder STREQUAL ".")
    set(path "${root}")
  else()
    set(path "${root}/${folder}")
  endif()
  if(IS_DIRECTORY "${path}")
    execute_process(COMMAND rmdir "${path}" RESULT_VARIABLE kept OUTPUT_QUIET ERROR_QUIET)
    if(kept EQUAL 0)
      message(STATUS "Removing: ${path}")
    endif()
  endif()
endforeach()
