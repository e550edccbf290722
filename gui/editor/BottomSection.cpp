/*
 * Places a simple or an advanced looper, a limiter, a swap button, two level meters and a
 * visualiser in one strip, and keeps them in step with the processor. Construction only wires the
 * parts; bindProcessor must run before resized lays anything out, and it takes effect once. After
 * that, a swap, a change of looper mode or a visualiser toggle changes its own piece of state and
 * then calls resized, which reads all three back and derives the layout. A 30 Hz timer runs
 * separately, carrying peaks from the looper engine in use to the meters.
 */
#include "BottomSection.h"

#include "blocks/ParameterIds.h"
#include "core/BoEffectAudioProcessor.h"
#include "core/SettingsManager.h"
#include "gui/boCustomLookAndFeel.h"

#include <cmath>

namespace bo::gui
{

namespace
{
    // Cuts toward zero for negative values too, so subtracting a scaled negative offset adds the
    // same whole pixels as its positive twin: at scale 0.75, -5 gives -3.75, then -3.
    int truncated (float v) noexcept { return (int) v; }

    // Full scale 1.0 gives 0 dB and 0.5 about -6 dB. Zero, negative and NaN peaks fail the
    // comparison and get the -100 dB floor without reaching the logarithm.
    float peakToDb (float peak) noexcept
    {
        return peak > 0.0f ? juce::jmax (20.0f * std::log10 (peak), -100.0f) : -100.0f;
    }
}

BottomSection::BottomSection (boCustomLookAndFeel* lookAndFeelToUse)
    : BottomSection (lookAndFeelToUse, lookAndFeelToUse != nullptr ? createBottomSectionPanels (*lookAndFeelToUse) : nullptr)
{
}

// The looper, limiter and visualiser members refer to parts that panels owns, so panels has to be
// initialised before them and stay alive as long as they are used.
BottomSection::BottomSection (boCustomLookAndFeel* lookAndFeelToUse, std::unique_ptr<BottomSectionPanels> parts)
    : lookAndFeel (lookAndFeelToUse),
      panels (std::move (parts)),
      simpleLooper (panels->getSimpleLooper()),
      advancedLooper (panels->getAdvancedLooper()),
      limiterPanel (panels->getLimiter()),
      visualiser (panels->getVisualiser())
{
    jassert (panels != nullptr);

    swapButton.setSize (20, 20);
    swapButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setLookAndFeel (lookAndFeel);

    swapButton.setIcon (Icon::switchPlaces);
    if (lookAndFeel != nullptr)
    {
        swapButton.normalColour = lookAndFeel->textColour;
        swapButton.hoverColour = lookAndFeel->randomizableColour;
    }
    swapButton.setSize (16, 16);
    swapButton.onClick = [this] { swapClicked(); };
    swapButton.setTooltip ("Swap looper and limiter positions (GUI and signal chain)");
    // Added hidden; the first resized after binding shows it.
    addChildComponent (swapButton);

    // The settings manager is shared and the lambda captures this, so the destructor has to clear
    // the callback.
    bo::SettingsManager::getInstance().looperModeCallback = [this] (bo::LooperMode) { looperModeChanged(); };

    addAndMakeVisible (inputMeter);
    addAndMakeVisible (outputMeter);

    startTimerHz (30);
}

BottomSection::~BottomSection()
{
    stopTimer();
    bo::SettingsManager::getInstance().looperModeCallback = nullptr;

    // The panels and the button drop the look and feel here, because JUCE requires that no
    // component still refers to one when it is deleted.
    for (auto* c : { &simpleLooper, &advancedLooper, static_cast<juce::Component*> (&limiterPanel), &visualiser,
                     static_cast<juce::Component*> (&swapButton) })
        c->setLookAndFeel (nullptr);

    setLookAndFeel (nullptr);
}

//==================================================================================================
void BottomSection::bindProcessor (BoEffectAudioProcessor& processor)
{
    if (bound)
        return;

    auto& chain = processor.getEffectChain();
    parameters = &processor.getParameters();
    looperEngine = &chain.getLooper();
    advancedLooperEngine = &chain.getAdvancedLooper();

    panels->attach (processor);
    addAndMakeVisible (simpleLooper);
    addChildComponent (advancedLooper);

    // A menu callback set before binding was only stored, so it is handed to the loopers now; one
    // set later is forwarded directly by setParameterMenuCallback.
    if (onParameterMenu)
        panels->setLooperParameterMenuCallback (onParameterMenu);

    addAndMakeVisible (limiterPanel);
    limiterPanel.parameterStore = &processor.getParameterRandomizableStore();
    limiterPanel.configureControls();

    addAndMakeVisible (visualiser);
    panels->setVisualiserMaximiseCallback ([this] { toggleVisualiserExpanded(); });

    limiterPanel.setRandomization (&processor.getRandomizableMap(), &processor.getRandomizationRegistry());

    // Has to be set before resized, which returns at once while unbound.
    bound = true;
    const auto advanced = isAdvancedMode();
    simpleLooper.setVisible (! advanced);
    advancedLooper.setVisible (advanced);
    resized();
    resized();
}

void BottomSection::setParameterMenuCallback (gestures::ParameterMenuCallback callback)
{
    onParameterMenu = std::move (callback);

    if (bound)
        panels->setLooperParameterMenuCallback (onParameterMenu);
}

void BottomSection::randomiseLimiter()
{
    if (bound)
        limiterPanel.randomise();
}

void BottomSection::resetLimiter()
{
    if (bound)
        limiterPanel.resetToDefaults();
}

void BottomSection::swapClicked()
{
    auto* p = parameters != nullptr ? parameters->getParameter (bo::ids::looper::limiterSwapped) : nullptr;

    if (p == nullptr)
        return;

    // The gesture brackets the change so that a host records it as one edit. The value is
    // normalised, so 0.5 separates the two states, and resized then reads the new order back
    // through isSwapped.
    p->beginChangeGesture();
    p->setValueNotifyingHost (p->getValue() > 0.5f ? 0.0f : 1.0f);
    p->endChangeGesture();
    resized();
}

// While the visualiser is expanded, resized hides both loopers again, so a mode change then shows
// only after collapsing.
void BottomSection::looperModeChanged()
{
    const auto advanced = isAdvancedMode();
    simpleLooper.setVisible (! advanced);
    advancedLooper.setVisible (advanced);
    resized();
}

void BottomSection::toggleVisualiserExpanded()
{
    visualiserExpanded = ! visualiserExpanded;
    resized();
}

// Unbound or without the parameter, the order counts as not swapped.
bool BottomSection::isSwapped() const
{
    auto* raw = parameters != nullptr ? parameters->getRawParameterValue (bo::ids::looper::limiterSwapped) : nullptr;
    return raw != nullptr && raw->load() > 0.5f;
}

bool BottomSection::isAdvancedMode() const
{
    return bo::SettingsManager::getInstance().getLooperMode() == bo::advancedLooper;
}

//==================================================================================================
void BottomSection::resized()
{
    if (! bound)
        return;

    const auto s = lookAndFeel != nullptr ? lookAndFeel->uiScale : 1.0f;
    const auto t = [s] (float v) { return truncated (v * s); };
    const auto w = getWidth();
    const auto advanced = isAdvancedMode();
    auto& looper = advanced ? advancedLooper : simpleLooper;

    // The expanded visualiser starts at the top margin and keeps its usual bottom edge: at scale 1
    // it runs from 5 to 240, against 125 to 240 when collapsed. The meters hidden here are shown
    // again by the timer, not by the code below.
    if (visualiserExpanded)
    {
        for (auto* c : { &simpleLooper, &advancedLooper, static_cast<juce::Component*> (&limiterPanel),
                         static_cast<juce::Component*> (&swapButton), static_cast<juce::Component*> (&inputMeter),
                         static_cast<juce::Component*> (&outputMeter) })
            c->setVisible (false);

        visualiser.setBounds (t (10.0f), t (5.0f), w - 2 * t (10.0f), t (115.0f) - t (-120.0f));
        return;
    }

    simpleLooper.setVisible (! advanced);
    advancedLooper.setVisible (advanced);
    limiterPanel.setVisible (true);
    swapButton.setVisible (true);

    // Each length is truncated on its own and the positions are summed from the results, so both
    // orders end at the same right edge. At scale 0.75 the looper spans 7 to 475, the button 478
    // to 490 and the limiter 493 to 691; swapped, the limiter spans 7 to 205 and the looper 223 to
    // 691.
    const auto x0 = t (10.0f), y0 = t (5.0f), lw = t (625.0f), mw = t (265.0f), b = t (16.0f), g = t (4.0f), rh = t (110.0f);
    const auto by = (rh - b) / 2 + y0;

    if (isSwapped())
    {
        looper.setBounds (x0 + mw + b + 2 * g, y0, lw, rh);
        swapButton.setBounds (x0 + mw + g, by, b, b);
        limiterPanel.setBounds (x0, y0, mw, rh);
    }
    else
    {
        looper.setBounds (x0, y0, lw, rh);
        swapButton.setBounds (x0 + lw + g, by, b, b);
        limiterPanel.setBounds (x0 + lw + b + 2 * g, y0, mw, rh);
    }

    const auto l = looper.getBounds();
    const auto mh = truncated (s * (lookAndFeel != nullptr ? lookAndFeel->knobSize : 60.0f));
    const auto thickness = t (3.0f);
    inputMeter.setBounds (l.getX() - t (-5.0f), l.getY() - t (-40.0f), thickness, mh);
    outputMeter.setBounds (l.getRight() - t (5.0f) - thickness, l.getY() - t (-40.0f), thickness, mh);
    // The meters lie inside the looper's bounds, so they must be in front of it to be seen.
    inputMeter.toFront (false);
    outputMeter.toFront (false);

    visualiser.setBounds (x0, y0 - t (-120.0f), w - 2 * x0, t (115.0f));
    visualiser.toFront (false);
}

void BottomSection::timerCallback()
{
    auto& settings = bo::SettingsManager::getInstance();
    const auto show = settings.getDisplaySignalLevels();
    const auto advanced = settings.getLooperMode() == bo::advancedLooper;

    // Both engines get the flag on every tick, whichever mode is active. The timer starts in the
    // constructor, so the engines can still be null here.
    if (looperEngine != nullptr)
        looperEngine->meterEnabled.store (show, std::memory_order_relaxed);
    if (advancedLooperEngine != nullptr)
        advancedLooperEngine->meterEnabled.store (show, std::memory_order_relaxed);

    // The meters sit on the looper panel: hidden with it while the visualiser fills the section.
    const auto visible = show && ! visualiserExpanded;
    inputMeter.setVisible (visible);
    outputMeter.setVisible (visible);

    if (! show)
        return;

    // Shown when no engine is bound yet.
    float inDb = -60.0f, outDb = -60.0f;

    if (advanced && advancedLooperEngine != nullptr)
    {
        inDb = peakToDb (advancedLooperEngine->inputPeak.load (std::memory_order_relaxed));
        outDb = peakToDb (advancedLooperEngine->outputPeak.load (std::memory_order_relaxed));
    }
    else if (looperEngine != nullptr)
    {
        inDb = peakToDb (looperEngine->inputPeak.load (std::memory_order_relaxed));
        outDb = peakToDb (looperEngine->outputPeak.load (std::memory_order_relaxed));
    }

    inputMeter.setLevel (inDb);
    outputMeter.setLevel (outDb);
}

} // namespace bo::gui
