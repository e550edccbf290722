#pragma once

#include <cstdlib>
#include <string>

/** The plug-ins the host tests load: the ones this build made, or the copies named by the
    environment variables VELLICOR_VST3_BUNDLE and VELLICOR_CLAP_MODULE (CI points them at a
    staged `cmake --install`, so the installed files are loaded as a host finds them). */
namespace hosttest
{
    inline std::string pluginPath (const char* environmentVariable, const char* built)
    {
        const char* chosen = std::getenv (environmentVariable);
        return chosen != nullptr && *chosen != 0 ? chosen : built;
    }

    inline std::string vst3Bundle() { return pluginPath ("VELLICOR_VST3_BUNDLE", VELLICOR_VST3_BUNDLE); }
    inline std::string clapModule() { return pluginPath ("VELLICOR_CLAP_MODULE", VELLICOR_CLAP_MODULE); }
}
