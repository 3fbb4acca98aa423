# Each library sees only the headers of what it links. This script proves it on a scratch
# copy of the tree in which an injector source includes a state header: building the
# injector library there must fail, and fail on that include.
#   cmake -DSOURCE=<tree> -DWORK=<scratch dir> -DCXX=<compiler> -DMAKE=<ninja> -P wrong_way_include.cmake
foreach(var SOURCE WORK CXX MAKE)
    if(NOT ${var})
        message(FATAL_ERROR "${var} is not set")
    endif()
endforeach()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/tree)
# Everything the configure step reads, but no build tree and no git data.
file(GLOB items RELATIVE ${SOURCE} ${SOURCE}/*)
foreach(item ${items})
    if(NOT item MATCHES "^(build.*|\\.git|fuzz)$")
        file(COPY ${SOURCE}/${item} DESTINATION ${WORK}/tree PATTERN node_modules EXCLUDE)
    endif()
endforeach()

set(victim ${WORK}/tree/src/injector/key_injector.cpp)
file(READ ${victim} text)
file(WRITE ${victim} "#include \"state/providers.h\"\n${text}")

execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${WORK}/tree -B ${WORK}/build -G Ninja -DCMAKE_BUILD_TYPE=Release
            -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_MAKE_PROGRAM=${MAKE} -DZENTILE_BUILD_TESTS=OFF
    RESULT_VARIABLE configured OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT configured EQUAL 0)
    message(FATAL_ERROR "the scratch copy did not configure:\n${out}")
endif()
execute_process(
    COMMAND ${CMAKE_COMMAND} --build ${WORK}/build --target zentile_injector
    RESULT_VARIABLE built OUTPUT_VARIABLE out ERROR_VARIABLE out)
file(REMOVE_RECURSE ${WORK})
if(built EQUAL 0)
    message(FATAL_ERROR "an injector source that includes a state header built: the include roots are too wide")
endif()
if(NOT out MATCHES "state/providers\\.h: No such file or directory")
    message(FATAL_ERROR "the build failed, but not on the wrong-way include:\n${out}")
endif()
message(STATUS "the wrong-way include fails to compile, as it should")
