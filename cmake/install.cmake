# `make install` (cmake --install): pivra_app in lib/pivra with its tool in
# lib/pivra/bin (the application finds its tool in bin/ beside itself), the
# icon, and a menu entry that starts the installed program. The pages are
# embedded in pivra_app: there are no asset files. Menus read entries only
# from the data folders of the XDG base directories ($XDG_DATA_HOME, else
# ~/.local/share, and $XDG_DATA_DIRS, else /usr/local/share and /usr/share):
# for a prefix outside them (/opt/pivra) the entry is copied into the user's
# own. The last step lists what was installed, and the folders the install
# made, in lib/pivra/installed-files for cmake/uninstall.cmake; then, unless
# the files are only staged (DESTDIR), the installed program takes over the
# user's launch-at-login entry, the coding agents' hooks and puts pivra on
# PATH (pivra_app --installed).

set(PIVRA_INSTALL_DIR lib/pivra)
set(PIVRA_ICON_DIR share/icons/hicolor/256x256/apps)

# The folders an install may have to make, deepest first ("." is the prefix
# itself; bin is where the PATH link goes when the prefix is ~/.local): those
# that are not there before it are the install's own, and uninstall removes
# them when empty.
install(CODE [[
  set(pivra_root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
  set(pivra_made_folders "")
  foreach(folder lib/pivra/bin lib/pivra lib share/icons/hicolor/256x256/apps share/icons/hicolor/256x256
                 share/icons/hicolor share/icons share/applications share bin .)
    if(NOT IS_DIRECTORY "${pivra_root}/${folder}")
      list(APPEND pivra_made_folders "${folder}")
    endif()
  endforeach()
]])

install(TARGETS pivra_app DESTINATION ${PIVRA_INSTALL_DIR})
install(TARGETS pivra DESTINATION ${PIVRA_INSTALL_DIR}/bin)
install(FILES ${PIVRA_ICON_PNG} DESTINATION ${PIVRA_ICON_DIR})

# The menu entry names the installed program by its final path (without
# DESTDIR), quoted by the desktop entry rules: inside double quotes '"', '`',
# '$' and '\' take a backslash, which the value escapes once more, and '%' is
# written '%%'.
install(CODE [[
  set(pivra_program "${CMAKE_INSTALL_PREFIX}/lib/pivra/pivra_app")
  set(pivra_exec "${pivra_program}")
  string(REPLACE "\\" "\\\\\\\\" pivra_exec "${pivra_exec}")
  foreach(special "\"" "`" "$")
    string(REPLACE "${special}" "\\\\${special}" pivra_exec "${pivra_exec}")
  endforeach()
  string(REPLACE "%" "%%" pivra_exec "${pivra_exec}")
  set(pivra_icon "${CMAKE_INSTALL_PREFIX}/share/icons/hicolor/256x256/apps/pivra.png")
  string(REPLACE "\\" "\\\\" pivra_icon "${pivra_icon}")
  set(pivra_entry "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/applications/pivra.desktop")
  message(STATUS "Installing: ${pivra_entry}")
  file(WRITE "${pivra_entry}"
    "[Desktop Entry]\n"
    "Type=Application\n"
    "Name=Pivra\n"
    "Comment=The dynamic island any app can talk to\n"
    "Exec=\"${pivra_exec}\"\n"
    "Icon=${pivra_icon}\n"
    "Terminal=false\n"
    "Categories=Utility;\n")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_PREFIX}/share/applications/pivra.desktop")

  set(pivra_menu_copy "")
  set(pivra_data_home "$ENV{XDG_DATA_HOME}")
  if(pivra_data_home STREQUAL "" AND NOT "$ENV{HOME}" STREQUAL "")
    set(pivra_data_home "$ENV{HOME}/.local/share")
  endif()
  set(pivra_data_dirs "$ENV{XDG_DATA_DIRS}")
  if(pivra_data_dirs STREQUAL "")
    set(pivra_data_dirs "/usr/local/share:/usr/share")
  endif()
  string(REPLACE ":" ";" pivra_data_dirs "${pivra_data_dirs}")
  file(REAL_PATH "${CMAKE_INSTALL_PREFIX}/share" pivra_share)
  set(pivra_menus_see_it FALSE)
  foreach(folder "${pivra_data_home}" ${pivra_data_dirs})
    if(NOT folder STREQUAL "")
      file(REAL_PATH "${folder}" folder)
      if(folder STREQUAL pivra_share)
        set(pivra_menus_see_it TRUE)
      endif()
    endif()
  endforeach()
  if("$ENV{DESTDIR}" STREQUAL "" AND NOT pivra_menus_see_it AND NOT pivra_data_home STREQUAL "")
    set(pivra_user_entry "${pivra_data_home}/applications/pivra.desktop")
    file(READ "${pivra_entry}" pivra_entry_text)
    set(pivra_user_text "")
    if(EXISTS "${pivra_user_entry}")
      file(READ "${pivra_user_entry}" pivra_user_text)
    endif()
    if(EXISTS "${pivra_user_entry}" AND NOT pivra_user_text STREQUAL pivra_entry_text)
      message(STATUS "Kept: ${pivra_user_entry} (another copy's menu entry); "
                     "menus do not look in ${CMAKE_INSTALL_PREFIX}/share")
    else()
      message(STATUS "Installing: ${pivra_user_entry} (menus do not look in ${CMAKE_INSTALL_PREFIX}/share)")
      file(WRITE "${pivra_user_entry}" "${pivra_entry_text}")
      set(pivra_menu_copy "${pivra_user_entry}")
    endif()
  endif()
]])

install(CODE [[
  set(pivra_list "${pivra_root}/lib/pivra/installed-files")
  set(pivra_text "")
  # The manifest names the final paths, without DESTDIR.
  foreach(installed ${CMAKE_INSTALL_MANIFEST_FILES})
    file(RELATIVE_PATH relative "${CMAKE_INSTALL_PREFIX}" "${installed}")
    string(APPEND pivra_text "file ${relative}\n")
  endforeach()
  foreach(folder ${pivra_made_folders})
    string(APPEND pivra_text "folder ${folder}\n")
  endforeach()
  if(NOT pivra_menu_copy STREQUAL "")
    string(APPEND pivra_text "menu-copy ${pivra_menu_copy}\n")
  endif()
  file(WRITE "${pivra_list}" "${pivra_text}")
  if("$ENV{DESTDIR}" STREQUAL "")
    execute_process(COMMAND "${pivra_root}/lib/pivra/pivra_app" --installed RESULT_VARIABLE pivra_taken)
    if(NOT pivra_taken EQUAL 0)
      message(WARNING "pivra_app --installed ended with ${pivra_taken}")
    endif()
  endif()
]])
