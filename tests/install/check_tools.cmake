# Installs the built tree into a scratch prefix and runs the installed tools
# from there, with nothing but their own run paths to find the libraries:
# foliumdt-info must find the installed plug-in by itself, and folium must
# render a description.
set(prefix ${BINARY_DIR}/install-tools/prefix)
file(REMOVE_RECURSE ${BINARY_DIR}/install-tools)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BINARY_DIR} --prefix ${prefix} RESULT_VARIABLE rc OUTPUT_QUIET)
if(rc)
  message(FATAL_ERROR "cmake --install failed")
endif()
foreach(file bin/folium bin/foliumdt-info include/folium/registration.h
             share/doc/folium/json-format.md share/doc/folium/folium-document.schema.json
             share/doc/folium/json-examples/images.json share/doc/folium/json-examples/photo.jpg)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "${file} was not installed")
  endif()
endforeach()
file(GLOB_RECURSE plugin ${prefix}/*/folium/foliumdt.so)
if(NOT plugin)
  message(FATAL_ERROR "the plug-in was not installed under lib/folium")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH ${prefix}/bin/foliumdt-info
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(rc OR NOT out MATCHES "plug-in: +${plugin}\n" OR NOT out MATCHES "component: +TFolium\n")
  message(FATAL_ERROR "the installed foliumdt-info did not show the installed plug-in:\n${out}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH ${prefix}/bin/folium render
                        ${SOURCE_DIR}/docs/json-examples/images.json -o ${BINARY_DIR}/install-tools/images.pdf
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(rc OR NOT EXISTS ${BINARY_DIR}/install-tools/images.pdf)
  message(FATAL_ERROR "the installed folium did not render:\n${out}")
endif()

# The installed Python package imports from the prefix and renders.
if(PYTHON)
  if(IS_ABSOLUTE "${PYTHON_DIR}")
    message(STATUS "the Python package is installed outside the prefix (${PYTHON_DIR}): not checked")
    return()
  endif()
  set(site ${prefix}/${PYTHON_DIR})
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH PYTHONPATH=${site} PYTHONDONTWRITEBYTECODE=1
                          ${PYTHON} -c "import sys, folium; assert folium.__file__.startswith(sys.argv[1]), folium.__file__; folium.render(sys.argv[2], sys.argv[3])"
                          ${site} ${SOURCE_DIR}/docs/json-examples/images.json ${BINARY_DIR}/install-tools/images-python.pdf
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(rc OR NOT EXISTS ${BINARY_DIR}/install-tools/images-python.pdf)
    message(FATAL_ERROR "the installed Python package did not render:\n${out}")
  endif()
endif()
