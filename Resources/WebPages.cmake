# The application's web pages and the npm libraries they load, as Qt resources of a target.
# The libraries come from Resources/node_modules, which scripts/install-deps fills with "npm ci".

set(VESK_WEB_MODULES ${CMAKE_CURRENT_LIST_DIR}/node_modules)

# The graph page: qrc:/graph/graph.html with its script, cytoscape and the fcose force layout
# (with the two layout libraries it stands on) under qrc:/graph/lib/.
function(vesk_add_graph_page target)
  set(_libs
      cytoscape/dist/cytoscape.umd.js
      layout-base/layout-base.js
      cose-base/cose-base.js
      cytoscape-fcose/cytoscape-fcose.js)
  set(_files)
  foreach(_lib IN LISTS _libs)
    set(_path ${VESK_WEB_MODULES}/${_lib})
    if(NOT EXISTS ${_path})
      message(FATAL_ERROR "The graph page's web library ${_lib} is missing from Resources/node_modules. "
                          "Run scripts/install-deps (it runs \"npm ci\" in Resources/), then configure again.")
    endif()
    get_filename_component(_name ${_lib} NAME)
    if(_name STREQUAL "cytoscape.umd.js")
      set(_name cytoscape.js)
    endif()
    set_source_files_properties(${_path} PROPERTIES QT_RESOURCE_ALIAS lib/${_name})
    list(APPEND _files ${_path})
  endforeach()
  foreach(_own graph.html graph.js)
    set(_path ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/graph/${_own})
    set_source_files_properties(${_path} PROPERTIES QT_RESOURCE_ALIAS ${_own})
    list(APPEND _files ${_path})
  endforeach()
  qt_add_resources(${target} vesk_graph_page PREFIX /graph FILES ${_files})
endfunction()
