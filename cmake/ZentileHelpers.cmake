# One static library per source folder, exposing only that folder's headers. A library links
# PUBLIC what its own headers include and PRIVATE what only its sources use, so the folders
# above it see no further than they should (tests/layering checks it).
#   zentile_add_library(<target> FOLDER <path under src> [SOURCES ...])
# Without SOURCES, every .cpp and .h of the folder (not of its subfolders) is taken.
# The library's include root under the build tree holds a single link,
# <root>/<folder> -> src/<folder>, so `#include "state/providers.h"` compiles only in code
# that links zentile_state, directly or through a library that exposes it publicly.
function(zentile_add_library target)
    cmake_parse_arguments(ARG "RECURSE" "FOLDER" "SOURCES" ${ARGN})
    set(sources ${ARG_SOURCES})
    if(NOT sources)
        if(ARG_RECURSE)
            file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
        else()
            file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
        endif()
    endif()
    add_library(${target} STATIC ${sources})
    set(root ${PROJECT_BINARY_DIR}/include/${target})
    get_filename_component(parent ${root}/${ARG_FOLDER} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    if(NOT EXISTS ${root}/${ARG_FOLDER})
        file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${ARG_FOLDER} ${root}/${ARG_FOLDER} SYMBOLIC)
    endif()
    target_include_directories(${target} PUBLIC ${root})
    target_link_libraries(${target} PRIVATE project_warnings)
endfunction()

# One test executable per *_test.cpp file, one CTest entry each.
#   zentile_add_test(NAME name SOURCES ... LIBS ... [LABELS ...] [X11])
# Widget tests run offscreen; X11 tests get the x11 label and use the real display
# (the test command runs the suite under xvfb-run).
function(zentile_add_test)
    cmake_parse_arguments(ARG "X11" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${ARG_NAME} ${ARG_SOURCES})
    target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} Qt6::Test project_warnings)
    target_include_directories(${ARG_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    add_test(NAME ${ARG_NAME} COMMAND ${ARG_NAME})
    set(labels ${ARG_LABELS})
    if(ARG_X11)
        list(APPEND labels x11)
        set_tests_properties(${ARG_NAME} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=xcb")
    else()
        set_tests_properties(${ARG_NAME} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    endif()
    if(labels)
        set_tests_properties(${ARG_NAME} PROPERTIES LABELS "${labels}")
    endif()
    set_tests_properties(${ARG_NAME} PROPERTIES TIMEOUT 300)
endfunction()

# Every tests/<folder>/*_test.cpp becomes a test linked against LIBS; files named
# *_x11_test.cpp need a real X server. Other .cpp files of the folder (fakes,
# fixtures) go into one support library shared by the folder's tests.
function(zentile_add_test_folder)
    cmake_parse_arguments(ARG "" "PREFIX" "LIBS" ${ARGN})
    file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
    file(GLOB all_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    set(support_sources ${all_sources})
    if(test_sources)
        list(REMOVE_ITEM support_sources ${test_sources})
    endif()
    set(libs ${ARG_LIBS})
    set(support_cpp ${support_sources})
    list(FILTER support_cpp INCLUDE REGEX "\\.cpp$")
    if(support_cpp)
        set(support ${ARG_PREFIX}_test_support)
        add_library(${support} STATIC ${support_sources})
        target_link_libraries(${support} PUBLIC ${ARG_LIBS} Qt6::Test PRIVATE project_warnings)
        target_include_directories(${support} PUBLIC ${PROJECT_SOURCE_DIR}/tests)
        list(APPEND libs ${support})
    endif()
    foreach(src ${test_sources})
        get_filename_component(name ${src} NAME_WE)
        if(name MATCHES "_x11_test$")
            zentile_add_test(NAME ${name} SOURCES ${src} LIBS ${libs} LABELS ${ARG_PREFIX} X11)
        else()
            zentile_add_test(NAME ${name} SOURCES ${src} LIBS ${libs} LABELS ${ARG_PREFIX})
        endif()
    endforeach()
endfunction()

# The logging category of a library, declared in a header and defined in a source that are
# written into the build tree:
#   zentile_add_logging_category(<target> HEADER <folder>/<name>.h IDENTIFIER lcName
#       CATEGORY zentile.<name> NAMESPACE zentile::<ns> [DEFAULT_SEVERITY Info|Warning|...]
#       [DESCRIPTION "what the category covers"])
# Code includes the header by the same path as the library's own headers
# (`#include "link/link_logging.h"`), and so does code that links the library. Without
# DEFAULT_SEVERITY every message of the category is on, debug included.
function(zentile_add_logging_category target)
    cmake_parse_arguments(ARG "" "HEADER;IDENTIFIER;CATEGORY;NAMESPACE;DEFAULT_SEVERITY;DESCRIPTION" "" ${ARGN})
    foreach(required HEADER IDENTIFIER CATEGORY NAMESPACE)
        if(NOT ARG_${required})
            message(FATAL_ERROR "zentile_add_logging_category(${target}): ${required} is missing")
        endif()
    endforeach()
    set(root ${PROJECT_BINARY_DIR}/generated/${target})
    string(REGEX REPLACE "\\.h$" ".cpp" source ${ARG_HEADER})
    set(severity "")
    if(ARG_DEFAULT_SEVERITY)
        set(severity ", Qt${ARG_DEFAULT_SEVERITY}Msg")
    endif()
    set(comment "")
    if(ARG_DESCRIPTION)
        set(comment "// ${ARG_DESCRIPTION}\n")
    endif()
    file(CONFIGURE OUTPUT ${root}/${ARG_HEADER} @ONLY CONTENT
"// Written by zentile_add_logging_category(); change the CMakeLists.txt, not this file.
#pragma once

#include <QLoggingCategory>

namespace @ARG_NAMESPACE@ {
@comment@Q_DECLARE_LOGGING_CATEGORY(@ARG_IDENTIFIER@)
}
")
    file(CONFIGURE OUTPUT ${root}/${source} @ONLY CONTENT
"// Written by zentile_add_logging_category(); change the CMakeLists.txt, not this file.
#include \"@ARG_HEADER@\"

namespace @ARG_NAMESPACE@ {
Q_LOGGING_CATEGORY(@ARG_IDENTIFIER@, \"@ARG_CATEGORY@\"@severity@)
}
")
    target_sources(${target} PRIVATE ${root}/${ARG_HEADER} ${root}/${source})
    set_source_files_properties(${root}/${ARG_HEADER} ${root}/${source} PROPERTIES SKIP_AUTOMOC ON SKIP_AUTOUIC ON)
    target_include_directories(${target} PUBLIC ${root})
endfunction()
