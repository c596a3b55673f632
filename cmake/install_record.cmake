# install_record.cmake -- the record that "make uninstall" (scripts/uninstall.sh) undoes:
# every file and link an install put in place and every folder it made, one record per
# destination root (DESTDIR followed by the prefix, as given), kept in the build tree.
#
# The install script includes it (cli/CMakeLists.txt):
#   eon_install_begin(RECORDS FOLDER...)  first: makes each FOLDER (below the prefix)
#                                         that is missing, noting each folder it makes,
#                                         the prefix's own included
#   eon_install_end()                     last: adds what was installed to the root's
#                                         record in RECORDS
# A record holds lines "root ROOT", then "file PATH" and "folder PATH", PATH as
# installed (DESTDIR included). An install into a root recorded before adds to its
# record, so that a folder made by the first install stays noted as eon's.

function(eon_install_begin records)
    set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
    set(made "")
    foreach(folder IN LISTS ARGN)
        # A folder missing now, and every missing folder above it, is made here.
        set(path "${root}/${folder}")
        while(NOT IS_DIRECTORY "${path}")
            list(APPEND made "${path}")
            get_filename_component(path "${path}" DIRECTORY)
        endwhile()
        file(MAKE_DIRECTORY "${root}/${folder}")
    endforeach()
    set_property(GLOBAL PROPERTY EON_INSTALL_RECORDS "${records}")
    set_property(GLOBAL PROPERTY EON_INSTALL_FOLDERS_MADE "${made}")
endfunction()

function(eon_install_end)
    set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
    get_property(records GLOBAL PROPERTY EON_INSTALL_RECORDS)
    get_property(made GLOBAL PROPERTY EON_INSTALL_FOLDERS_MADE)
    string(MD5 key "${root}")
    set(record "${records}/${key}.txt")
    set(lines "root ${root}")
    if(EXISTS "${record}")
        file(STRINGS "${record}" lines)
    endif()
    # The manifest names installed paths without DESTDIR.
    foreach(path IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
        list(APPEND lines "file $ENV{DESTDIR}${path}")
    endforeach()
    foreach(path IN LISTS made)
        list(APPEND lines "folder ${path}")
    endforeach()
    list(REMOVE_DUPLICATES lines)
    list(JOIN lines "\n" text)
    file(MAKE_DIRECTORY "${records}")
    file(WRITE "${record}" "${text}\n")
endfunction()
