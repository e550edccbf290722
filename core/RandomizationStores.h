#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <map>

namespace bo
{

/** Id -> "randomizable" flag. An id that is absent counts as randomizable; a lock is an entry
    with the value false. Entries are kept in the framework's string order, so the tree forms list
    them by ascending id.

    The editor's controls use the flags on the message thread while a host may save or load the
    state on another thread, so every access takes a short lock of its own (never taken on the
    audio thread). */
class RandomizableFlags
{
public:
    bool isRandomizable (const juce::String& id) const;
    void setRandomizable (const juce::String& id, bool randomizable);

    /** A control's lock gesture: nothing for an empty id; an absent id becomes a lock (false),
        a present one is negated, so the entry stays in the map from the first toggle on. */
    void toggle (const juce::String& id);

    void clear();
    std::map<juce::String, bool> getFlags() const;

protected:
    RandomizableFlags() = default;
    void replaceAll (std::map<juce::String, bool> newFlags);

private:
    mutable juce::CriticalSection lock;
    std::map<juce::String, bool> flags;

    JUCE_DECLARE_NON_COPYABLE (RandomizableFlags)
};

/** The lock map of every control, saved in the state block as "RandomizableStates". */
class RandomizableMap : public RandomizableFlags
{
public:
    RandomizableMap() = default;

    /** Replaces the tree's "RandomizableStates" child by one built from the map. */
    void writeToTree (juce::ValueTree& tree) const;

    /** Empties the map, then fills it from the tree's "RandomizableStates" child (version 0 or 1;
        any other version leaves the map empty). */
    void readFromTree (const juce::ValueTree& tree);

    static const juce::Identifier statesType, stateType, versionProperty;
};

/** A second lock map of the same form that the editor's toggle buttons fall back to, mirrored
    into the parameter tree's state as its child "ParameterRandomizableStates". Reads and writes
    the tree only once the processor has handed it the tree (at the first prepare). */
class ParameterRandomizableStore : public RandomizableFlags
{
public:
    ParameterRandomizableStore() = default;

    /** Hands the store the parameter tree. The first time, a store without entries of its own
        takes the tree's child, so locks loaded from a state before the first prepare survive. */
    void setTree (juce::AudioProcessorValueTreeState* newTree);
    bool hasTree() const noexcept                                       { return tree.load() != nullptr; }
    juce::AudioProcessorValueTreeState* getTree() const noexcept        { return tree.load(); }

    /** Replaces the parameter tree's "ParameterRandomizableStates" child by one built from the map. */
    void writeToParameterTree();

    /** The same into any state tree (the state writer's copy of the parameter tree's state). */
    void writeToState (juce::ValueTree& state) const;

    /** Empties the map and fills it from the parameter tree's "ParameterRandomizableStates" child. */
    void readFromParameterTree();

    static const juce::Identifier statesType, entryType;

private:
    juce::ValueTree buildTree() const;

    std::atomic<juce::AudioProcessorValueTreeState*> tree { nullptr };
};

} // namespace bo
