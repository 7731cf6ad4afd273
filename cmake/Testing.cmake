# Test executables live in build/tests so that build/ holds only the program and its data.
include(GoogleTest)
if(NOT TARGET GTest::gtest)
    find_package(GTest REQUIRED)
endif()

# Tests labelled "threads" run more than one thread at once (every window test is one of
# them); CI runs them once more under ThreadSanitizer: build target threads_tests, ctest -L threads.
add_custom_target(threads_tests)

# Test sources that need what the MinGW build lacks (an in-process cpp-httplib server, the
# sample platform, libcurl or OpenSSL, POSIX-only calls): kestrava_windows_test_sources(list)
# drops them from a source list when building for Windows.
set(KESTRAVA_LINUX_ONLY_TESTS
    web/HttpsTest.cpp web/SamplePlatformTest.cpp web/TransferLimitsTest.cpp web/CurlProtocolsTest.cpp
    listtools/FilterKeywordsTest.cpp listtools/LinkExportTest.cpp collector/CollectionRunTest.cpp collector/PaceRetryTest.cpp os/WholeFileTest.cpp listtools/SpreadsheetOutputTest.cpp
    cli/CollectCommandTest.cpp window-core/WindowSessionTest.cpp notify/ChannelSendTest.cpp watch/SystemdUnitsTest.cpp
    window-core/WatchDialogsTest.cpp)
function(kestrava_windows_test_sources variable)
    if(MINGW)
        set(kept "")
        foreach(source ${${variable}})
            file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR}/tests ${source})
            if(NOT relative IN_LIST KESTRAVA_LINUX_ONLY_TESTS)
                list(APPEND kept ${source})
            endif()
        endforeach()
        set(${variable} ${kept} PARENT_SCOPE)
    endif()
endfunction()

# kestrava_declared_labels(source variable [DEFAULT label...]): the labels a test source gives
# itself in a line "// Test labels: threads" (an empty list after the colon: none), so that a
# test's labels stand where the test is written; without such a line, those after DEFAULT.
function(kestrava_declared_labels source variable)
    cmake_parse_arguments(ARG "" "" "DEFAULT" ${ARGN})
    file(STRINGS ${source} declared REGEX "^// Test labels:")
    set(labels ${ARG_DEFAULT})
    if(declared)
        list(GET declared 0 line)
        string(REGEX REPLACE "^// Test labels:[ ]*" "" line "${line}")
        string(STRIP "${line}" line)
        string(REGEX REPLACE "[ ]+" ";" labels "${line}")
    endif()
    set(${variable} ${labels} PARENT_SCOPE)
endfunction()

# kestrava_add_gtest(name SOURCES a.cpp b.cpp LIBS lib... [LABELS label...])
function(kestrava_add_gtest name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE project_options GTest::gtest GTest::gmock GTest::gtest_main ${ARG_LIBS})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    if(CMAKE_CROSSCOMPILING)
        # One test per executable: each start of the emulator (wine) costs about a second.
        add_test(NAME ${name} COMMAND ${name})
        set_tests_properties(${name} PROPERTIES TIMEOUT 600 LABELS "${ARG_LABELS}")
    else()
        gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT 120 LABELS "${ARG_LABELS}")
    endif()
    if("threads" IN_LIST ARG_LABELS)
        add_dependencies(threads_tests ${name})
    endif()
endfunction()

# kestrava_add_qtest(name SOURCES a.cpp LIBS lib... [LABELS label...]): a QtTest executable run
# on the offscreen platform.
function(kestrava_add_qtest name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES AUTOMOC ON RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_link_libraries(${name} PRIVATE project_options Qt6::Test Qt6::Widgets ${ARG_LIBS})
    add_test(NAME ${name} COMMAND ${name})
    if("threads" IN_LIST ARG_LABELS)
        add_dependencies(threads_tests ${name})
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT 300 LABELS "${ARG_LABELS}"
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTEST_FUNCTION_TIMEOUT=120000")
endfunction()
