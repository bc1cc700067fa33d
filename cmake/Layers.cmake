# The layers the build enforces, from their one table (scripts/layers.txt):
# a build step that fails on an include across a forbidden edge, and a
# check, when configured, that no layer's library links a layer (or Qt) it
# may not use.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(QUARVEL_LAYERS_TABLE ${PROJECT_SOURCE_DIR}/scripts/layers.txt)
set(QUARVEL_LAYERS_CHECK ${PROJECT_SOURCE_DIR}/scripts/check-layers.py)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QUARVEL_LAYERS_TABLE})

# Each layer's folder and what it may use: QUARVEL_LAYERS, and for each
# folder F the list QUARVEL_LAYER_USES_<F> (slashes as underscores).
file(STRINGS ${QUARVEL_LAYERS_TABLE} quarvel_layer_lines REGEX "^[a-z]")
set(QUARVEL_LAYERS)
foreach(line IN LISTS quarvel_layer_lines)
    string(REGEX MATCH "^([a-z/]+):(.*)$" matched "${line}")
    set(folder ${CMAKE_MATCH_1})
    string(REGEX REPLACE "\\([^)]*\\)" "" uses "${CMAKE_MATCH_2}")
    string(REPLACE "," ";" uses "${uses}")
    set(kept)
    foreach(use IN LISTS uses)
        string(STRIP "${use}" use)
        if(use)
            list(APPEND kept "${use}")
        endif()
    endforeach()
    list(APPEND QUARVEL_LAYERS ${folder})
    string(REPLACE "/" "_" key "${folder}")
    set(QUARVEL_LAYER_USES_${key} "${kept}")
endforeach()

# The includes, checked again whenever a layer's file changes.
function(quarvel_check_layer_includes)
    set(sources)
    foreach(folder IN LISTS QUARVEL_LAYERS)
        file(GLOB found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.h
             ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
        list(APPEND sources ${found})
    endforeach()
    set(stamp ${PROJECT_BINARY_DIR}/layers.stamp)
    add_custom_command(OUTPUT ${stamp}
        COMMAND Python3::Interpreter ${QUARVEL_LAYERS_CHECK} --root ${PROJECT_SOURCE_DIR}
                --table ${QUARVEL_LAYERS_TABLE} --stamp ${stamp}
        DEPENDS ${sources} ${QUARVEL_LAYERS_TABLE} ${QUARVEL_LAYERS_CHECK}
        COMMENT "Checking the includes across the layers (scripts/layers.txt)" VERBATIM)
    add_custom_target(quarvel_layers ALL DEPENDS ${stamp})
endfunction()

# The libraries: each target a layer's folder defines links only the layers
# it may use, and Qt only where the table names it.
# The folders this configuration has processed, below `dir`.
function(quarvel_processed_folders dir out)
    set(found ${dir})
    get_property(subdirectories DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(subdirectory IN LISTS subdirectories)
        quarvel_processed_folders(${subdirectory} below)
        list(APPEND found ${below})
    endforeach()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

function(quarvel_check_layer_links)
    quarvel_processed_folders(${PROJECT_SOURCE_DIR} processed)
    foreach(dir IN LISTS processed)
        file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${dir})
        if(NOT folder IN_LIST QUARVEL_LAYERS)
            continue()
        endif()
        string(REPLACE "/" "_" key "${folder}")
        set(uses "${QUARVEL_LAYER_USES_${key}}")
        get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
        foreach(target IN LISTS targets)
            get_target_property(type ${target} TYPE)
            if(NOT type MATCHES "LIBRARY|EXECUTABLE")
                continue()
            endif()
            get_target_property(links ${target} LINK_LIBRARIES)
            if(NOT links)
                continue()
            endif()
            foreach(link IN LISTS links)
                string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
                if(link MATCHES "^Qt6::")
                    set(qt ${uses})
                    list(FILTER qt INCLUDE REGEX "^Qt")
                    if(NOT qt)
                        message(FATAL_ERROR "${target} (${folder}/) links ${link}, but ${folder}/ "
                                            "may not use Qt (scripts/layers.txt)")
                    endif()
                    continue()
                endif()
                if(NOT TARGET ${link})
                    continue()
                endif()
                get_target_property(real ${link} ALIASED_TARGET)
                if(NOT real)
                    set(real ${link})
                endif()
                get_target_property(dir ${real} SOURCE_DIR)
                file(RELATIVE_PATH used ${PROJECT_SOURCE_DIR} ${dir})
                if(used STREQUAL folder OR NOT used IN_LIST QUARVEL_LAYERS)
                    continue()
                endif()
                if(NOT used IN_LIST uses)
                    message(FATAL_ERROR "${target} (${folder}/) links ${link} of ${used}/, which "
                                        "${folder}/ may not use (scripts/layers.txt)")
                endif()
            endforeach()
        endforeach()
    endforeach()
endfunction()
