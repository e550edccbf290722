/*
 * Keeps each knob and toggle of a panel together with its parameter id suffix, and does the later
 * work as loops over those two lists. A concrete panel lists its controls first and then attaches
 * them, which also stores the tree and the id prefix. Randomisation set-up and the strip's reset
 * build their ids from that stored prefix, so both depend on the attach step having run.
 */
#include "EffectAdvancedPanel.h"

#include "gui/controls/ParameterDefaults.h"

namespace bo::gui
{

EffectAdvancedPanel::EffectAdvancedPanel (boCustomLookAndFeel& lnf, const juce::String& titleText, const juce::String& tag,
                                          bool stripResetsFromParameters)
    : boAdvancedPanel (&lnf, titleText),
      advancedTag (tag)
{
    strip.setCustomLookAndFeel (&lnf);
    strip.setTags ({ advancedTag });

    // The strip's own reset puts the registered controls to their stored defaults; this puts them
    // to the parameters' defaults, for controls registered before the parameters were known.
    if (stripResetsFromParameters)
        strip.setOnReset ([this] { resetListedFromParameters(); });

    addAndMakeVisible (strip);
}

EffectAdvancedPanel::~EffectAdvancedPanel()
{
    // The attachments refer to controls of the derived class, which are already destroyed here.
    // The derived destructor must therefore have emptied both lists through detachListed; debug
    // builds stop here if it did not.
    jassert (knobAttachments.empty() && toggleAttachments.empty());
    strip.setCustomLookAndFeel (nullptr);
}

void EffectAdvancedPanel::detachListed()
{
    knobAttachments.clear();
    toggleAttachments.clear();
}

// The control is kept by address and the suffix as a bare pointer, so both must stay valid as long
// as the panel uses its list; a member of the concrete panel and a string literal do.
void EffectAdvancedPanel::listKnob (boRandomizableSlider& knob, const char* idSuffix, const juce::String& name,
                                    const juce::String& valueSuffix, const juce::String& tooltip)
{
    addKnob (*this, knob, name, valueSuffix, tooltip);
    knobs.push_back ({ &knob, idSuffix });
}

void EffectAdvancedPanel::listToggle (boRandomizableButton& toggle, const char* idSuffix, const juce::String& text,
                                      const juce::String& tooltip)
{
    addToggle (*this, toggle, text, tooltip);
    toggles.push_back ({ &toggle, idSuffix });
}

std::vector<boRandomizableSlider*> EffectAdvancedPanel::getKnobs()
{
    std::vector<boRandomizableSlider*> result;

    for (const auto& k : knobs)
        result.push_back (k.control);

    return result;
}

void EffectAdvancedPanel::attachListed (juce::AudioProcessorValueTreeState& tree, const juce::String& prefix)
{
    parameters = &tree;
    idPrefix = prefix;
    // Old attachments go first, so that a second call does not leave a control bound to two
    // parameters at once.
    detachListed();

    for (const auto& k : knobs)
        if (auto* parameter = tree.getParameter (idPrefix + k.suffix))
            knobAttachments.push_back (std::make_unique<juce::SliderParameterAttachment> (*parameter, *k.control,
                                                                                          tree.undoManager));

    for (const auto& t : toggles)
        if (auto* parameter = tree.getParameter (idPrefix + t.suffix))
            toggleAttachments.push_back (std::make_unique<juce::ButtonParameterAttachment> (*parameter, *t.control,
                                                                                            tree.undoManager));
}

void EffectAdvancedPanel::resetListedFromParameters()
{
    if (parameters == nullptr)
        return;

    for (const auto& k : knobs)
        resetToDefault (*k.control, idPrefix + k.suffix, parameters);

    for (const auto& t : toggles)
        resetToDefault (*t.control, idPrefix + t.suffix, parameters);
}

void EffectAdvancedPanel::setRandomization (RandomizableMap* newLockMap, RandomizationRegistry* newRegistry)
{
    lockMap = newLockMap;
    registry = newRegistry;

    if (registry != nullptr)
        strip.setRegistry (registry);

    // With a registry but no lock map, the strip has its registry while the listed controls stay
    // unprepared and unregistered.
    if (lockMap == nullptr || registry == nullptr)
        return;

    const auto tags = controlTags();

    for (const auto& k : knobs)
    {
        auto& knob = *k.control;
        // The control gets its id, tags and lock map before it is registered, so the registry is
        // not handed a half-prepared control.
        prepareControl (knob, lockMap, idPrefix + k.suffix, tags, parameters);
        registry->registerSlider (&knob);
    }

    for (const auto& t : toggles)
    {
        auto& toggle = *t.control;
        prepareControl (toggle, lockMap, idPrefix + t.suffix, tags, parameters);
        registry->registerButton (&toggle);
    }
}

int EffectAdvancedPanel::buttonHeight() const
{
    return lookAndFeel != nullptr ? scaled (lookAndFeel->buttonSize) : 24;
}

void EffectAdvancedPanel::layoutStripAndKnobRow()
{
    const auto f = scaled (5), k = scaled (60);
    strip.setBounds (f, 0, strip.getPreferredWidth(), buttonHeight());

    int i = 0;

    // With scaled (5) = 5 and scaled (60) = 60 the step is 65, so the third knob (i = 2) starts at
    // x = 5 + 2 * 65 = 135. Toggles get no bounds here.
    for (const auto& knob : knobs)
        knob.control->setBounds (f + i++ * (k + f), f + scaled (10) + buttonHeight(), k, k);
}

} // namespace bo::gui
