# `make install` (cmake --install): pivra_app in lib/pivra with its tool in
# lib/pivra/bin (the application finds its tool in bin/ beside itself), the
# icon, and a menu entry that starts the installed program. The pages are
# embedded in pivra_app: there are no asset files. The last step lists what
# was installed, and the folders the install made, in lib/pivra/installed-files
# for cmake/uninstall.cmake; then, unless the files are only staged (DESTDIR),
# the installed program takes over the user's launch-at-login entry and puts
# pivra on PATH (pivra_app --installed).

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
  file(WRITE "${pivra_list}" "${pivra_text}")
  if("$ENV{DESTDIR}" STREQUAL "")
    execute_process(COMMAND "${pivra_root}/lib/pivra/pivra_app" --installed RESULT_VARIABLE pivra_taken)
    if(NOT pivra_taken EQUAL 0)
      message(WARNING "pivra_app --installed ended with ${pivra_taken}")
    endif()
  endif()
]])
