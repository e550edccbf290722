# The VST3 wrapper of Debian's JUCE 7.0.5 reads a damaged state out of bounds and allocates in
# every process call (see cmake/patches/juce7-vst3-wrapper.patch). The framework is compiled from
# source into the plug-in, so the VST3 target compiles its wrapper from a build-time copy of the
# juce_audio_plugin_client module with that patch applied, beside a patched copy of the one
# juce_audio_processors header the patch changes. The installed modules are never changed.

function(vellicor_use_patched_vst3_wrapper)
    set(source_dir "${JUCE_MODULES_DIR}/juce_audio_plugin_client")
    set(copy_parent "${CMAKE_BINARY_DIR}/patched-juce-modules")
    set(copy_dir "${copy_parent}/juce_audio_plugin_client")
    set(common_header "juce_audio_processors/format_types/juce_VST3Common.h")
    set(patch_file "${CMAKE_SOURCE_DIR}/cmake/patches/juce7-vst3-wrapper.patch")
    set(stamp_file "${copy_parent}/patch.stamp")

    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${patch_file}")

    # Copy and patch again only when the patch or an installed source changed, so the wrapper is
    # not recompiled after every configure.
    file(SHA256 "${patch_file}" patch_hash)
    file(SHA256 "${source_dir}/VST3/juce_VST3_Wrapper.cpp" wrapper_hash)
    file(SHA256 "${JUCE_MODULES_DIR}/${common_header}" header_hash)
    set(stamp "${patch_hash} ${wrapper_hash} ${header_hash} ${source_dir}")
    set(old_stamp "")

    if(EXISTS "${stamp_file}")
        file(READ "${stamp_file}" old_stamp)
    endif()

    if(NOT old_stamp STREQUAL stamp OR NOT EXISTS "${copy_dir}/VST3/juce_VST3_Wrapper.cpp"
       OR NOT EXISTS "${copy_parent}/${common_header}")
        file(REMOVE_RECURSE "${copy_dir}" "${copy_parent}/juce_audio_processors")
        file(COPY "${source_dir}" DESTINATION "${copy_parent}")
        get_filename_component(header_dir "${copy_parent}/${common_header}" DIRECTORY)
        file(COPY "${JUCE_MODULES_DIR}/${common_header}" DESTINATION "${header_dir}")

        find_program(VELLICOR_PATCH_EXECUTABLE patch REQUIRED)
        execute_process(
            COMMAND "${VELLICOR_PATCH_EXECUTABLE}" -p1 --forward --batch --input "${patch_file}"
            WORKING_DIRECTORY "${copy_parent}"
            RESULT_VARIABLE result
            OUTPUT_VARIABLE output
            ERROR_VARIABLE output)

        if(NOT result EQUAL 0)
            file(REMOVE_RECURSE "${copy_dir}" "${copy_parent}/juce_audio_processors")
            message(FATAL_ERROR "The VST3 wrapper patch does not apply to ${source_dir}:\n${output}")
        endif()

        file(WRITE "${stamp_file}" "${stamp}")
    endif()

    # The VST3 wrapper target lists the module's VST3 source; point it at the patched copy.
    get_target_property(sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
    set(patched_sources "")

    foreach(source IN LISTS sources)
        string(REPLACE "${source_dir}/" "${copy_dir}/" patched "${source}")
        list(APPEND patched_sources "${patched}")
    endforeach()

    if(patched_sources STREQUAL sources)
        message(FATAL_ERROR "The VST3 wrapper target does not compile ${source_dir}: cannot use the patched copy")
    endif()

    set_target_properties(juce_audio_plugin_client_VST3 PROPERTIES INTERFACE_SOURCES "${patched_sources}")
    message(STATUS "VST3 wrapper compiled from the patched copy in ${copy_dir}")
endfunction()
