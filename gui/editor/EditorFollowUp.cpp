#include "EditorFollowUp.h"

#include "EditorOverlays.h"
#include "EditorParts.h"
#include "core/BoEffectAudioProcessor.h"
#include "gui/boCustomLookAndFeel.h"
#include "gui/boDesktopTooltip.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace bo::gui
{

EditorFollowUp::EditorFollowUp (BoEffectAudioProcessor& processorToUse)
    : processor (processorToUse)
{
}

void EditorFollowUp::tick()
{
    followStoredScale();
    followSlots();
    followInputLearning();
    feedTuner();
    feedVisualiser();
    feedArt();
    pollTooltip();
}

void EditorFollowUp::followStoredScale()
{
    if (lookAndFeel == nullptr || setUIScale == nullptr)
        return;

    // A state load may have stored another scale.
    const auto stored = processor.getUIScale();

    if (stored > 0.0f && std::abs (stored - lookAndFeel->uiScale) > 0.001f)
    {
        setUIScale (stored);

        if (std::abs (lookAndFeel->uiScale - stored) > 0.01f)
            processor.setUIScale (lookAndFeel->uiScale);

        // A loaded state may carry a scale too large for this screen.
        if (storedScaleFollowed != nullptr)
            storedScaleFollowed();
    }
}

void EditorFollowUp::followSlots()
{
    if (recolourSlots != nullptr)
        recolourSlots();
}

void EditorFollowUp::followInputLearning()
{
    // Follow the flag, finish when the audio thread has gathered enough.
    const auto running = processor.isCalibrationActive();
    const auto show = [this] (bool visible)
    {
        if (showLearning != nullptr)
            showLearning (visible);
    };

    if (running != lastCalibrationRunning)
    {
        show (running);
        lastCalibrationRunning = running;
    }

    if (running && processor.isCalibrationDone())
    {
        show (false);
        processor.applyInputCalibration();
        lastCalibrationRunning = false;
    }
}

void EditorFollowUp::feedTuner()
{
    if (overlays != nullptr && overlays->isTunerModalOpen())
        overlays->tunerComponent->setResult (processor.getLatestNoteReading());
}

void EditorFollowUp::feedVisualiser()
{
    // SharedTimer::isOnScreen, unlike juce::Component::isShowing, does not ask the window system
    // on every tick.
    if (panels == nullptr || visualiser == nullptr || ! SharedTimer::isOnScreen (*visualiser))
        return;

    panels->setVisualiserSampleRate ((float) processor.getSampleRate());
    const auto demand = panels->getVisualiserDemand();

    if (demand.hold)
        return;

    const auto n = BottomSectionPanels::samplesWanted (demand);
    processor.readVisualizerSamples (leftSamples.data(), rightSamples.data(), n);

    // The waveform of the very samples it shows already looks the same: with no audio flowing
    // (or silence filling the ring) it is not handed over, so nothing is redrawn. The spectrum
    // displays get every read (their smoothing and scrolling move on). The samples are compared
    // as bytes, which the library does a vector at a time (identical bytes draw identically).
    const auto waveform = demand.displayMode == 0;
    const auto bytes = sizeof (float) * (size_t) juce::jmax (0, n);
    const auto unchanged = waveform && pushedWaveform && n == pushedCount
                           && std::memcmp (leftSamples.data(), pushedLeft.data(), bytes) == 0
                           && std::memcmp (rightSamples.data(), pushedRight.data(), bytes) == 0;

    if (! unchanged)
    {
        panels->pushVisualiserSamples (leftSamples.data(), rightSamples.data(), n);
        std::copy (leftSamples.begin(), leftSamples.begin() + n, pushedLeft.begin());
        std::copy (rightSamples.begin(), rightSamples.begin() + n, pushedRight.begin());
        pushedCount = n;
        pushedWaveform = waveform;
    }
}

void EditorFollowUp::feedArt()
{
    if (art != nullptr)
        art->setSignalLevel (juce::jlimit (0.0f, 1.0f, processor.getOutputLevel()));
}

void EditorFollowUp::pollTooltip()
{
    if (tooltip != nullptr)
        tooltip->poll();
}

//==================================================================================================
void ModulationDisplayClock::timerCallback()
{
    if (manager != nullptr)
        manager->refreshControlsOnScreen();
}

} // namespace bo::gui
