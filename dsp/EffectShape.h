#pragma once

#include "blocks/ModulatedParameter.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

namespace bo::dsp
{

/** Stores the largest absolute sample of one block (one or two channels) into a meter peak that a
    panel reads without a lock. A non-finite block keeps the previous value. */
inline void storeBlockPeak (std::atomic<float>& target, const float* left, const float* right, int numSamples) noexcept
{
    float p = 0.0f;

    for (int i = 0; i < numSamples; ++i)
        p = std::max (p, std::abs (left[i]));

    if (right != nullptr)
        for (int i = 0; i < numSamples; ++i)
            p = std::max (p, std::abs (right[i]));

    if (std::isfinite (p))
        target.store (p, std::memory_order_relaxed);
}

/** Compares two parameter ids or suffixes without building strings (audio-thread safe). */
inline bool sameId (const char* a, const char* b) noexcept
{
    return std::strcmp (a, b) == 0;
}

/** For effects that keep their own listener registrations: gives each (id, record) pair the
    tree's current value of its id and binds the record to the id (range and modulation). */
template <typename Id>
void pullAndBind (juce::AudioProcessorValueTreeState& tree, const std::vector<std::pair<Id, ModulatedParameter*>>& records)
{
    for (const auto& [paramId, record] : records)
    {
        if (auto* raw = tree.getRawParameterValue (paramId))
            record->setRawValue (raw->load());

        record->attach (&tree, paramId);
    }
}

/** One effect's registrations as a listener of its parameter ids: attaching again first removes
    the old registrations, so each id has exactly one; the destructor removes them. */
class ParameterListenerSet
{
public:
    explicit ParameterListenerSet (juce::AudioProcessorValueTreeState::Listener& owner) : listener (owner) {}
    ~ParameterListenerSet() { removeAll(); }

    /** Removes the old registrations, then listens to prefix + suffix for every suffix (in order).
        Without a tree the ids are still recorded, so indexOf answers for direct calls. */
    template <typename SuffixList>
    void listen (juce::AudioProcessorValueTreeState* newTree, const juce::String& prefix, const SuffixList& suffixes)
    {
        removeAll();
        tree = newTree;

        for (auto* s : suffixes)
            ids.add (prefix + s);

        if (tree != nullptr)
            for (const auto& id : ids)
                tree->addParameterListener (id, &listener);
    }

    /** Position of a full id in the suffix list given to listen, or -1. Builds no string, so a
        listener can call it on the audio thread, where hosts deliver their automation. */
    int indexOf (const juce::String& id) const noexcept
    {
        for (int i = 0; i < ids.size(); ++i)
            if (ids.getReference (i) == id)
                return i;

        return -1;
    }

    void removeAll()
    {
        if (tree != nullptr)
            for (const auto& id : ids)
                tree->removeParameterListener (id, &listener);

        ids.clearQuick();
        tree = nullptr;
    }

    /** The tree's current raw value of an id, or nullptr when the tree lacks it. */
    std::atomic<float>* raw (const juce::String& id) const { return tree != nullptr ? tree->getRawParameterValue (id) : nullptr; }

    /** Calls store (index, value) with the tree's current value of each listened id that the
        tree holds, index being the id's position in the suffix list given to listen. */
    template <typename Store>
    void pullValues (Store&& store) const
    {
        for (int i = 0; i < ids.size(); ++i)
            if (auto* r = raw (ids.getReference (i)))
                store (i, r->load (std::memory_order_relaxed));
    }

    /** Binds each parameter record to its id (range and modulation) and copies the tree's value. */
    void bind (const juce::String& prefix, std::initializer_list<std::pair<ModulatedParameter*, const char*>> records)
    {
        for (const auto& [record, suffix] : records)
        {
            record->attach (tree, prefix + suffix);
            record->pullRawValueFromTree();
        }
    }

private:
    juce::AudioProcessorValueTreeState::Listener& listener;
    juce::AudioProcessorValueTreeState* tree = nullptr;
    juce::StringArray ids;

    JUCE_DECLARE_NON_COPYABLE (ParameterListenerSet)
};

} // namespace bo::dsp
