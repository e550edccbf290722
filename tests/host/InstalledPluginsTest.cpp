#include "ClapHost.h"
#include "HostedPlugin.h"

#include <gtest/gtest.h>

// A host that finds the plug-ins where an install put them: the folders a VST3 host and a CLAP
// host search by default under a user's home folder. .ci/install-check runs this suite after the
// README's user-level install into a throw-away home folder, named by VELLICOR_INSTALL_HOME; the
// normal test run leaves it out (it needs an install to look at).
namespace
{
    /** Makes the install's home folder the process's home while a test scans, as it is for a host
        that user starts (the test program otherwise runs in a temporary home of its own). */
    struct InstallHome
    {
        InstallHome()
        {
            if (const char* installed = std::getenv ("VELLICOR_INSTALL_HOME"))
                folder = installed;

            if (folder.isNotEmpty())
                setenv ("HOME", folder.toRawUTF8(), 1);
        }

        ~InstallHome() { setenv ("HOME", ownHome.toRawUTF8(), 1); }

        const juce::String ownHome { std::getenv ("HOME") };
        juce::String folder;
    };

    juce::File home() { return juce::File::getSpecialLocation (juce::File::userHomeDirectory); }

    /** The folders a CLAP host searches on Linux: ~/.clap, /usr/lib/clap and those in CLAP_PATH. */
    juce::Array<juce::File> clapFolders()
    {
        juce::Array<juce::File> folders { home().getChildFile (".clap"), juce::File ("/usr/lib/clap") };

        if (const char* extra = std::getenv ("CLAP_PATH"))
            for (const auto& folder : juce::StringArray::fromTokens (extra, ":", ""))
                if (folder.isNotEmpty())
                    folders.add (juce::File (folder));

        return folders;
    }
}

TEST (InstalledPlugins, AVst3HostFindsAndLoadsTheBundleInItsDefaultFolders)
{
    InstallHome installHome;
    ASSERT_TRUE (installHome.folder.isNotEmpty()) << "VELLICOR_INSTALL_HOME names no install";
    juce::VST3PluginFormat vst3;
    const auto found = vst3.searchPathsForPlugins (vst3.getDefaultLocationsToSearch(), true, false);
    const auto bundle = home().getChildFile (".vst3/vellicor2.vst3");
    ASSERT_TRUE (found.contains (bundle.getFullPathName())) << "searched " << vst3.getDefaultLocationsToSearch().toString()
                                                           << ", found: " << found.joinIntoString (", ");

    juce::OwnedArray<juce::PluginDescription> types;
    vst3.findAllTypesForFile (types, bundle.getFullPathName());
    ASSERT_EQ (types.size(), 1);
    EXPECT_EQ (types[0]->name, "vellicor2");
    EXPECT_EQ (types[0]->version, "2.05");

    juce::AudioPluginFormatManager formats;
    formats.addFormat (new juce::VST3PluginFormat());
    juce::String error;
    auto instance = formats.createPluginInstance (*types[0], 48000.0, 256, error);
    ASSERT_NE (instance, nullptr) << error;
    instance->prepareToPlay (48000.0, 256);
    EXPECT_TRUE (hosttest::processesFiniteAudio (*instance));
    instance->releaseResources();
}

TEST (InstalledPlugins, AClapHostFindsAndLoadsTheModuleInItsSearchPath)
{
    InstallHome installHome;
    ASSERT_TRUE (installHome.folder.isNotEmpty()) << "VELLICOR_INSTALL_HOME names no install";
    juce::File module;

    for (const auto& folder : clapFolders())
        if (folder.getChildFile ("vellicor2.clap").existsAsFile())
        {
            module = folder.getChildFile ("vellicor2.clap");
            break;
        }

    ASSERT_TRUE (module.existsAsFile()) << "no vellicor2.clap in ~/.clap, /usr/lib/clap or CLAP_PATH";
    EXPECT_TRUE (module.isAChildOf (home())) << module.getFullPathName();

    claphost::Module loaded (module.getFullPathName().toStdString());
    ASSERT_TRUE (loaded.isLoaded()) << loaded.error;
    ASSERT_NE (loaded.descriptor(), nullptr);
    EXPECT_STREQ (loaded.descriptor()->id, "com.brevantolsker.vellicor2");
    EXPECT_STREQ (loaded.descriptor()->version, "2.05");

    claphost::Host host;
    claphost::Instance instance (loaded, host);
    ASSERT_TRUE (instance.isValid());
    EXPECT_TRUE (instance.activate (48000.0, 256));
}
