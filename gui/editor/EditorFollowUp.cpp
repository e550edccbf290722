#include "BoEffectAudioProcessorEditor.h"

#include "core/BoEffectAudioProcessor.h"
#include "gui/SharedTimer.h"

#include <algorithm>

//==================================================================================================
void BoEffectAudioProcessorEditor::ModulationDisplayClock::timerCallback()
{
    if (manager != nullptr)
        manager->refreshControlsOnScreen();
}

//==================================================================================================
void BoEffectAudioProcessorEditor::UpdateTimer::timerCallback()
{
    auto& e = *editor;
    auto& p = e.processor;

    // Scale follow: a state load may have stored another scale.
    const auto stored = p.getUIScale();

    if (stored > 0.0f && std::abs (stored - e.lookAndFeel.uiScale) > 0.001f)
    {
        e.setUIScale (stored);

        if (std::abs (e.lookAndFeel.uiScale - stored) > 0.01f)
            p.setUIScale (e.lookAndFeel.uiScale);

        // A loaded state may carry a scale too large for this screen.
        e.firstScaleInSteps = false;
        e.screenFit.checkSoon();
    }

    e.updateSlotButtonColours();

    // Input-level learning: follow the flag, finish when the audio thread has gathered enough.
    const auto running = p.isCalibrationActive();

    if (running != lastCalibrationRunning)
    {
        e.header.setLearningLabelVisible (running);
        lastCalibrationRunning = running;
    }

    if (running && p.isCalibrationDone())
    {
        e.header.setLearningLabelVisible (false);
        p.applyInputCalibration();
        lastCalibrationRunning = false;
    }

    if (e.overlays.isTunerModalOpen())
        e.overlays.tunerComponent->setResult (p.getLatestNoteReading());

    // SharedTimer::isOnScreen, unlike juce::Component::isShowing, does not ask the window system
    // on every tick.
    if (e.bottomSection != nullptr && bo::gui::SharedTimer::isOnScreen (e.bottomSection->visualiser))
    {
        auto& panels = e.bottomSection->getPanels();
        panels.setVisualiserSampleRate ((float) p.getSampleRate());
        const auto demand = panels.getVisualiserDemand();

        if (! demand.hold)
        {
            const auto n = bo::gui::BottomSectionPanels::samplesWanted (demand);
            p.readVisualizerSamples (leftSamples.data(), rightSamples.data(), n);

            // The waveform of the very samples it shows already looks the same: with no audio
            // flowing (or silence filling the ring) it is not handed over, so nothing is redrawn.
            // The spectrum displays get every read (their smoothing and scrolling move on).
            const auto waveform = demand.displayMode == 0;
            const auto unchanged = waveform && pushedWaveform && n == pushedCount
                                   && std::equal (leftSamples.begin(), leftSamples.begin() + n, pushedLeft.begin())
                                   && std::equal (rightSamples.begin(), rightSamples.begin() + n, pushedRight.begin());

            if (! unchanged)
            {
                panels.pushVisualiserSamples (leftSamples.data(), rightSamples.data(), n);
                std::copy (leftSamples.begin(), leftSamples.begin() + n, pushedLeft.begin());
                std::copy (rightSamples.begin(), rightSamples.begin() + n, pushedRight.begin());
                pushedCount = n;
                pushedWaveform = waveform;
            }
        }
    }

    if (e.parameterArt != nullptr)
        e.parameterArt->setSignalLevel (juce::jlimit (0.0f, 1.0f, p.getOutputLevel()));

    e.desktopTooltip.poll();
}

