# The layers of the build, lowest first, and the check that keeps them apart.
#
# A source file of a layer may include the headers of its own folder and of the layers that its
# target links directly (its link line declares every dependency), and only of layers that sit
# below its own. quilmark_check_layers() writes what the configuration says (each layer's
# targets, their sources and direct links) for cmake/CheckLayers.cmake, which a CTest runs over
# the sources as they are.
set(QUILMARK_LAYER_ORDER
    common rombuilder lzh platform platform/qt romlib rebuild grfx logo picture app cli desktop
    web tools)

# quilmark_layer_target(TARGET): TARGET is built from the sources of the folder it is defined in
# (that folder must be one of QUILMARK_LAYER_ORDER).
function(quilmark_layer_target target)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set_property(GLOBAL APPEND PROPERTY QUILMARK_LAYER_TARGETS "${folder}|${target}")
endfunction()

# Writes the layer map into FILE: QM_LAYER_ORDER, QM_LAYER_FOLDERS (those with a target here),
# and for each target QM_TARGET_<n>_FOLDER, _SOURCES and _LINKS (the folders of the layer
# targets it links directly).
function(quilmark_write_layer_map file)
  get_property(entries GLOBAL PROPERTY QUILMARK_LAYER_TARGETS)
  set(names "")
  foreach(entry ${entries})
    string(REPLACE "|" ";" pair "${entry}")
    list(GET pair 1 target)
    list(GET pair 0 folder)
    set(folder_of_${target} ${folder})
    list(APPEND names ${target})
  endforeach()
  set(out "set(QM_LAYER_ORDER \"${QUILMARK_LAYER_ORDER}\")\n")
  set(folders "")
  set(n 0)
  foreach(target ${names})
    set(folder ${folder_of_${target}})
    list(APPEND folders ${folder})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(links ${target} INTERFACE_LINK_LIBRARIES)
      set(sources "")
    else()
      get_target_property(links ${target} LINK_LIBRARIES)
      get_target_property(sources ${target} SOURCES)
    endif()
    set(link_folders "")
    foreach(link ${links})
      if(DEFINED folder_of_${link})
        list(APPEND link_folders ${folder_of_${link}})
      endif()
    endforeach()
    set(abs "")
    foreach(source ${sources})
      get_filename_component(path ${source} ABSOLUTE BASE_DIR ${PROJECT_SOURCE_DIR}/${folder})
      list(APPEND abs ${path})
    endforeach()
    string(APPEND out "set(QM_TARGET_${n}_NAME \"${target}\")\n")
    string(APPEND out "set(QM_TARGET_${n}_FOLDER \"${folder}\")\n")
    string(APPEND out "set(QM_TARGET_${n}_SOURCES \"${abs}\")\n")
    string(APPEND out "set(QM_TARGET_${n}_LINKS \"${link_folders}\")\n")
    math(EXPR n "${n} + 1")
  endforeach()
  list(REMOVE_DUPLICATES folders)
  string(APPEND out "set(QM_TARGET_COUNT ${n})\n")
  string(APPEND out "set(QM_LAYER_FOLDERS \"${folders}\")\n")
  file(GENERATE OUTPUT ${file} CONTENT "${out}")
endfunction()

# The map, and the CTest that checks the sources against it.
function(quilmark_check_layers)
  set(map ${PROJECT_BINARY_DIR}/quilmark_layers.cmake)
  quilmark_write_layer_map(${map})
  if(QUILMARK_TESTS)
    add_test(NAME Layers.EveryIncludeIsOfALinkedLayerBelow
             COMMAND ${CMAKE_COMMAND} -DMAP=${map} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
                     -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake)
  endif()
endfunction()
