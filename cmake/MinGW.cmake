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
