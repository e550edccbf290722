#pragma once

#include <juce_core/juce_core.h>
#include <atomic>
#include <unistd.h>

/** Creates and returns a new folder under the system's temporary folder whose name holds this
    process's id and a per-process count. ctest runs test processes side by side, and a name that
    is merely unused when checked can be taken by another process before it is created, which
    would let two processes share (and one delete) the same folder. */
inline juce::File makeUniqueTempFolder (const juce::String& stem)
{
    static std::atomic<int> counter { 0 };
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile (stem + "-" + juce::String ((int) getpid()) + "-" + juce::String (++counter));
    folder.deleteRecursively();   // left over from an earlier process with the same id
    folder.createDirectory();
    return folder;
}
