#include "BoEffectAudioProcessorEditor.h"

#include "blocks/ParameterIds.h"
#include "core/BoEffectAudioProcessor.h"
#include "core/SettingsManager.h"
#include "gui/CallOut.h"
#include "gui/FixedColours.h"
#include "gui/SharedTimer.h"
#include "gui/views/boModulatorModal.h"

#include <algorithm>

//==================================================================================================
BoEffectAudioProcessorEditor::CallOutOverlay::CallOutOverlay()
{
    setInterceptsMouseClicks (false, false);
    setOpaque (false);
    setVisible (false);
}

void BoEffectAudioProcessorEditor::CallOutOverlay::paint (juce::Graphics& g)
{
    g.setColour (bo::gui::colours::dimmingShade());

    if (hole.getWidth() <= 0 || hole.getHeight() <= 0)
    {
        g.fillAll();
        return;
    }

    const auto d = (float) (juce::jmin (hole.getWidth(), hole.getHeight()) + 20);
    const auto cx = (float) (hole.getX() + hole.getWidth() / 2);
    const auto cy = (float) (hole.getY() + hole.getHeight() / 2);

    juce::Path dimmed;
    dimmed.addRectangle (getLocalBounds().toFloat());
    dimmed.addEllipse (cx - d / 2.0f, cy - d / 2.0f, d, d);
    dimmed.setUsingNonZeroWinding (false);
    g.fillPath (dimmed);
}

void BoEffectAudioProcessorEditor::CallOutOverlay::timerCallback()
{
    if (watchedBox == nullptr || watchedBox->getComponent() == nullptr)
        hide();
}

void BoEffectAudioProcessorEditor::CallOutOverlay::hide()
{
    stopTimer();
    setVisible (false);
    watchedBox = nullptr;
    hole = {};

    if (home != nullptr)
    {
        if (auto* parent = getParentComponent())
            parent->removeChildComponent (this);

        home->addChildComponent (this);
        home = nullptr;
    }

    if (auto* top = getTopLevelComponent())
        top->repaint();
}

//==================================================================================================
BoEffectAudioProcessorEditor::LooperOverlay::LooperOverlay()
{
    setInterceptsMouseClicks (false, false);
    setOpaque (false);
}

int BoEffectAudioProcessorEditor::LooperOverlay::readState() const
{
    // The looper mode is the process-wide one the bottom section and the audio path follow.
    const auto advanced = bo::SettingsManager::getInstance().getLooperMode() == bo::advancedLooper;
    return panels != nullptr ? panels->getLooperState (advanced) : 0;
}

void BoEffectAudioProcessorEditor::LooperOverlay::timerCallback()
{
    const auto large = largeIconsValue != nullptr && largeIconsValue->load() > 0.5f;
    const auto state = readState();

    if (large != largeIcons || state != shownState)
    {
        largeIcons = large;
        shownState = state;
        repaint();
    }
}

void BoEffectAudioProcessorEditor::LooperOverlay::paint (juce::Graphics& g)
{
    if (! largeIcons)
        return;

    const auto cx = (float) getWidth() / 2.0f;
    const auto cy = (float) getHeight() / 2.0f;

    switch (readState())
    {
        case 1:
            g.setColour (bo::gui::colours::recording());
            g.fillEllipse (cx - 175.0f, cy - 175.0f, 350.0f, 350.0f);
            break;

        case 2:
        {
            juce::Path play;
            play.addTriangle (cx - 157.5f, cy - 175.0f, cx - 157.5f, cy + 175.0f, cx + 192.5f, cy);
            g.setColour (bo::gui::colours::playing());
            g.fillPath (play);
            break;
        }

        case 3:
        {
            juce::Path reverse;
            reverse.addTriangle (cx + 157.5f, cy - 175.0f, cx + 157.5f, cy + 175.0f, cx - 192.5f, cy);
            g.setColour (bo::gui::colours::playingReversed());
            g.fillPath (reverse);
            break;
        }

        default:
            break;
    }
}

//==================================================================================================
void BoEffectAudioProcessorEditor::ModalBackground::mouseDown (const juce::MouseEvent& e)
{
    if (onClick)
        onClick (e.getPosition());
}

void BoEffectAudioProcessorEditor::ModalBackground::paint (juce::Graphics& g)
{
    g.fillAll (bo::gui::colours::modalShade());
}

void BoEffectAudioProcessorEditor::ThemeEditorSpot::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (e.mods.isCtrlDown() && e.mods.isAltDown() && e.mods.isRightButtonDown() && onDoubleClick)
        onDoubleClick (e);
}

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

    if (e.isTunerModalOpen())
        e.tunerComponent->setResult (p.getLatestNoteReading());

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

//==================================================================================================
void BoEffectAudioProcessorEditor::showModulatorModal (const juce::String& parameterId, const juce::String& displayName,
                                                       juce::Rectangle<int> screenArea)
{
    closeCallOut();

    auto modal = bo::gui::makeModulatorModal (lookAndFeel, processor, parameterId, displayName);
    modulatorModal = modal.get();
    watchCallOut (bo::gui::launchModulatorModal (std::move (modal), screenArea, bo::gui::callout::keepInsideFor (*this)), screenArea);
}
