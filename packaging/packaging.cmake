# Packages. `make dist`: the party archive (demo, Data/, run.sh, an info file) as
# build/kelvorandum-linux-<arch>.tar.gz. `make package`: a Debian package made by CPack, with
# the demo and its tools under /usr, Data/ under /usr/share/kelvorandum and a `kelvorandum`
# command that runs the demo from there. Included last, and the install rules wait for the
# end of the top-level file, so every tool target (the studio too) exists by then.
set(KELVO_DIST_ARCHIVE ${CMAKE_BINARY_DIR}/kelvorandum-linux-${CMAKE_SYSTEM_PROCESSOR}.tar.gz)
add_custom_target(dist
  COMMAND ${CMAKE_SOURCE_DIR}/packaging/make-dist.sh $<TARGET_FILE:kelvorandum> ${KELVO_DIST_ARCHIVE}
  DEPENDS kelvorandum
  COMMENT "Packing the party archive"
  VERBATIM)

function(kelvo_package)
  # The demo binary stays out of PATH: the `kelvorandum` command starts it from its data.
  install(TARGETS kelvorandum RUNTIME DESTINATION lib/kelvorandum)
  install(PROGRAMS packaging/kelvorandum.sh DESTINATION bin RENAME kelvorandum)
  set(tools kelvorandum-capture kelvorandum-tracks)
  if(TARGET kelvorandum-studio)
    list(APPEND tools kelvorandum-studio)
  endif()
  install(TARGETS ${tools} RUNTIME DESTINATION bin)
  install(DIRECTORY Data/ DESTINATION share/kelvorandum/Data)
  # The choreography's source, where the studio looks for it beside Data/: an installed studio
  # shows and edits the tracks (saving there needs the rights to write it).
  install(FILES content/kelvorandum.tracks DESTINATION share/kelvorandum/content)
  install(FILES packaging/kelvorandum.desktop DESTINATION share/applications)

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME kelvorandum)
  set(CPACK_PACKAGE_VENDOR Morvane)
  set(CPACK_PACKAGE_CONTACT "Morvane <morvane@users.noreply.github.com>")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "real-time audiovisual demo by Morvane")
  set(CPACK_PACKAGE_DESCRIPTION
      "One executable opens a full-screen OpenGL window, plays its own music and for 65 seconds draws a ray-marched scene in step with it. With kelvorandum-capture (frame-exact capture to PNG or H.264 video) and kelvorandum-tracks (the choreography compiler).")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_STRIP_FILES ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION games)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # SDL loads these itself for the GL context (GLX on X11, EGL headless and on Wayland), so
  # dpkg-shlibdeps cannot see them.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1, libegl1")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ffmpeg")
  set(CPACK_THREADS 0)
  include(CPack)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL kelvo_package)
