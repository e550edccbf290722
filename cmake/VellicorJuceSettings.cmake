# Framework settings shared by every target that compiles or includes the framework modules.

set(VELLICOR_JUCE_MODULES
    juce_core juce_events juce_data_structures juce_graphics juce_gui_basics juce_gui_extra
    juce_audio_basics juce_audio_devices juce_audio_formats juce_audio_processors juce_audio_utils
    juce_dsp juce_audio_plugin_client)

set(VELLICOR_JUCE_DEFINITIONS
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=1
    JUCE_USE_MP3AUDIOFORMAT=1
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

function(vellicor_apply_juce_settings target)
    target_compile_definitions(${target} PUBLIC ${VELLICOR_JUCE_DEFINITIONS})
endfunction()

# The shared-code library compiles the modules privately; consumers only need the headers, the
# module-availability flags and the plug-in's own definitions.
function(vellicor_export_juce_usage target)
    target_include_directories(${target} INTERFACE
        ${JUCE_MODULES_DIR}
        $<TARGET_PROPERTY:${target},JUCE_GENERATED_SOURCES_DIRECTORY>/JuceHeader)
    foreach(module IN LISTS VELLICOR_JUCE_MODULES)
        target_compile_definitions(${target} INTERFACE JUCE_MODULE_AVAILABLE_${module}=1)
    endforeach()
    target_compile_definitions(${target} INTERFACE
        JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
        $<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>)
    find_package(Threads REQUIRED)
    target_link_libraries(${target} INTERFACE Threads::Threads ${CMAKE_DL_LIBS})
endfunction()
