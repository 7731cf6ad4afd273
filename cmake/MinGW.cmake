# Libraries of the MinGW build. Included from the top-level CMakeLists.txt when MINGW.

# Header-only libraries come from the host's /usr/include. Only their own folders are put on the
# include path (through links in the build tree), so no glibc header can shadow MinGW's.
set(KESTRAVA_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${KESTRAVA_HOST_HEADERS})
foreach(folder nlohmann CLI toml++)
    if(EXISTS /usr/include/${folder} AND NOT EXISTS ${KESTRAVA_HOST_HEADERS}/${folder})
        file(CREATE_LINK /usr/include/${folder} ${KESTRAVA_HOST_HEADERS}/${folder} SYMBOLIC)
    endif()
endforeach()
if(NOT EXISTS ${KESTRAVA_HOST_HEADERS}/nlohmann/json.hpp OR NOT EXISTS ${KESTRAVA_HOST_HEADERS}/CLI/CLI.hpp
   OR NOT EXISTS ${KESTRAVA_HOST_HEADERS}/toml++/toml.h)
    message(FATAL_ERROR "nlohmann/json, CLI11 and toml++ headers are needed in /usr/include "
                        "(nlohmann-json3-dev, libcli11-dev, libtomlplusplus-dev; scripts/build-windows installs them)")
endif()
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${KESTRAVA_HOST_HEADERS})
add_library(CLI11::CLI11 INTERFACE IMPORTED)
target_include_directories(CLI11::CLI11 SYSTEM INTERFACE ${KESTRAVA_HOST_HEADERS})
add_library(tomlplusplus::tomlplusplus INTERFACE IMPORTED)
target_include_directories(tomlplusplus::tomlplusplus SYSTEM INTERFACE ${KESTRAVA_HOST_HEADERS})

# SQLite and libxlsxwriter: Debian has no MinGW builds of them, so scripts/windows-deps builds
# them from Debian's source packages into BUILD-DIR/deps (scripts/build-windows runs it first).
set(KESTRAVA_WINDOWS_DEPS ${CMAKE_BINARY_DIR}/deps CACHE PATH "SQLite and libxlsxwriter built for this target")
foreach(library sqlite3 xlsxwriter)
    if(NOT EXISTS ${KESTRAVA_WINDOWS_DEPS}/lib/lib${library}.a)
        message(FATAL_ERROR "${KESTRAVA_WINDOWS_DEPS}/lib/lib${library}.a is missing: "
                            "scripts/windows-deps ${CMAKE_SYSTEM_PROCESSOR} ${CMAKE_BINARY_DIR} builds it")
    endif()
endforeach()
add_library(SQLite::SQLite3 STATIC IMPORTED)
set_target_properties(SQLite::SQLite3 PROPERTIES IMPORTED_LOCATION ${KESTRAVA_WINDOWS_DEPS}/lib/libsqlite3.a
    INTERFACE_INCLUDE_DIRECTORIES ${KESTRAVA_WINDOWS_DEPS}/include)
# zlib from libz-mingw-w64-dev, its static library (not the import library of zlib1.dll).
find_library(KESTRAVA_ZLIB_STATIC NAMES libz.a REQUIRED)
add_library(xlsxwriter::xlsxwriter STATIC IMPORTED)
set_target_properties(xlsxwriter::xlsxwriter PROPERTIES IMPORTED_LOCATION ${KESTRAVA_WINDOWS_DEPS}/lib/libxlsxwriter.a
    INTERFACE_INCLUDE_DIRECTORIES ${KESTRAVA_WINDOWS_DEPS}/include INTERFACE_LINK_LIBRARIES ${KESTRAVA_ZLIB_STATIC})

# No benchmarks (Google Benchmark has no MinGW build here).
set(KESTRAVA_BUILD_BENCHMARKS OFF)

# GoogleTest from its sources (libgtest-dev ships them in /usr/src/googletest).
if(KESTRAVA_BUILD_TESTS)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
    foreach(library gtest gtest_main gmock gmock_main)
        if(NOT TARGET GTest::${library})
            add_library(GTest::${library} ALIAS ${library})
        endif()
    endforeach()
    set(GTest_FOUND TRUE)
endif()
