/*
 * Keeps a lock-protected map from parameter id to a randomizable flag, and saves and restores it
 * as ValueTree children. Two stores share the flag operations and the entry helpers: one reads and
 * writes a tree passed in by the caller and checks a version, the other works with an attached
 * parameter state. Saving takes a copy of the flags, builds a fresh node and swaps it for the old
 * one. Loading builds a new map first and then replaces the whole set, so flags from before a load
 * do not linger.
 */
#include "RandomizationStores.h"

namespace bo
{

namespace
{
    const juce::Identifier paramIdProperty ("paramID");
    const juce::Identifier randomizableProperty ("randomizable");

    /** One child per entry, in map order. */
    juce::ValueTree buildEntries (const juce::Identifier& type, const juce::Identifier& entryType,
                                  const std::map<juce::String, bool>& flags)
    {
        juce::ValueTree node (type);

        // The map is sorted by id, so equal flags give the same child order. The null undo manager
        // keeps these writes out of the undo history.
        for (const auto& [id, randomizable] : flags)
        {
            juce::ValueTree entry (entryType);
            entry.setProperty (paramIdProperty, id, nullptr);
            entry.setProperty (randomizableProperty, randomizable, nullptr);
            node.appendChild (entry, nullptr);
        }

        return node;
    }

    /** Entries of the given type with a non-empty id; a missing "randomizable" reads as a lock. */
    std::map<juce::String, bool> readEntries (const juce::ValueTree& node, const juce::Identifier& entryType)
    {
        std::map<juce::String, bool> flags;

        for (const auto& entry : node)
        {
            if (! entry.hasType (entryType))
                continue;

            const auto id = entry.getProperty (paramIdProperty).toString();

            // If an id occurs twice, the later entry wins. An id without an entry counts as
            // randomizable, whereas an entry without the flag is locked.
            if (id.isNotEmpty())
                flags[id] = (bool) entry.getProperty (randomizableProperty, false);
        }

        return flags;
    }

    void replaceChild (juce::ValueTree& parent, juce::ValueTree child)
    {
        const auto old = parent.getChildWithName (child.getType());

        // Name lookup returns the first match, so an old node left in place would hide the new
        // one, which is appended at the end.
        if (old.isValid())
            parent.removeChild (old, nullptr);

        parent.appendChild (child, nullptr);
    }
}

//==================================================================================================
const juce::Identifier RandomizableMap::statesType ("RandomizableStates");
const juce::Identifier RandomizableMap::stateType ("State");
const juce::Identifier RandomizableMap::versionProperty ("version");

bool RandomizableFlags::isRandomizable (const juce::String& id) const
{
    const juce::ScopedLock sl (lock);
    const auto it = flags.find (id);
    // An id with no entry is randomizable, so the map needs entries only for ids that were set
    // explicitly.
    return it == flags.end() || it->second;
}

void RandomizableFlags::setRandomizable (const juce::String& id, bool randomizable)
{
    const juce::ScopedLock sl (lock);
    flags[id] = randomizable;
}

void RandomizableFlags::toggle (const juce::String& id)
{
    if (id.isEmpty())
        return;

    const juce::ScopedLock sl (lock);
    const auto it = flags.find (id);

    // An unknown id already counts as randomizable, so its first toggle must store false; a second
    // toggle stores true.
    if (it == flags.end())
        flags[id] = false;
    else
        it->second = ! it->second;
}

void RandomizableFlags::clear()
{
    replaceAll ({});
}

std::map<juce::String, bool> RandomizableFlags::getFlags() const
{
    // Returns a copy made under the lock, so callers can build trees from it without holding the
    // lock.
    const juce::ScopedLock sl (lock);
    return flags;
}

void RandomizableFlags::replaceAll (std::map<juce::String, bool> newFlags)
{
    // The new map is complete before the lock is taken, so other threads see either the old set or
    // the new one, never a mixture.
    const juce::ScopedLock sl (lock);
    flags = std::move (newFlags);
}

//==================================================================================================
void RandomizableMap::writeToTree (juce::ValueTree& tree) const
{
    auto node = buildEntries (statesType, stateType, getFlags());
    node.setProperty (versionProperty, 1, nullptr);
    replaceChild (tree, node);
}

void RandomizableMap::readFromTree (const juce::ValueTree& tree)
{
    // Stays empty if the node is missing or its version is not accepted, and the replacement below
    // then makes every id randomizable again.
    std::map<juce::String, bool> loaded;
    const auto node = tree.getChildWithName (statesType);

    if (node.isValid())
    {
        // Compared as trimmed text, so the number 1 and the string "1" both match. A node without
        // a version reads as 0 and is accepted, while 2 is rejected.
        const auto version = node.getProperty (versionProperty, 0).toString().trim();

        if (version == "0" || version == "1")
            loaded = readEntries (node, stateType);
    }

    replaceAll (std::move (loaded));
}

//==================================================================================================
const juce::Identifier ParameterRandomizableStore::statesType ("ParameterRandomizableStates");
const juce::Identifier ParameterRandomizableStore::entryType ("Randomizable");

void ParameterRandomizableStore::setTree (juce::AudioProcessorValueTreeState* newTree)
{
    const auto* old = tree.exchange (newTree);

    // Loads only when going from no tree to a tree, and only if no flags are set yet, so flags
    // made beforehand survive attaching. Swapping one tree for another keeps the current flags.
    if (old == nullptr && newTree != nullptr && getFlags().empty())
        readFromParameterTree();
}

juce::ValueTree ParameterRandomizableStore::buildTree() const
{
    return buildEntries (statesType, entryType, getFlags());
}

void ParameterRandomizableStore::writeToParameterTree()
{
    // The pointer is loaded once, so the null check and the use refer to the same tree.
    if (auto* t = tree.load())
        replaceChild (t->state, buildTree());
}

void ParameterRandomizableStore::writeToState (juce::ValueTree& state) const
{
    // Writes into the caller's state, not the attached one. With no tree attached, that state is
    // left untouched, including any node it already has.
    if (hasTree())
        replaceChild (state, buildTree());
}

void ParameterRandomizableStore::readFromParameterTree()
{
    auto* t = tree.load();

    if (t == nullptr)
        return;

    // An attached state without the node yields an invalid tree with no children, so the flags are
    // emptied; with no tree attached, the return above keeps them.
    auto loaded = readEntries (t->state.getChildWithName (statesType), entryType);
    replaceAll (std::move (loaded));
}

} // namespace bo
