// The control-facing members of the modulation manager: connecting sliders and two-value sliders,
// installing their modulation gestures and display sources, opening the modulation editor through
// the editor's callback, and the 30 Hz refresh of the registered controls' modulation display.
// They live on the binding floor because they work on the control classes; the settings, the
// engine and the state element stay in core/ModulationManager.cpp.

#include "core/ModulationManager.h"

#include "gui/controls/TwoValueRotarySlider.h"
#include "gui/controls/boRandomizableSlider.h"

void boModulationManager::setOpenEditorCallback (OpenEditorCallback callback)
{
    openEditorCallback = std::move (callback);
}

void boModulationManager::requestEditor (const juce::String& parameterId, const juce::String& displayName, juce::Rectangle<int> bounds)
{
    if (openEditorCallback)
        openEditorCallback (parameterId, displayName, bounds);
}

void boModulationManager::forgetGoneControls()
{
    // Controls go with their panels and editors; the lists drop them when the next ones are listed.
    const auto gone = [] (const auto& entry) { return entry.getComponent() == nullptr; };
    sliders.erase (std::remove_if (sliders.begin(), sliders.end(), gone), sliders.end());
    rotarySliders.erase (std::remove_if (rotarySliders.begin(), rotarySliders.end(), gone), rotarySliders.end());
}

void boModulationManager::addSlider (boRandomizableSlider* slider)
{
    if (slider == nullptr)
        return;

    forgetGoneControls();

    for (auto& entry : sliders)
        if (entry.getComponent() == slider)
            return;

    sliders.emplace_back (slider);
}

void boModulationManager::registerSlider (boRandomizableSlider* slider)
{
    if (slider == nullptr)
        return;

    addSlider (slider);

    slider->onModulationRequest = [this] (const juce::String& id, const juce::String& name, juce::Rectangle<int> bounds)
    {
        requestEditor (id, name, bounds);
    };

    const auto id = slider->parameterId;

    if (id.isEmpty())
        return;

    slider->setModulationSource ([this, id] { return getNormalisedModulation (id); },
                                 [this, id] { return engine.isActive (id); });
    slider->onModulationToggle = [this] (const juce::String& parameterId) { toggleModulation (parameterId); };
}

void boModulationManager::registerRotarySlider (bo::gui::TwoValueRotarySlider* slider)
{
    if (slider == nullptr)
        return;

    {
        forgetGoneControls();
        bool listed = false;

        for (auto& entry : rotarySliders)
            listed = listed || entry.getComponent() == slider;

        if (! listed)
            rotarySliders.emplace_back (slider);
    }

    slider->onModulationRequest = [this] (const juce::String& id, const juce::String& name, juce::Rectangle<int> bounds)
    {
        requestEditor (id, name, bounds);
    };
    slider->onModulationToggle = [this] (const juce::String& parameterId) { toggleModulation (parameterId); };
}

void boModulationManager::setRefreshDrivenByEditor (bool driven)
{
    editorsDrivingRefresh = std::max (0, editorsDrivingRefresh + (driven ? 1 : -1));

    if (editorsDrivingRefresh > 0)
        stopTimer();
    else if (tree != nullptr && juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        startTimerHz (30);
}

void boModulationManager::timerCallback()
{
    refresh (true);
}

void boModulationManager::refresh (bool onlyOnScreen)
{
    // With nothing modulated and no control still showing a modulation there is nothing to draw:
    // the usual case, and it costs nothing.
    if (activeSettings.load() == 0 && controlsShowingModulation == 0)
        return;

    // The sliders' on-screen test walks the visibility flags without asking the window system.
    const auto skip = [onlyOnScreen] (const juce::Component& control) { return onlyOnScreen && ! boRandomizableSlider::isOnScreen (control); };
    int showing = 0;

    // The lists change only on the message thread, and nothing below adds to them: no copy needed.
    for (auto& entry : sliders)
    {
        auto* slider = entry.getComponent();

        if (slider == nullptr || slider->parameterId.isEmpty())
            continue;

        auto& props = slider->getProperties();
        const auto shown = (bool) props.getWithDefault (boRandomizableSlider::hasModulationId, false);

        if (skip (*slider))
        {
            showing += shown ? 1 : 0;
            continue;
        }

        const auto& id = slider->parameterId;
        const auto modulated = isModulated (id);
        const auto m = modulated ? getNormalisedModulation (id) : 0.0f;
        const auto p = modulated ? getModulatedNormalisedValue (id) : 0.0f;
        const auto shownValue = (double) props.getWithDefault (boRandomizableSlider::modulationValueId, 0.0);
        const auto shownPosition = (double) props.getWithDefault (boRandomizableSlider::modulationModulatedNormId, 0.0);
        showing += modulated ? 1 : 0;

        if (modulated != shown
            || (modulated && (std::abs ((double) m - shownValue) > 0.001 || std::abs ((double) p - shownPosition) > 0.001)))
        {
            props.set (boRandomizableSlider::hasModulationId, modulated);
            props.set (boRandomizableSlider::modulationValueId, (double) m);
            props.set (boRandomizableSlider::modulationModulatedNormId, (double) p);
            slider->repaint();
        }
    }

    for (auto& entry : rotarySliders)
    {
        auto* slider = entry.getComponent();

        if (slider == nullptr)
            continue;

        if (! skip (*slider))
        {
            if (slider->lowParameterId.isNotEmpty())
            {
                const auto modulated = isModulated (slider->lowParameterId);
                slider->setLowModulationDisplay (modulated, modulated ? getModulatedNormalisedValue (slider->lowParameterId) : 0.0f);
            }

            if (slider->highParameterId.isNotEmpty())
            {
                const auto modulated = isModulated (slider->highParameterId);
                slider->setHighModulationDisplay (modulated, modulated ? getModulatedNormalisedValue (slider->highParameterId) : 0.0f);
            }
        }

        showing += (slider->lowHasModulation ? 1 : 0) + (slider->highHasModulation ? 1 : 0);
    }

    controlsShowingModulation = showing;
}
