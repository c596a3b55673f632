# eonConfig.cmake -- find_package(eon): the imported targets of an installed libeon.
#   eon::eon         the shared library (libeon.so.0), or the static one where there
#                    is no shared one (Windows)
#   eon::eon_static  the static library (libeon.a)
include(CMakeFindDependencyMacro)
find_dependency(Threads)
get_filename_component(_eon_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
if(NOT TARGET eon::eon_static)
    add_library(eon::eon_static STATIC IMPORTED)
    set_target_properties(eon::eon_static PROPERTIES
        IMPORTED_LOCATION "${_eon_prefix}/lib/libeon.a"
        INTERFACE_INCLUDE_DIRECTORIES "${_eon_prefix}/include"
        INTERFACE_LINK_LIBRARIES "Threads::Threads;stdc++")
endif()
if(NOT TARGET eon::eon)
    if(EXISTS "${_eon_prefix}/lib/libeon.so.0")
        add_library(eon::eon SHARED IMPORTED)
        set_target_properties(eon::eon PROPERTIES
            IMPORTED_LOCATION "${_eon_prefix}/lib/libeon.so.0"
            IMPORTED_SONAME "libeon.so.0"
            INTERFACE_INCLUDE_DIRECTORIES "${_eon_prefix}/include")
    else()
        add_library(eon::eon ALIAS eon::eon_static)
    endif()
endif()
unset(_eon_prefix)
