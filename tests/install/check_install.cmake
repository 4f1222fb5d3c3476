# Installs the built tree into a scratch prefix, then builds and runs a small
# program against it twice: through find_package(Folium) and through pkg-config.
set(prefix ${BINARY_DIR}/install-check/prefix)
file(REMOVE_RECURSE ${BINARY_DIR}/install-check)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BINARY_DIR} --prefix ${prefix} RESULT_VARIABLE rc OUTPUT_QUIET)
if(rc)
  message(FATAL_ERROR "cmake --install failed")
endif()

set(build ${BINARY_DIR}/install-check/consumer)
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/install/consumer -B ${build}
                        -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_BUILD_TYPE=Release
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(rc)
  message(FATAL_ERROR "configuring the consumer failed:\n${out}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${build} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(rc)
  message(FATAL_ERROR "building the consumer failed:\n${out}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${prefix}/lib:${prefix}/lib64
                        ${build}/consumer ${build}/out.pdf RESULT_VARIABLE rc)
if(rc OR NOT EXISTS ${build}/out.pdf)
  message(FATAL_ERROR "the consumer did not write its PDF")
endif()

file(GLOB_RECURSE pc ${prefix}/*/folium.pc)
if(NOT pc)
  message(FATAL_ERROR "folium.pc was not installed")
endif()
get_filename_component(pcdir ${pc} DIRECTORY)
execute_process(COMMAND ${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${pcdir} pkg-config --modversion folium
                OUTPUT_VARIABLE version OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
if(rc OR NOT version STREQUAL "2.0.0")
  message(FATAL_ERROR "pkg-config reports '${version}'")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${pcdir} pkg-config --cflags --libs folium
                OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE)
separate_arguments(flags UNIX_COMMAND "${flags}")
# Nothing but what pkg-config gives: the compiler's default standard (gnu++17
# for g++ 12) is not enough for the headers, so the flags must carry it.
execute_process(COMMAND c++ ${SOURCE_DIR}/tests/install/consumer/main.cpp ${flags}
                        -o ${build}/consumer-pc RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(rc)
  message(FATAL_ERROR "building with pkg-config flags failed:\n${out}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${prefix}/lib:${prefix}/lib64
                        ${build}/consumer-pc ${build}/out-pc.pdf RESULT_VARIABLE rc)
if(rc OR NOT EXISTS ${build}/out-pc.pdf)
  message(FATAL_ERROR "the consumer built with pkg-config did not write its PDF")
endif()

# Only the public headers are installed (the consumer's <folium/folium.h>
# includes them all): none of the library's internal headers is there.
file(GLOB_RECURSE installed RELATIVE ${prefix}/include ${prefix}/include/folium/*.h)
file(GLOB_RECURSE public RELATIVE ${SOURCE_DIR}/foliumrt/include ${SOURCE_DIR}/foliumrt/include/folium/*.h)
list(APPEND public folium/registration.h)
list(SORT installed)
list(SORT public)
if(NOT installed STREQUAL public)
  message(FATAL_ERROR "installed headers:\n${installed}\nare not the public ones:\n${public}")
endif()

