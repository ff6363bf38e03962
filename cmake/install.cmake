# The installed layout and the Debian package made from it (included once every target exists).
#
#   bin/                                  the player and the tools
#   libexec/lumiread/                     the help reader the player and lumiread-book start
#   share/lumiread/ruffle/                the movie player's files
#   share/applications/                   the desktop entries
#   share/mime/packages/lumiread.xml      the book types
#   share/icons/hicolor/scalable/apps/    the icon
#   share/doc/lumiread/                   README, the sample book
#
# Every path is relative to the prefix, so `cmake --install build --prefix DIR` lays out a
# working copy anywhere.

# The fuzz build has no programs to install.
if(LUMIREAD_FUZZ)
  return()
endif()

include(GNUInstallDirs)

set(LUMIREAD_PLAYER_FILES_DIR ${CMAKE_INSTALL_DATADIR}/lumiread/ruffle)
# The package's name, not the project's.
set(LUMIREAD_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/lumiread)

# The player finds the movie player's files beside itself (the build tree), else by the same
# relative path as here, else in the desktop's data folders or beside a lumiread on PATH, else in
# the configured installation or the build tree (a program file carrying a book may be copied
# anywhere: src/ui/movie/player_files.h).
file(RELATIVE_PATH player_files_from_program ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}
     ${CMAKE_INSTALL_PREFIX}/${LUMIREAD_PLAYER_FILES_DIR})
target_compile_definitions(lumiread_ui_movie PRIVATE
  LUMIREAD_PLAYER_FILES_FROM_PROGRAM="${player_files_from_program}"
  LUMIREAD_PLAYER_FILES_INSTALLED="${CMAKE_INSTALL_PREFIX}/${LUMIREAD_PLAYER_FILES_DIR}"
  LUMIREAD_PLAYER_FILES_BUILT="${PROJECT_BINARY_DIR}/bin/ruffle")

install(TARGETS lumiread lumiread-book lumiread-vfs lumiread-audio lumiread-swf
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The help reader is found the same three ways: beside the program (the build tree), by the
# relative path from bin/ to it here, in the configured installation.
set(LUMIREAD_HELP_READER_DIR ${CMAKE_INSTALL_LIBEXECDIR}/lumiread)
file(RELATIVE_PATH help_reader_from_program ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}
     ${CMAKE_INSTALL_PREFIX}/${LUMIREAD_HELP_READER_DIR}/lumiread-help-reader)
target_compile_definitions(lumiread_ui_help_reader PRIVATE
  LUMIREAD_HELP_READER_FROM_PROGRAM="${help_reader_from_program}"
  LUMIREAD_HELP_READER_INSTALLED="${CMAKE_INSTALL_PREFIX}/${LUMIREAD_HELP_READER_DIR}/lumiread-help-reader")
install(TARGETS lumiread-help-reader RUNTIME DESTINATION ${LUMIREAD_HELP_READER_DIR})

# What the build copied next to the programs from node_modules (src/ui/movie), so the two
# copies never differ.
install(DIRECTORY ${PROJECT_BINARY_DIR}/bin/ruffle/ DESTINATION ${LUMIREAD_PLAYER_FILES_DIR})

set(packaging_dir ${PROJECT_SOURCE_DIR}/packaging)
install(FILES ${packaging_dir}/lumiread.desktop ${packaging_dir}/lumiread-program.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${packaging_dir}/lumiread.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
install(FILES ${packaging_dir}/lumiread.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${LUMIREAD_DOC_DIR})
install(FILES ${PROJECT_BINARY_DIR}/examples/sample-book/sample-book.vfs
        DESTINATION ${LUMIREAD_DOC_DIR}/examples)

# The Debian package (scripts/package). dpkg-shlibdeps finds the package of every library the
# programs link; the web engine's library declares its helper process (libqt6webenginecore6-bin)
# in its shlibs and depends on its resources, so nothing the programs use unlinked is left out
# but xdg-open (tests/packaging/check_deb.sh checks the list), the speech voices and Qt's
# translations, named below.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lumiread)
set(CPACK_PACKAGE_VENDOR "Lumiread developers")
set(CPACK_PACKAGE_CONTACT "Lumiread developers <lumiread@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "player for interactive e-books for children")
set(CPACK_PACKAGE_DESCRIPTION
    "Lumiread plays interactive exercise and picture books for children, delivered as\n\
one enciphered archive (a .vfs file, or a program file carrying its book): pages,\n\
movies, sounds and an answer log for parents. Includes the tools to make and check\n\
books.")
set(CPACK_STRIP_FILES ON)
# The paths the player was built with (the installed movie player's files) hold in the package.
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Reading aloud needs espeak-ng's Russian and Ukrainian voices, and Qt's own texts (dialogs,
# buttons, the web engine's messages) its Russian and Ukrainian translations: data, which no
# library link shows (dpkg-shlibdeps adds libespeak-ng1 itself).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "espeak-ng-data, qt6-translations-l10n")
# Only the adults' file-manager button needs it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xdg-utils)
include(CPack)
