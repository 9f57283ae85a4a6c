# The brand's symbols and face as Qt resources of a target, taken from Resources/node_modules
# (scripts/install-deps fills it with "npm ci"):
#   qrc:/brand/symbols/<name>.svg  the lucide icons the symbol table (Brand/Symbols.cpp) names
#   qrc:/brand/fonts/*.woff        the Fredoka weights 300 to 700, Latin and Latin Extended

set(VESK_BRAND_MODULES ${CMAKE_CURRENT_LIST_DIR}/node_modules)

function(vesk_add_brand_resources target)
  # Keep in step with the table in File_Veskaroon/Brand/Symbols.cpp (a test loads every entry).
  set(_icons
      arrow-up badge-check braces brain calendar chart-column check chevron-down chevron-right
      circle-alert circle-arrow-up circle-check circle-dashed circle-ellipsis circle-equal
      circle-minus circle-plus circle-question-mark circle-stop circle-user clock cloud cloud-check copy crosshair droplet
      eye-off file file-question-mark file-text files film folder hand hard-drive-download history
      inbox info landmark laptop layers layout-grid link list-checks list-filter loader lock maximize-2
      messages-square message-circle-warning package plus pointer puzzle rotate-cw scan-eye search
      shapes share shield shield-check shuffle sliders-horizontal square square-arrow-out-up-right square-pen
      square-stack table text-quote trash-2 triangle-alert trophy utensils wand-sparkles waves
      waypoints folder-cog settings)
  set(_files)
  foreach(_icon IN LISTS _icons)
    set(_path ${VESK_BRAND_MODULES}/lucide-static/icons/${_icon}.svg)
    if(NOT EXISTS ${_path})
      message(FATAL_ERROR "The symbol ${_icon} is missing from Resources/node_modules/lucide-static. "
                          "Run scripts/install-deps (it runs \"npm ci\" in Resources/), then configure again.")
    endif()
    set_source_files_properties(${_path} PROPERTIES QT_RESOURCE_ALIAS symbols/${_icon}.svg)
    list(APPEND _files ${_path})
  endforeach()
  foreach(_subset latin latin-ext)
    foreach(_weight 300 400 500 600 700)
      set(_name fredoka-${_subset}-${_weight}-normal.woff)
      set(_path ${VESK_BRAND_MODULES}/@fontsource/fredoka/files/${_name})
      if(NOT EXISTS ${_path})
        message(FATAL_ERROR "The brand font ${_name} is missing from Resources/node_modules/@fontsource/fredoka. "
                            "Run scripts/install-deps (it runs \"npm ci\" in Resources/), then configure again.")
      endif()
      set_source_files_properties(${_path} PROPERTIES QT_RESOURCE_ALIAS fonts/${_name})
      list(APPEND _files ${_path})
    endforeach()
  endforeach()
  qt_add_resources(${target} vesk_brand PREFIX /brand FILES ${_files})
endfunction()
