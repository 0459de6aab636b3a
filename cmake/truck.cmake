# Shared build settings for every target of the game.
add_library(truck_options INTERFACE)
target_compile_options(truck_options INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                               -Wold-style-cast -Woverloaded-virtual)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC 12 reports std::string assignments at -O2 as overlapping copies (a known false positive).
    target_compile_options(truck_options INTERFACE -Wno-restrict)
endif()
if(TRUCK_WERROR)
    target_compile_options(truck_options INTERFACE -Werror)
endif()
if(TRUCK_SANITIZE)
    target_compile_options(truck_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                   -fno-sanitize-recover=undefined)
    target_link_options(truck_options INTERFACE -fsanitize=address,undefined)
endif()
if(TRUCK_TSAN)
    target_compile_options(truck_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
    target_link_options(truck_options INTERFACE -fsanitize=thread)
endif()
if(TRUCK_FUZZ)
    target_compile_options(truck_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined)
    target_link_options(truck_options INTERFACE -fsanitize=address,undefined)
endif()

# truck_library(<name> DEPS <targets...>): one static library from every source of the current folder.
function(truck_library name)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(NOT _src)
        # A folder with headers only (or not yet any sources).
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
        target_link_libraries(${name} INTERFACE truck_options ${ARG_DEPS})
        return()
    endif()
    add_library(${name} STATIC ${_src})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC truck_options ${ARG_DEPS})
endfunction()

# truck_test(<name> DEPS <targets...>): one GoogleTest executable from every test source of the current folder.
function(truck_test name)
    cmake_parse_arguments(ARG "" "" "DEPS;LABELS" ${ARGN})
    file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(NOT _src)
        return()
    endif()
    add_executable(${name} ${_src})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} truck_testmain truck_testsupport GTest::gmock)
    target_compile_definitions(${name} PRIVATE TRUCK_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                               TRUCK_TEST_BINARY="$<TARGET_FILE:${name}>")
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${ARG_LABELS}")
    # Every test parameter prints as what it is: raw bytes would change the names between builds.
    add_test(NAME ${name}.printable_parameters COMMAND ${name} --gtest_list_tests)
    set_tests_properties(${name}.printable_parameters PROPERTIES FAIL_REGULAR_EXPRESSION "byte object"
                                                                 LABELS "${ARG_LABELS}")
endfunction()
