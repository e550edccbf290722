/*
 * Keeps weak lists of the controls that panels register, and walks them by tag to randomise, reset
 * or list parameter ids. Each operation goes through forEachMatching, which passes over dead
 * references and controls without a wanted tag. Randomise and reset also call the matching custom
 * entries, and purge only when all loops are done. Sliders and two-value sliders are connected to
 * the modulation manager either when they are added or when the manager is set, whichever comes
 * later. randomiseModulation stands apart: it uses none of the lists and changes one parameter's
 * settings in the manager it is given.
 */
#include "RandomizationRegistry.h"

#include "gui/controls/TwoValueRotarySlider.h"
#include "gui/controls/boRandomizableButton.h"
#include "gui/controls/boRandomizableComboBox.h"
#include "gui/controls/boRandomizableSlider.h"
#include "core/ModulationManager.h"

namespace bo
{

namespace
{
    /** Appends the control unless it is listed; answers whether it was added. */
    template <typename Control>
    bool addOnce (std::vector<juce::Component::SafePointer<Control>>& list, Control* control)
    {
        // Answering false for null lets the callers dereference the control right after a true
        // result.
        if (control == nullptr)
            return false;

        // A dead entry reads as null and so never equals the new control, even if that control was
        // created at the address of a deleted one.
        if (std::any_of (list.begin(), list.end(), [control] (const auto& p) { return p.getComponent() == control; }))
            return false;

        list.emplace_back (control);
        return true;
    }

    /** Drops dead entries from the last to the first; the others keep their order. */
    template <typename Control>
    void purgeList (std::vector<juce::Component::SafePointer<Control>>& list)
    {
        // Going backwards means an erase shifts only entries already checked. The test comes
        // before the decrement, so the unsigned index is never used after wrapping: size 3 visits
        // 2, 1, 0, and size 0 visits nothing.
        for (auto i = list.size(); i-- > 0;)
            if (list[i] == nullptr)
                list.erase (list.begin() + (std::ptrdiff_t) i);
    }

    bool matches (const juce::StringArray& ownTags, const juce::StringArray& wanted)
    {
        // An empty wanted list matches no control, so it does not mean "all groups".
        return std::any_of (wanted.begin(), wanted.end(), [&ownTags] (const juce::String& tag) { return ownTags.contains (tag); });
    }

    /** Calls the function for every live control of the list whose tags match. */
    template <typename Control, typename Function>
    void forEachMatching (const std::vector<juce::Component::SafePointer<Control>>& list, const juce::StringArray& tags, Function&& function)
    {
        // The loop holds iterators into the list, so the function must not register a control in
        // it or purge it.
        for (const auto& entry : list)
            if (auto* control = entry.getComponent(); control != nullptr && matches (control->tags, tags))
                function (*control);
    }

    bool hasAnId (const bo::gui::TwoValueRotarySlider& slider)
    {
        return slider.lowParameterId.isNotEmpty() || slider.highParameterId.isNotEmpty();
    }
}

//==================================================================================================
void RandomizationRegistry::setModulationManager (boModulationManager* manager)
{
    modulationManager = manager;

    if (modulationManager == nullptr)
        return;

    // Runs in full on every call, even for the same manager, so the manager can be given the same
    // slider repeatedly.
    for (auto& slider : sliders)
        if (slider != nullptr && slider->parameterId.isNotEmpty())
            modulationManager->registerSlider (slider.getComponent());

    for (auto& rotary : rangeSliders)
        if (rotary != nullptr && hasAnId (*rotary))
            modulationManager->registerRotarySlider (rotary.getComponent());
}

void RandomizationRegistry::registerSlider (boRandomizableSlider* slider)
{
    // The id must be set before this call. A slider added without one is not connected, and
    // registering it again does not help because addOnce then answers false; the next
    // setModulationManager with a manager picks it up.
    if (addOnce (sliders, slider) && slider->parameterId.isNotEmpty())
        connectSliderToModulation (slider);
}

void RandomizationRegistry::registerButton (boRandomizableButton* button)
{
    addOnce (buttons, button);
}

void RandomizationRegistry::registerComboBox (boRandomizableComboBox* comboBox)
{
    addOnce (comboBoxes, comboBox);
}

void RandomizationRegistry::registerTwoValueRotarySlider (bo::gui::TwoValueRotarySlider* slider)
{
    if (addOnce (rangeSliders, slider) && hasAnId (*slider))
        connectRotarySliderToModulation (slider);
}

void RandomizationRegistry::connectSliderToModulation (boRandomizableSlider* slider)
{
    if (modulationManager != nullptr && slider != nullptr)
        modulationManager->registerSlider (slider);
}

void RandomizationRegistry::connectRotarySliderToModulation (bo::gui::TwoValueRotarySlider* slider)
{
    if (modulationManager != nullptr && slider != nullptr)
        modulationManager->registerRotarySlider (slider);
}

int RandomizationRegistry::registerCustomEntry (const juce::StringArray& tags,
                                                std::function<bool()> isRandomizable,
                                                std::function<void (float)> randomise,
                                                std::function<void()> reset)
{
    const auto id = nextCustomEntryId++;
    // Unlike the controls, these functions are held strongly. Whoever registers them must
    // unregister the entry before anything they capture by reference or pointer goes away.
    customEntries.push_back ({ id, tags, std::move (isRandomizable), std::move (randomise), std::move (reset) });
    return id;
}

void RandomizationRegistry::unregisterCustomEntry (int id)
{
    customEntries.erase (std::remove_if (customEntries.begin(), customEntries.end(), [id] (const CustomEntry& e) { return e.id == id; }),
                         customEntries.end());
}

//==================================================================================================
void RandomizationRegistry::randomise (const juce::StringArray& tags, float amount)
{
    juce::Random random;
    const auto x = (double) amount;
    const auto takesPart = [] (const auto& control) { return control.isRandomizable() && control.isVisible(); };

    forEachMatching (sliders, tags, [&] (boRandomizableSlider& slider)
    {
        if (! takesPart (slider))
            return;

        // The draw is a position along the slider's travel, so a skewed range is sampled as the
        // user sees it. With amount 0.25, a value of 20 and a target of 80 give 0.75 * 20 + 0.25 *
        // 80 = 35.
        const auto target = slider.proportionOfLengthToValue (random.nextDouble());
        slider.setValue ((1.0 - x) * slider.getValue() + x * target, juce::sendNotification);
    });

    forEachMatching (buttons, tags, [&] (boRandomizableButton& button)
    {
        // nextFloat stays below 1, so amount 1 always passes and amount 0 never does. The new
        // state is itself a coin toss, so even at amount 1 the button flips only about half the
        // time.
        if (takesPart (button) && amount > random.nextFloat())
            button.setToggleState (random.nextBool(), juce::sendNotification);
    });

    forEachMatching (comboBoxes, tags, [&] (boRandomizableComboBox& box)
    {
        if (takesPart (box) && amount > random.nextFloat())
            box.selectRandomItem (random, juce::sendNotification);
    });

    forEachMatching (rangeSliders, tags, [&] (bo::gui::TwoValueRotarySlider& slider)
    {
        if (! takesPart (slider))
            return;

        const auto a = slider.proportionToValue (random.nextDouble());
        const auto b = slider.proportionToValue (random.nextDouble());
        // With amount 0.5, a range of 2 to 6 and draws of 9 and 4, the low end becomes 0.5 * 2 +
        // 0.5 * 4 = 3 and the high end 0.5 * 6 + 0.5 * 9 = 7.5.
        const auto newLow = (1.0 - x) * slider.lowValue + x * std::min (a, b);
        const auto newHigh = (1.0 - x) * slider.highValue + x * std::max (a, b);
        slider.setMinAndMaxValues (std::min (newLow, newHigh), std::max (newLow, newHigh), juce::sendNotification);
    });

    for (const auto& entry : customEntries)
        if (matches (entry.tags, tags) && entry.isRandomizable && entry.isRandomizable() && entry.randomise)
            entry.randomise (amount);

    // Has to wait until the loops are finished, since erasing entries would invalidate their
    // iterators.
    purge();
}

void RandomizationRegistry::resetToDefaults (const juce::StringArray& tags)
{
    // Each default is in the unit its control takes: a slider value here, then a toggle state, and
    // for combo boxes an item id, not an index.
    forEachMatching (sliders, tags, [] (boRandomizableSlider& s) { s.setValue (s.defaultValue, juce::sendNotification); });
    forEachMatching (buttons, tags, [] (boRandomizableButton& b) { b.setToggleState (b.defaultValue, juce::sendNotification); });
    forEachMatching (comboBoxes, tags, [] (boRandomizableComboBox& c) { c.setSelectedId (c.defaultValue, juce::sendNotification); });
    forEachMatching (rangeSliders, tags, [] (bo::gui::TwoValueRotarySlider& s)
    {
        s.setMinAndMaxValues (s.defaultLow, s.defaultHigh, juce::sendNotification);
    });

    for (const auto& entry : customEntries)
        if (matches (entry.tags, tags) && entry.reset)
            entry.reset();

    purge();
}

juce::StringArray RandomizationRegistry::collectParameterIds (const juce::StringArray& tags, bool onlyUnlocked) const
{
    juce::StringArray ids;
    const auto add = [&ids] (const juce::String& id)
    {
        if (id.isNotEmpty())
            ids.addIfNotAlreadyThere (id);
    };

    forEachMatching (sliders, tags, [&] (const boRandomizableSlider& slider)
    {
        // Only the lock counts here. A hidden, unlocked slider is listed although randomise would
        // skip it.
        if (! onlyUnlocked || slider.isRandomizable())
            add (slider.parameterId);
    });

    forEachMatching (rangeSliders, tags, [&] (const bo::gui::TwoValueRotarySlider& slider)
    {
        if (! onlyUnlocked || slider.isRandomizable())
        {
            add (slider.lowParameterId);
            add (slider.highParameterId);
        }
    });

    return ids;
}

void RandomizationRegistry::randomiseModulation (boModulationManager& manager, const juce::String& parameterId, float x, juce::Random& random)
{
    // A local copy: nothing reaches the manager until setModulation at the end.
    auto s = manager.getModulation (parameterId);
    const auto blend = [x] (float fresh, float old) { return x * fresh + (1.0f - x) * old; };

    const auto pLfo = random.nextFloat();
    const auto pEnv = random.nextFloat();
    const auto lfoOn = 0.8f * x > pLfo;

    if (lfoOn || s.lfoEnabled)
    {
        // A part that was off gets here only with lfoOn true, so it ends enabled. One that was on
        // has two chances to stay on: at amount 1 that is 0.8 + 0.2 * 0.5 = 0.9. Its values are
        // blended even if it is switched off.
        s.lfoEnabled = lfoOn || 0.5f * x < random.nextFloat();

        for (auto* field : { &s.lfoDepth, &s.rate, &s.phase, &s.smoothing })
            *field = blend (random.nextFloat(), *field);

        // A waveform index cannot be blended, so it is replaced whole with probability x; the draw
        // may return the current one.
        if (x > random.nextFloat())
            s.waveform = random.nextInt (boModulationManager::ModulationSettings::numWaveforms);

        s.chaosAmount = blend (random.nextFloat(), s.chaosAmount);
        s.perlinOctaves = blend (random.nextFloat(), s.perlinOctaves);
    }

    const auto envOn = 0.4f * x > pEnv;

    if (envOn || s.envEnabled)
    {
        s.envEnabled = envOn || 0.5f * x < random.nextFloat();
        // Fresh draws span 1 to 100 for the attack, 10 to 1000 for the release and 0 to 9 for the
        // amount, before blending with the old values.
        s.envAttackMs = blend (1.0f + 99.0f * random.nextFloat(), s.envAttackMs);
        s.envReleaseMs = blend (10.0f + 990.0f * random.nextFloat(), s.envReleaseMs);
        s.envThreshold = blend (random.nextFloat(), s.envThreshold);
        s.envAmount = blend (9.0f * random.nextFloat(), s.envAmount);

        // Redrawn with probability 0.3 * x, and half of the redraws keep the old state, so at
        // amount 1 it flips about 15 times in 100.
        if (0.3f * x > random.nextFloat())
            s.envInvert = random.nextBool();
    }

    manager.setModulation (parameterId, s);
}

void RandomizationRegistry::purge()
{
    purgeList (sliders);
    purgeList (buttons);
    purgeList (comboBoxes);
    purgeList (rangeSliders);
}

} // namespace bo
