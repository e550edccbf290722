/*
 * Stores modulation settings per parameter id and mirrors them into the engine. A change is
 * written to the map under the lock, the lock is released, and the engine then gets a modulator
 * and the settings. Settings may arrive before a tree does: they wait in the map until attach()
 * builds their modulators. State travels through createModulationXml() and restoreFromXml(), which
 * clears the map and then feeds each entry through setModulation().
 */
#include "ModulationManager.h"

#include "blocks/ParameterIds.h"

#include <algorithm>

namespace
{
    // Registration and removal both walk this list, so an id added here is also unregistered; it
    // needs its own branch in parameterChanged().
    const char* const globalParameterIds[] = { bo::ids::globalMod::rate, bo::ids::globalMod::smoothing,
                                               bo::ids::globalMod::tempoSync, bo::ids::globalMod::noteValue };
}

boModulationManager::~boModulationManager()
{
    // Stopped before the members go, because the timer's callback works on the control lists
    // cleared below.
    stopTimer();

    // The tree holds plain listener pointers and is used here, so it must outlive the manager.
    if (tree != nullptr)
        for (auto* id : globalParameterIds)
            tree->removeParameterListener (id, this);

    const juce::ScopedLock sl (lock);
    settingsMap.clear();
    activeSettings = 0;
    sliders.clear();
    rotarySliders.clear();
}

void boModulationManager::attach (juce::AudioProcessorValueTreeState& newTree)
{
    // Leaves the previous tree, which may be a different one, before its pointer is overwritten.
    if (tree != nullptr)
        for (auto* id : globalParameterIds)
            tree->removeParameterListener (id, this);

    tree = &newTree;

    // The header's global-modulation controls are these parameters: the engine follows them
    // from now on, starting with their current values.
    for (auto* id : globalParameterIds)
    {
        tree->addParameterListener (id, this);

        // Listeners hear of changes only, so the current value is pushed by hand. An id that the
        // tree does not know has no raw value and is passed over.
        if (auto* raw = tree->getRawParameterValue (id))
            parameterChanged (id, raw->load());
    }

    // A JUCE timer needs the message manager. While an editor drives the refresh, the timer stays
    // off even across a new prepare.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr && editorsDrivingRefresh == 0)
        startTimerHz (30);

    const juce::ScopedLock sl (lock);

    for (const auto& [id, settings] : settingsMap)
    {
        // Settings stored while no tree was attached have no modulator yet, since
        // ensureModulator() returned early then; it is made up for here, before the settings are
        // pushed.
        ensureModulator (id);
        engine.setSettings (id, settings);
    }
}

// Runs on whichever thread changes the parameter, so it touches only the engine and not the map or
// its lock. Switches count as on above 0.5. A note value of 6.6 becomes index 7, 20 is limited to
// 15, and NaN falls back to 7.
void boModulationManager::parameterChanged (const juce::String& parameterId, float newValue)
{
    if (parameterId == bo::ids::globalMod::rate)
        engine.setGlobalRate (newValue);
    else if (parameterId == bo::ids::globalMod::smoothing)
        engine.setGlobalSmoothing (newValue);
    else if (parameterId == bo::ids::globalMod::tempoSync)
        engine.setGlobalTempoSync (newValue > 0.5f);
    else if (parameterId == bo::ids::globalMod::noteValue)
        engine.setGlobalNoteValueIndex (std::isfinite (newValue) ? juce::roundToInt (juce::jlimit (0.0f, 15.0f, newValue)) : 7);
}

// Without a tree the parameter's range is unknown, so nothing is added. An existing modulator
// keeps the range it was built with; an id outside the tree gets 0..1.
void boModulationManager::ensureModulator (const juce::String& parameterId)
{
    if (tree == nullptr || engine.hasModulator (parameterId))
        return;

    if (auto* p = tree->getParameter (parameterId))
        engine.addModulator (parameterId, p->getNormalisableRange());
    else
        engine.addModulator (parameterId, juce::NormalisableRange<float> (0.0f, 1.0f));
}

//==================================================================================================
void boModulationManager::setModulation (const juce::String& parameterId, const ModulationSettings& settings)
{
    const auto clean = settings.sanitised();

    {
        const juce::ScopedLock sl (lock);
        settingsMap[parameterId] = clean;
        countActiveSettings();
    }

    ensureModulator (parameterId);
    engine.setSettings (parameterId, clean);
}

boModulationManager::ModulationSettings boModulationManager::getModulation (const juce::String& parameterId) const
{
    // Looks up with find(), as operator[] would insert an entry for each id that is merely asked
    // about.
    const juce::ScopedLock sl (lock);
    const auto it = settingsMap.find (parameterId);
    return it != settingsMap.end() ? it->second : ModulationSettings {};
}

// True for a stored entry even if both its parts are off; isModulated() also asks whether it is
// active.
bool boModulationManager::hasModulation (const juce::String& parameterId) const
{
    const juce::ScopedLock sl (lock);
    return settingsMap.count (parameterId) > 0;
}

bool boModulationManager::isModulated (const juce::String& parameterId) const
{
    const juce::ScopedLock sl (lock);
    const auto it = settingsMap.find (parameterId);
    return it != settingsMap.end() && it->second.isActive();
}

// The caller must hold the lock, as this walks the whole map.
void boModulationManager::countActiveSettings()
{
    activeSettings = (int) std::count_if (settingsMap.begin(), settingsMap.end(), [] (const auto& entry) { return entry.second.isActive(); });
}

void boModulationManager::removeModulation (const juce::String& parameterId)
{
    {
        const juce::ScopedLock sl (lock);
        settingsMap.erase (parameterId);
        countActiveSettings();
    }

    engine.removeModulator (parameterId);
}

// Settings already stored under the target are overwritten, and an unknown source changes nothing.
// The record is copied out before the erase, which destroys it.
void boModulationManager::moveModulation (const juce::String& fromId, const juce::String& toId)
{
    ModulationSettings moved;

    {
        const juce::ScopedLock sl (lock);
        const auto it = settingsMap.find (fromId);

        if (it == settingsMap.end())
            return;

        moved = it->second;
        settingsMap.erase (it);
        settingsMap[toId] = moved;
        countActiveSettings();
    }

    engine.removeModulator (fromId);
    ensureModulator (toId);
    engine.setSettings (toId, moved);
}

void boModulationManager::clearAllModulation()
{
    // The ids are collected first, so that the engine is called after the lock is released.
    juce::StringArray ids;

    {
        const juce::ScopedLock sl (lock);

        for (const auto& entry : settingsMap)
            ids.add (entry.first);

        settingsMap.clear();
        activeSettings = 0;
    }

    for (const auto& id : ids)
        engine.setSettings (id, {});
}

void boModulationManager::copyModulation (const juce::String& parameterId)
{
    const juce::ScopedLock sl (lock);
    const auto it = settingsMap.find (parameterId);

    // An id without settings leaves the clipboard as it was.
    if (it != settingsMap.end())
    {
        clipboard = it->second;
        clipboardValid = true;
    }
}

void boModulationManager::pasteModulation (const juce::String& parameterId)
{
    ModulationSettings pasted;

    {
        const juce::ScopedLock sl (lock);

        if (! clipboardValid)
            return;

        pasted = clipboard;
    }

    setModulation (parameterId, pasted);
}

bool boModulationManager::isClipboardValid() const
{
    const juce::ScopedLock sl (lock);
    return clipboardValid;
}

// Depth and amount survive switching off and decide what comes back: with depth 0.5 and amount 0
// only the LFO returns. If neither exceeds 0.001, the LFO is switched on, so the toggle still has
// an effect.
void boModulationManager::toggleModulation (const juce::String& parameterId)
{
    auto s = getModulation (parameterId);

    if (s.lfoEnabled || s.envEnabled)
    {
        s.lfoEnabled = false;
        s.envEnabled = false;
    }
    else
    {
        s.lfoEnabled = s.lfoDepth > 0.001f;
        s.envEnabled = s.envAmount > 0.001f;

        if (! s.lfoEnabled && ! s.envEnabled)
            s.lfoEnabled = true;
    }

    setModulation (parameterId, s);
}

//==================================================================================================
std::unique_ptr<juce::XmlElement> boModulationManager::createModulationXml() const
{
    auto element = std::make_unique<juce::XmlElement> ("Modulation");

    auto* global = element->createNewChildElement ("Global");
    global->setAttribute ("rate", (double) engine.getGlobalRate());
    global->setAttribute ("smoothing", (double) engine.getGlobalSmoothing());
    global->setAttribute ("tempoSync", engine.getGlobalTempoSync() ? 1 : 0);
    global->setAttribute ("noteValueIndex", engine.getGlobalNoteValueIndex());

    const juce::ScopedLock sl (lock);

    for (const auto& [id, settings] : settingsMap)
    {
        // Left out without loss of modulation: restoring clears the map first, so an absent id
        // comes back unmodulated.
        if (! settings.isActive())
            continue;

        auto* parameter = element->createNewChildElement ("Parameter");
        parameter->setAttribute ("id", id);
        // The new parent element takes ownership of the released child.
        parameter->addChildElement (settings.toValueTree().createXml().release());
    }

    return element;
}

// The tag is checked before anything changes, and the old settings are cleared before the new ones
// are read. Missing global attributes become rate 1, smoothing 0, sync off and note 7.
void boModulationManager::restoreFromXml (const juce::XmlElement* element)
{
    if (element == nullptr || ! element->hasTagName ("Modulation"))
        return;

    if (auto* global = element->getChildByName ("Global"))
    {
        engine.setGlobalRate ((float) global->getDoubleAttribute ("rate", 1.0));
        engine.setGlobalSmoothing ((float) global->getDoubleAttribute ("smoothing", 0.0));
        engine.setGlobalTempoSync (global->getBoolAttribute ("tempoSync", false));

        // Read as a number first, so that an absurd value is limited instead of overflowing.
        const auto note = global->getDoubleAttribute ("noteValueIndex", 7.0);
        // The cast drops the fraction: 7.9 gives 7, 1e20 is limited to 15.
        engine.setGlobalNoteValueIndex (std::isfinite (note) ? (int) juce::jlimit (0.0, 15.0, note) : 7);
    }

    clearAllModulation();

    for (auto* parameter : element->getChildWithTagNameIterator ("Parameter"))
    {
        const auto id = parameter->getStringAttribute ("id");
        auto* child = parameter->getFirstChildElement();

        // An entry without id or settings is skipped; of two entries with one id, the later wins.
        if (id.isEmpty() || child == nullptr)
            continue;

        setModulation (id, ModulationSettings::fromValueTree (juce::ValueTree::fromXml (*child)));
    }
}

//==================================================================================================
float boModulationManager::getModulatedValue (const juce::String& parameterId) const
{
    return tree != nullptr ? engine.getModulatedValue (parameterId, *tree) : 0.0f;
}

// Applies the engine's current modulation to the raw value, then converts the result through the
// parameter's own range, skew included. Whatever cannot be computed, such as a missing tree, an
// unknown id or a NaN, yields the centre, 0.5.
float boModulationManager::getModulatedNormalisedValue (const juce::String& parameterId) const
{
    if (tree == nullptr)
        return 0.5f;

    auto* parameter = tree->getParameter (parameterId);
    auto* rawPointer = tree->getRawParameterValue (parameterId);

    if (parameter == nullptr || rawPointer == nullptr)
        return 0.5f;

    const auto raw = rawPointer->load();
    const auto m = engine.getModulation (parameterId);

    if (std::isnan (raw) || std::isnan (m.amount))
        return 0.5f;

    const auto value = bo::modulation::ModulationEngine::mapToRange (raw, m);
    const auto position = parameter->getNormalisableRange().convertTo0to1 (value);
    return std::isfinite (position) ? juce::jlimit (0.0f, 1.0f, position) : 0.5f;
}
