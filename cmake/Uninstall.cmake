# Undoes the last `cmake --install` from a build folder: removes every file its install_manifest.txt
# lists, then the VST3 bundle's folders once no file is left in them. Folders shared with other
# software (bin, share/applications, the icon theme, ~/.vst3) stay. The manifest lists the final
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
set(bundles)
foreach(file IN LISTS installed_files)
    set(file "$ENV{DESTDIR}${file}")
    if(EXISTS "${file}" OR IS_SYMLINK "${file}")
        message(STATUS "Removing: ${file}")
        file(REMOVE "${file}")
    else()
        message(STATUS "Already gone: ${file}")
    endif()

    if(file MATCHES "^(.*/vellicor2\\.vst3)/")
        list(APPEND bundles "${CMAKE_MATCH_1}")
    endif()
endforeach()

list(REMOVE_DUPLICATES bundles)
foreach(bundle IN LISTS bundles)
    if(IS_DIRECTORY "${bundle}")
        file(GLOB_RECURSE left LIST_DIRECTORIES false "${bundle}/*")
        if(left STREQUAL "")
            message(STATUS "Removing: ${bundle}")
            file(REMOVE_RECURSE "${bundle}")
        else()
            message(STATUS "Kept ${bundle}: it holds files this install did not put there")
        endif()
    endif()
endforeach()
