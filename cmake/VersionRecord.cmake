# The version record the executable carries in its .zunpako_version section,
# for the program's build and for the fuzz targets' project, which makes its
# seeds from the same record.
#
# The version is written once, in project() of the top CMakeLists.txt. This
# module reads it from there, so a project of its own (the fuzz targets') gets
# the same number; in the program's build it must equal PROJECT_VERSION.
#   ZUNPAKO_VERSION                  "a.b.c.d"
#   ZUNPAKO_VERSION_MAJOR ... _TWEAK its four parts
#   zunpako_add_version_record(<var>) the rule that makes the record; <var>
#                                    receives the record's path

cmake_path(GET CMAKE_CURRENT_LIST_DIR PARENT_PATH ZUNPAKO_TOP_DIR)

file(STRINGS "${ZUNPAKO_TOP_DIR}/CMakeLists.txt" _zunpako_project_line
    REGEX "^project\\(Zunpako VERSION ")
if(NOT _zunpako_project_line MATCHES "VERSION ([0-9]+)\\.([0-9]+)\\.([0-9]+)\\.([0-9]+)[ )]")
    message(FATAL_ERROR "The top CMakeLists.txt has no \"project(Zunpako VERSION a.b.c.d ...)\" line")
endif()
set(ZUNPAKO_VERSION_MAJOR ${CMAKE_MATCH_1})
set(ZUNPAKO_VERSION_MINOR ${CMAKE_MATCH_2})
set(ZUNPAKO_VERSION_PATCH ${CMAKE_MATCH_3})
set(ZUNPAKO_VERSION_TWEAK ${CMAKE_MATCH_4})
set(ZUNPAKO_VERSION "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}.${CMAKE_MATCH_3}.${CMAKE_MATCH_4}")
if(DEFINED Zunpako_VERSION AND NOT Zunpako_VERSION STREQUAL ZUNPAKO_VERSION)
    message(FATAL_ERROR "The version read from project() is ${ZUNPAKO_VERSION}, PROJECT_VERSION is ${Zunpako_VERSION}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${ZUNPAKO_TOP_DIR}/CMakeLists.txt")

# MakeVersionRecord turns resources/version.txt.in, the version filled in,
# into the record's bytes.
function(zunpako_add_version_record out)
    if(NOT TARGET MakeVersionRecord)
        add_executable(MakeVersionRecord ${ZUNPAKO_TOP_DIR}/tools/MakeVersionRecord.cpp)
        set_target_properties(MakeVersionRecord PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
        target_link_libraries(MakeVersionRecord PRIVATE zunpako_warnings)
    endif()
    set(input ${CMAKE_CURRENT_BINARY_DIR}/version.txt)
    configure_file(${ZUNPAKO_TOP_DIR}/resources/version.txt.in ${input} @ONLY)
    set(record ${CMAKE_CURRENT_BINARY_DIR}/version_record.bin)
    add_custom_command(OUTPUT ${record}
        COMMAND MakeVersionRecord ${input} ${record}
        DEPENDS MakeVersionRecord ${input}
        COMMENT "Making the version record"
        VERBATIM)
    set(${out} ${record} PARENT_SCOPE)
endfunction()
