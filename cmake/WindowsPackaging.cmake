# Windows packages of the MinGW build. Included from the top-level CMakeLists.txt when MINGW.
#
# The installer (NSIS) lays the programs out as a system installation does on Linux, under
# %LOCALAPPDATA%\Programs\Kestrava: bin\ with the programs and share\kestrava\data\ with the data
# files. No data\ lies beside the programs there, so they keep the user's files in
# %LOCALAPPDATA%\Kestrava (os::programDirectory), started from a copy of share\kestrava\data\;
# uninstalling removes the installation and leaves those.
#
# The portable .zip is one folder: the programs with data\ beside them (so the folder is the
# program directory, as the build directory is), LICENSE and a short read-me.
set(kestrava_windows_programs kestrava-collect)
if(TARGET kestrava)
    list(APPEND kestrava_windows_programs kestrava)
endif()

install(TARGETS ${kestrava_windows_programs} RUNTIME DESTINATION bin COMPONENT installed)
install(DIRECTORY DESTINATION share/kestrava/data COMPONENT installed)
install(FILES LICENSE DESTINATION share/doc/kestrava COMPONENT installed)

install(TARGETS ${kestrava_windows_programs} RUNTIME DESTINATION . COMPONENT portable EXCLUDE_FROM_ALL)
install(DIRECTORY DESTINATION data COMPONENT portable EXCLUDE_FROM_ALL)
install(FILES LICENSE packaging/windows/README.txt DESTINATION . COMPONENT portable EXCLUDE_FROM_ALL)

# The 64-bit installer is a 64-bit program itself (it runs under wine64 in the tests).
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(kestrava_windows_arch win64)
    set(CPACK_KESTRAVA_NSIS_TARGET amd64-unicode)
else()
    set(kestrava_windows_arch win32)
    set(CPACK_KESTRAVA_NSIS_TARGET x86-unicode)
endif()
set(CPACK_PACKAGE_NAME kestrava)
set(CPACK_PACKAGE_VENDOR "Kestrava")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR "NSIS;ZIP")
set(CPACK_SOURCE_GENERATOR "")
set(CPACK_STRIP_FILES ON)
# packaging/windows/NSIS.template.in replaces CMake's own: a per-user installation without
# administrator rights, the Start-menu entry and the uninstall entry under HKCU.
set(CPACK_MODULE_PATH ${CMAKE_SOURCE_DIR}/packaging/windows)
if(TARGET kestrava)
    # CPack writes these into its own CMake file unescaped and reads them back: NSIS's single
    # quotes need no escaping, and each backslash is doubled once more for that second reading.
    set(CPACK_NSIS_CREATE_ICONS_EXTRA "  CreateShortCut '$SMPROGRAMS\\\\Kestrava.lnk' '$INSTDIR\\\\bin\\\\kestrava.exe'")
    set(CPACK_NSIS_DELETE_ICONS_EXTRA "  Delete '$SMPROGRAMS\\\\Kestrava.lnk'")
endif()

set(kestrava_cpack_generator_file ${CMAKE_BINARY_DIR}/KestravaCPackGenerator.cmake)
file(WRITE ${kestrava_cpack_generator_file}
     "if(CPACK_GENERATOR STREQUAL \"ZIP\")\n"
     "    set(CPACK_INSTALL_CMAKE_PROJECTS \"${CMAKE_BINARY_DIR};Kestrava;portable;/\")\n"
     "    set(CPACK_PACKAGE_FILE_NAME kestrava-${PROJECT_VERSION}-${kestrava_windows_arch})\n"
     "else()\n"
     "    set(CPACK_INSTALL_CMAKE_PROJECTS \"${CMAKE_BINARY_DIR};Kestrava;installed;/\")\n"
     "    set(CPACK_PACKAGE_FILE_NAME kestrava-${PROJECT_VERSION}-${kestrava_windows_arch}-setup)\n"
     "endif()\n")
set(CPACK_PROJECT_CONFIG_FILE ${kestrava_cpack_generator_file})
include(CPack)
