# One static library per folder, made of the sources lying in it.
# A logic library links no Qt Widgets; a forms library may.
function(tavix_library name)
    cmake_parse_arguments(ARG "WIDGETS" "" "DEPS" ${ARGN})
    file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    # The programs' entry files build the executables, never a library.
    list(REMOVE_ITEM _src ${PROJECT_SOURCE_DIR}/installer/main.cpp)
    if(NOT _src)
        set(_src ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
    endif()
    add_library(${name} STATIC ${_src})
    tavix_moc_on_new_files(${name} "${_src}")
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC Qt6::Core Qt6::Gui Qt6::Sql ${ARG_DEPS})
    if(ARG_WIDGETS)
        target_link_libraries(${name} PUBLIC Qt6::Widgets)
        tavix_pch(${name} widgets <QtWidgets>)
    else()
        tavix_pch(${name} logic)
    endif()
endfunction()

# Precompiled Qt headers. Targets of one kind share the precompiled header that the first of them big enough
# to gain from one makes, so the Qt headers are compiled once a kind, not once a target.
# Kinds: "logic" and "widgets" libraries, "tests" programs.
function(tavix_pch name kind)
    get_property(_maker GLOBAL PROPERTY TAVIX_PCH_${kind})
    if(_maker)
        target_precompile_headers(${name} REUSE_FROM ${_maker})
        return()
    endif()
    get_target_property(_src ${name} SOURCES)
    list(FILTER _src INCLUDE REGEX "\\.cpp$")
    list(LENGTH _src _n)
    if(_n GREATER 3)
        target_precompile_headers(${name} PRIVATE <QtCore> <QtGui> <QtSql> <vector> <optional> ${ARGN})
        set_property(GLOBAL PROPERTY TAVIX_PCH_${kind} ${name})
    endif()
endfunction()

# Ninja's moc step only knows the headers it saw last time: when a file comes or goes, drop its stamp so
# moc runs again (otherwise a new QObject class links without its moc code).
function(tavix_moc_on_new_files target sources)
    set(_listfile ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.txt)
    list(JOIN sources "\n" _list)
    set(_old "")
    if(EXISTS ${_listfile})
        file(READ ${_listfile} _old)
    endif()
    if(NOT _old STREQUAL _list)
        file(WRITE ${_listfile} "${_list}")
        file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
    endif()
endfunction()
