# Undoes the last `cmake --install` from a build folder: removes every file its install_manifest.txt
# lists, then our own folders (the VST3 bundle, share/doc/vellicor2) once no file is left in them.
# Folders shared with other software (bin, share/applications, the icon theme, ~/.vst3) stay. The manifest lists the final
# paths: an install staged with DESTDIR is undone with the same DESTDIR.
#   cmake -P cmake/Uninstall.cmake                        (the manifest of build/release)
#   cmake -DMANIFEST=<build folder>/install_manifest.txt -P cmake/Uninstall.cmake
if(NOT DEFINED MANIFEST)
    set(MANIFEST build/release/install_manifest.txt)
endif()
if(NOT EXISTS "${MANIFEST}")
    message(FATAL_ERROR "${MANIFEST} not found: nothing was installed from that build folder")
endif()

file(STRINGS "${MANIFEST}" installed_files)
set(own_folders)
foreach(file IN LISTS installed_files)
    set(file "$ENV{DESTDIR}${file}")
    if(EXISTS "${file}" OR IS_SYMLINK "${file}")
        message(STATUS "Removing: ${file}")
        file(REMOVE "${file}")
    else()
        message(STATUS "Already gone: ${file}")
    endif()

    if(file MATCHES "^(.*/vellicor2\\.vst3|.*/doc/vellicor2)/")
        list(APPEND own_folders "${CMAKE_MATCH_1}")
    endif()
endforeach()

list(REMOVE_DUPLICATES own_folders)
foreach(folder IN LISTS own_folders)
    if(IS_DIRECTORY "${folder}")
        file(GLOB_RECURSE left LIST_DIRECTORIES false "${folder}/*")
        if(left STREQUAL "")
            message(STATUS "Removing: ${folder}")
            file(REMOVE_RECURSE "${folder}")
        else()
            message(STATUS "Kept ${folder}: it holds files this install did not put there")
        endif()
    endif()
endforeach()
