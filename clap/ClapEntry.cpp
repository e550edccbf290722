/*
 * Publishes the module to a CLAP host through the exported clap_entry symbol. The host asks the
 * entry for a factory by id, reads the one descriptor from it and passes that descriptor's id back
 * to create an instance, which ClapPlugin builds. The tables are constant and their functions
 * capture nothing, so the entry's init and deinit have no work to do.
 */
#include "ClapPlugin.h"

#include <clap/entry.h>
#include <clap/plugin-factory.h>

#include <cstring>

// The module's entry point and its factory of one plug-in. Descriptor texts come from the
// plug-in's build settings, so the CLAP, VST3 and standalone deliverables name it alike.
namespace
{
    // The closing nullptr marks the end, since the list carries no count.
    const char* const features[] {
        CLAP_PLUGIN_FEATURE_AUDIO_EFFECT,
        CLAP_PLUGIN_FEATURE_DISTORTION,
        CLAP_PLUGIN_FEATURE_DELAY,
        CLAP_PLUGIN_FEATURE_REVERB,
        CLAP_PLUGIN_FEATURE_PITCH_SHIFTER,
        CLAP_PLUGIN_FEATURE_EQUALIZER,
        nullptr
    };

    const clap_plugin_descriptor_t descriptor {
        CLAP_VERSION_INIT,
        JUCE_STRINGIFY (JucePlugin_CFBundleIdentifier),
        JucePlugin_Name,
        JucePlugin_Manufacturer,
        JucePlugin_ManufacturerWebsite,
        "",
        "",
        JucePlugin_VersionString,
        JucePlugin_Desc,
        const_cast<const char**> (features)
    };

    const clap_plugin_factory_t factory {
        [] (const clap_plugin_factory_t*) -> uint32_t { return 1; },
        [] (const clap_plugin_factory_t*, uint32_t index) -> const clap_plugin_descriptor_t*
        {
            return index == 0 ? &descriptor : nullptr;
        },
        [] (const clap_plugin_factory_t*, const clap_host_t* host, const char* pluginId) -> const clap_plugin_t*
        {
            // The null tests come first because strcmp reads pluginId and the version test reads
            // the host.
            if (host == nullptr || pluginId == nullptr || std::strcmp (pluginId, descriptor.id) != 0
                || ! clap_version_is_compatible (host->clap_version))
                return nullptr;

            return bo::clap::ClapPlugin::create (host, &descriptor);
        }
    };
}

extern "C" CLAP_EXPORT const clap_plugin_entry_t clap_entry {
    CLAP_VERSION_INIT,
    [] (const char*) { return true; },
    [] {},
    [] (const char* factoryId) -> const void*
    {
        return factoryId != nullptr && std::strcmp (factoryId, CLAP_PLUGIN_FACTORY_ID) == 0 ? &factory : nullptr;
    }
};
