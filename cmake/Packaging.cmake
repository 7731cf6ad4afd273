# Installation and packages.
#
# `cmake --install build` lays the program out as a system installation (the .deb does the
# same under /usr): programs in bin/, the data files they start with in share/kestrava/data/
# (copied into the user's own folder at the first start, as the installation cannot be
# written to), the desktop entry and the icon where desktops look for them.
#
# The component "portable" (left out of a plain install) is the layout of the .tar.gz: the
# programs with data/ beside them, so the unpacked folder is the program directory, as the
# build directory is.
include(GNUInstallDirs)

set(kestrava_programs kestrava)
if(TARGET kestrava-collect)
    list(APPEND kestrava_programs kestrava-collect)
endif()
set(kestrava_man_pages ${CMAKE_SOURCE_DIR}/docs/kestrava.1)
if(TARGET kestrava-collect)
    list(APPEND kestrava_man_pages ${CMAKE_SOURCE_DIR}/docs/kestrava-collect.1)
endif()
set(kestrava_changelog ${CMAKE_SOURCE_DIR}/packaging/changelog)

# The changelog's top entry and the man pages' headers name the version; a new version
# needs its changelog entry before it can be built.
file(STRINGS ${kestrava_changelog} kestrava_changelog_top LIMIT_COUNT 1)
if(NOT kestrava_changelog_top MATCHES "^kestrava \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "packaging/changelog: the top entry is not for version ${PROJECT_VERSION}; "
                        "add an entry for it")
endif()
foreach(page ${kestrava_man_pages})
    file(STRINGS ${page} header REGEX "^\\.TH ")
    if(NOT header MATCHES "\"Kestrava ${PROJECT_VERSION}\"")
        message(FATAL_ERROR "${page}: the .TH line does not name Kestrava ${PROJECT_VERSION}")
    endif()
endforeach()

# Man pages and the changelog are installed compressed, as Debian does it: gzip -9n stores
# no file name or time stamp, so the same sources give the same bytes.
set(kestrava_compressed_docs)
if(NOT WIN32)
    find_program(GZIP_PROGRAM gzip REQUIRED)
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/packaging)
    foreach(source ${kestrava_man_pages} ${kestrava_changelog})
        get_filename_component(name ${source} NAME)
        set(copy ${CMAKE_BINARY_DIR}/packaging/${name})
        add_custom_command(
            OUTPUT ${copy}.gz
            COMMAND ${CMAKE_COMMAND} -E copy ${source} ${copy}
            COMMAND ${GZIP_PROGRAM} -9nf ${copy}
            DEPENDS ${source}
            COMMENT "Compressing ${name}"
            VERBATIM)
        list(APPEND kestrava_compressed_docs ${copy}.gz)
    endforeach()
    add_custom_target(kestrava_docs ALL DEPENDS ${kestrava_compressed_docs})
endif()

# System layout.
install(TARGETS ${kestrava_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT system)
# The filter keyword list starts empty: the build ships no data files, only the folder.
install(DIRECTORY DESTINATION ${CMAKE_INSTALL_DATADIR}/kestrava/data COMPONENT system)
install(FILES packaging/kestrava.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT system)
install(FILES packaging/kestrava.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        COMPONENT system)
# Completion of kestrava-collect's options and commands, where bash-completion and zsh look
# for a package's scripts (zsh's vendor-completions is Debian's; both read the program's help).
if(TARGET kestrava-collect)
    install(FILES packaging/completion/kestrava-collect.bash
            DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME kestrava-collect COMPONENT system)
    install(FILES packaging/completion/_kestrava-collect DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions
            COMPONENT system)
endif()
# Debian's place for the documentation of package "kestrava" (DOCDIR would use the project's
# capitalised name).
set(kestrava_doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/kestrava)
install(FILES packaging/copyright DESTINATION ${kestrava_doc_dir} COMPONENT system)
foreach(compressed ${kestrava_compressed_docs})
    if(compressed MATCHES "\\.1\\.gz$")
        install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT system)
    else()
        install(FILES ${compressed} DESTINATION ${kestrava_doc_dir} COMPONENT system)
    endif()
endforeach()

# Portable layout: one folder holding everything.
install(TARGETS ${kestrava_programs} RUNTIME DESTINATION . COMPONENT portable EXCLUDE_FROM_ALL)
install(DIRECTORY DESTINATION data COMPONENT portable EXCLUDE_FROM_ALL)
install(FILES packaging/kestrava.desktop packaging/kestrava.svg README.md LICENSE ${kestrava_man_pages} DESTINATION .
        COMPONENT portable EXCLUDE_FROM_ALL)

set(CPACK_PACKAGE_NAME kestrava)
set(CPACK_PACKAGE_VENDOR "Kestrava")
set(CPACK_PACKAGE_CONTACT "Kestrava developers <kestrava@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Collects high-commission affiliate items into a table")
# Lines of at most 80 characters, as Debian's control files want them.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Kestrava pages through an affiliate platform's item search for a list of\n"
       "keywords and collects the items that meet commission, sales, price and\n"
       "campaign criteria into a table, leaving out duplicates and items with filter\n"
       "keywords. The table can be narrowed by commission and exported as links or\n"
       "CSV. Includes the desktop program kestrava and the command-line collector\n"
       "kestrava-collect.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR "DEB;TGZ")
set(CPACK_SOURCE_GENERATOR "")
set(CPACK_STRIP_FILES ON)

# .deb: kestrava_<version>_<arch>.deb, libraries found by dpkg-shlibdeps, plus the Qt platform
# plugins (loaded at run time, so no library dependency shows them), Qt's own Chinese texts (the save
# dialog, the standard buttons; loaded whatever the locale), Qt's SVG plugins (the window's icon) and
# a Chinese font.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n, libqt6svg6")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-microhei")

# The layout differs by generator; the per-generator file picks the component.
set(kestrava_cpack_generator_file ${CMAKE_BINARY_DIR}/KestravaCPackGenerator.cmake)
file(WRITE ${kestrava_cpack_generator_file}
     "if(CPACK_GENERATOR STREQUAL \"TGZ\")\n"
     "    set(CPACK_INSTALL_CMAKE_PROJECTS \"${CMAKE_BINARY_DIR};Kestrava;portable;/\")\n"
     "else()\n"
     "    set(CPACK_INSTALL_CMAKE_PROJECTS \"${CMAKE_BINARY_DIR};Kestrava;system;/\")\n"
     "endif()\n")
set(CPACK_PROJECT_CONFIG_FILE ${kestrava_cpack_generator_file})
include(CPack)
