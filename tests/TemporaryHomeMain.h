#pragma once

#include "UniqueTempFolder.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

namespace testutil
{

/** The body of a test program's main: the process gets its own user folder (a new folder of the
    given name in the temporary directory, removed at the end), so no test ever reads or writes
    the real settings; then every test runs with the framework initialised. */
inline int runTestsWithTemporaryHome (int argc, char** argv, const char* folderName)
{
    const auto home = makeUniqueTempFolder (folderName);
    // The framework finds the user application-data folder under $HOME/.config on Linux.
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);

    ::testing::InitGoogleTest (&argc, argv);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    home.deleteRecursively();
    return result;
}

} // namespace testutil
