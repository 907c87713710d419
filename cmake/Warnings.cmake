# The compiler warnings every target of the project is built with, in one place:
# the interface target zunpako_warnings, which each library, executable, tool,
# test and benchmark links PRIVATE, so the flags reach the project's own sources
# and nothing that merely links a target. ZUNPAKO_WERROR turns the warnings into
# errors (the CI build and its sanitizer build: make passes ZUNPAKO_WERROR on).
#   zunpako_require_warnings(<folder>) fails the configuration when a target
#                                      made under <folder> does not link it
option(ZUNPAKO_WERROR "Treat compiler warnings as errors" OFF)

if(NOT TARGET zunpako_warnings)
    add_library(zunpako_warnings INTERFACE)
    target_compile_options(zunpako_warnings INTERFACE
        -Wall -Wextra
        $<$<BOOL:${ZUNPAKO_WERROR}>:-Werror>)
endif()

function(_zunpako_targets_under folder out_var)
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    foreach(subfolder IN LISTS subfolders)
        _zunpako_targets_under(${subfolder} more)
        list(APPEND targets ${more})
    endforeach()
    set(${out_var} ${targets} PARENT_SCOPE)
endfunction()

function(zunpako_require_warnings folder)
    _zunpako_targets_under(${folder} targets)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
            continue()
        endif()
        get_target_property(links ${target} LINK_LIBRARIES)
        if(NOT "zunpako_warnings" IN_LIST links)
            message(FATAL_ERROR "${target} does not link zunpako_warnings: "
                "add target_link_libraries(${target} PRIVATE zunpako_warnings)")
        endif()
    endforeach()
endfunction()
