# Each library sees only the headers of what it links. For every row below, this script
# compiles a one-line source that includes a header of another folder, with the very flags
# the build uses for the library (from compile_commands.json), and only checks the syntax:
# a forbidden include must fail, and fail on that include; an allowed one must compile,
# which shows that the probe and its flags work.
#   cmake -DSOURCE=<tree> -DCOMPILE_COMMANDS=<build>/compile_commands.json -DWORK=<scratch dir>
#         -P wrong_way_includes.cmake
foreach(var SOURCE COMPILE_COMMANDS WORK)
    if(NOT ${var})
        message(FATAL_ERROR "${var} is not set")
    endif()
endforeach()

# library, what it includes (a folder under src/: its first header; or a header), expected.
set(probes
    # The screens reach the phone and the receiver only through state.
    "zentile_ui_theme    link      fails"
    "zentile_ui_theme    injector  fails"
    "zentile_ui_icons    link      fails"
    "zentile_ui_icons    injector  fails"
    "zentile_ui_cells    link      fails"
    "zentile_ui_cells    injector  fails"
    "zentile_ui_preview  link      fails"
    "zentile_ui_preview  injector  fails"
    "zentile_ui_editor   link      fails"
    "zentile_ui_editor   injector  fails"
    "zentile_ui_shell    link      fails"
    "zentile_ui_shell    injector  fails"
    "zentile_ui_desktop  link      fails"
    "zentile_ui_desktop  injector  fails"
    # Cell drawing knows the model, not the studio's state.
    "zentile_ui_cells    state     fails"
    # The look knows no icon catalog.
    "zentile_ui_theme    ui/icons  fails"
    # Nothing below the screens sees them.
    "zentile_state       ui/theme  fails"
    "zentile_state       ui/shell  fails"
    "zentile_state       ui/editor fails"
    # The receiver and the link know nothing above them, nor each other.
    "zentile_injector    state     fails"
    "zentile_link        state     fails"
    "zentile_link        injector  fails"
    # The way it should be: a screen includes the state container.
    "zentile_ui_shell    state/providers.h compiles")

# The compile command of one source of each library. CMake writes one "command" line per
# entry; the JSON escapes are undone here and the shell quoting by separate_arguments.
file(STRINGS ${COMPILE_COMMANDS} command_lines REGEX "^  \"command\": \"")
function(library_command library out)
    foreach(line IN LISTS command_lines)
        if(line MATCHES " -o [^ ]*CMakeFiles/${library}\\.dir/")
            string(REGEX REPLACE "^  \"command\": \"(.*)\",?$" "\\1" command "${line}")
            string(REPLACE "\\\\" "@backslash@" command "${command}")
            string(REPLACE "\\\"" "\"" command "${command}")
            string(REPLACE "@backslash@" "\\" command "${command}")
            separate_arguments(args UNIX_COMMAND "${command}")
            set(${out} "${args}" PARENT_SCOPE)
            return()
        endif()
    endforeach()
    set(${out} "" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(failures "")
set(index 0)
foreach(probe IN LISTS probes)
    string(REGEX REPLACE " +" ";" fields "${probe}")
    list(GET fields 0 library)
    list(GET fields 1 target)
    list(GET fields 2 expected)
    math(EXPR index "${index} + 1")

    # A header that no longer exists would fail for the wrong reason.
    if(target MATCHES "\\.h$")
        set(header ${target})
    else()
        file(GLOB headers RELATIVE ${SOURCE}/src ${SOURCE}/src/${target}/*.h)
        list(SORT headers)
        list(LENGTH headers count)
        if(count EQUAL 0)
            list(APPEND failures "${library} -> ${target}: the folder src/${target} has no header to include")
            continue()
        endif()
        list(GET headers 0 header)
    endif()
    if(NOT EXISTS ${SOURCE}/src/${header})
        list(APPEND failures "${library} -> ${header}: no such header under src/")
        continue()
    endif()

    library_command(${library} args)
    if(NOT args)
        list(APPEND failures "${library}: no compile command in ${COMPILE_COMMANDS}")
        continue()
    endif()
    set(probe_source ${WORK}/probe_${index}.cpp)
    file(WRITE ${probe_source} "#include \"${header}\"\n")
    # The library's own flags, without its output and input: -o <object> -c <source>.
    set(command "")
    set(skip_next FALSE)
    foreach(arg IN LISTS args)
        if(skip_next)
            set(skip_next FALSE)
        elseif(arg STREQUAL "-o" OR arg STREQUAL "-c")
            set(skip_next TRUE)
        else()
            list(APPEND command "${arg}")
        endif()
    endforeach()
    execute_process(COMMAND ${command} -fsyntax-only ${probe_source}
        RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)

    string(REPLACE "." "\\." header_pattern "${header}")
    if(expected STREQUAL "fails")
        if(result EQUAL 0)
            list(APPEND failures "${library} -> ${header}: compiled, but the library must not see it")
        elseif(NOT out MATCHES "${header_pattern}(: No such file or directory|' file not found)")
            list(APPEND failures "${library} -> ${header}: failed, but not on the include:\n${out}")
        else()
            message(STATUS "${library} -> ${header}: not visible, as it should be")
        endif()
    elseif(NOT result EQUAL 0)
        list(APPEND failures "${library} -> ${header}: must compile, but:\n${out}")
    else()
        message(STATUS "${library} -> ${header}: compiles, as it should")
    endif()
endforeach()
file(REMOVE_RECURSE ${WORK})

if(failures)
    list(JOIN failures "\n" text)
    message(FATAL_ERROR "${text}")
endif()
list(LENGTH probes count)
message(STATUS "all ${count} probes as expected")
