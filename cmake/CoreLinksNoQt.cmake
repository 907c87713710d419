# The core is plain C++: zunpako_core and whatever is built to test it without
# a display must link no Qt, and no core source may include a Qt header. The
# check runs when the build is configured, so a stray link or include stops the
# build instead of going unnoticed until the core tests need a display.

function(_zunpako_collect_links target out_var)
    set(seen ${${out_var}})
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
        get_target_property(links ${target} ${property})
        if(NOT links)
            continue()
        endif()
        foreach(link IN LISTS links)
            # $<LINK_ONLY:x> and friends wrap a target name.
            string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
            if(link MATCHES "^::@")  # a marker CMake puts around links made from another folder
                continue()
            endif()
            if(link IN_LIST seen)
                continue()
            endif()
            list(APPEND seen ${link})
            if(TARGET ${link})
                _zunpako_collect_links(${link} seen)
            endif()
        endforeach()
    endforeach()
    set(${out_var} ${seen} PARENT_SCOPE)
endfunction()

# Fails the configuration when a target links Qt, directly or through another target.
function(zunpako_require_no_qt)
    foreach(target IN LISTS ARGN)
        if(NOT TARGET ${target})
            continue()
        endif()
        set(links "")
        _zunpako_collect_links(${target} links)
        foreach(link IN LISTS links)
            if(link MATCHES "^Qt[0-9]*::" OR link MATCHES "libQt[0-9]")
                message(FATAL_ERROR "${target} is core code and must not link Qt, but links ${link}")
            endif()
        endforeach()
    endforeach()
endfunction()

# Fails the configuration when a source under `folder` includes a Qt header.
function(zunpako_require_no_qt_includes folder)
    file(GLOB_RECURSE sources "${folder}/*.h" "${folder}/*.cpp")
    foreach(source IN LISTS sources)
        file(STRINGS "${source}" qt_includes REGEX "^[ \t]*#[ \t]*include[ \t]*<(Q|qt|Qt)")
        if(qt_includes)
            message(FATAL_ERROR "${source} is core code and must not include Qt: ${qt_includes}")
        endif()
    endforeach()
endfunction()
