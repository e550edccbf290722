#pragma once

#include "GuiTestFixture.h"
#include "TestHelpers.h"

#include "core/BoEffectAudioProcessor.h"
#include "core/SettingsManager.h"
#include "gui/editor/BoEffectAudioProcessorEditor.h"

#include <memory>

namespace testutil
{

/** The process-wide settings read from the test's own home for its lifetime, and reset after it
    (the looper mode, the signal-level flag and the looper-mode callback are shared by the process). */
struct FreshSettings
{
    FreshSettings()  { bo::SettingsManager::getInstance().resetForTesting(); }
    ~FreshSettings() { bo::SettingsManager::getInstance().resetForTesting(); }
};

/** A real processor and its editor, with fresh process settings. */
class EditorTest : public GuiTest
{
protected:
    ~EditorTest() override
    {
        editor.reset();
        // Posted steps of a deleted editor must find nothing to do.
        runMessageLoopFor (10);
        processor.reset();
    }

    FreshSettings settings;

    /** Opens the editor the way a host does (the processor knows it as its active editor). */
    BoEffectAudioProcessorEditor& openEditor()
    {
        editor.reset (dynamic_cast<BoEffectAudioProcessorEditor*> (processor->createEditorIfNeeded()));
        return *editor;
    }

    /** Lets the editor's posted steps run (update timer start, tab builds, initial-fit checks). */
    void settle()
    {
        runMessageLoopFor (300);
    }

    std::unique_ptr<BoEffectAudioProcessor> processor = makeProcessor();
    std::unique_ptr<BoEffectAudioProcessorEditor> editor;
};

/** Opens the processor's editor as a window on the desktop at the screen's top left (Tier B) and
    lets its first posted steps run. */
inline BoEffectAudioProcessorEditor& openEditorOnDesktop (BoEffectAudioProcessor& processor,
                                                         std::unique_ptr<BoEffectAudioProcessorEditor>& editor)
{
    editor.reset (dynamic_cast<BoEffectAudioProcessorEditor*> (processor.createEditorIfNeeded()));
    editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor->setTopLeftPosition (0, 0);
    editor->setVisible (true);
    runMessageLoopFor (100);
    return *editor;
}

/** A tuner display that counts the readings it is given. */
struct CountingTuner : public bo::gui::TunerDisplay
{
    void setResult (const bo::dsp::NoteReading& reading) override
    {
        ++results;
        last = reading;
    }

    int results = 0;
    bo::dsp::NoteReading last;
};

/** Art that records what the editor hands it. */
struct RecordingArt : public bo::gui::ArtBackground
{
    void attachToProcessor (juce::AudioProcessorValueTreeState&) override { attached = true; }
    void setExclusionAreas (const std::vector<juce::Rectangle<int>>& a) override { areas = a; }
    void setSignalLevel (float level) override { signalLevel = level; }
    void stopTimers() override { stopped = true; }

    bool attached = false, stopped = false;
    std::vector<juce::Rectangle<int>> areas;
    float signalLevel = -1.0f;
};

/** Bottom-section panels whose states and visualiser demand a test sets, recording what they get. */
struct FakeBottomPanels : public bo::gui::BottomSectionPanels
{
    struct Panel : public bo::gui::RandomizableEffectComponent
    {
        void randomise() override { ++randomised; }
        void resetToDefaults() override { ++resets; }
        int randomised = 0, resets = 0;
    };

    juce::Component& getSimpleLooper() override                      { return simple; }
    juce::Component& getAdvancedLooper() override                    { return advanced; }
    bo::gui::RandomizableEffectComponent& getLimiter() override      { return limiter; }
    juce::Component& getVisualiser() override                        { return visualiser; }
    void attach (BoEffectAudioProcessor&) override                   { ++attachCalls; }
    int getLooperState (bool isAdvanced) const override              { return isAdvanced ? advancedState : simpleState; }
    void applyThemeColours() override                                { ++themeRefreshes; }
    void setLooperParameterMenuCallback (bo::gui::gestures::ParameterMenuCallback cb) override { looperMenu = std::move (cb); }
    VisualiserDemand getVisualiserDemand() const override            { return demand; }
    void setVisualiserSampleRate (float rate) override               { sampleRate = rate; }
    void pushVisualiserSamples (const float*, const float*, int n) override { pushed.push_back (n); }
    void setVisualiserMaximiseCallback (std::function<void()> cb) override { maximise = std::move (cb); }

    juce::Component simple, advanced, visualiser;
    Panel limiter;
    int attachCalls = 0, themeRefreshes = 0, simpleState = 0, advancedState = 0;
    bo::gui::gestures::ParameterMenuCallback looperMenu;
    VisualiserDemand demand;
    float sampleRate = 0.0f;
    std::vector<int> pushed;
    std::function<void()> maximise;
};

} // namespace testutil
