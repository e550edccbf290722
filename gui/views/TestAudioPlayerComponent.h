#pragma once

#include "LooperWaveformComponent.h"
#include "TransportPanelSupport.h"
#include "gui/SharedTimer.h"
#include "gui/bindings/RandomizableEffectComponent.h"
#include "gui/controls/boFileLabelButton.h"
#include "gui/controls/boLevelMeter.h"
#include "gui/controls/boRandomizableButton.h"
#include "gui/controls/boRandomizableSlider.h"
#include "gui/bindings/boRandomizationControlStrip.h"

class boCustomLookAndFeel;

namespace bo { class TestAudioPlayer; }

namespace bo::gui
{

/** The test audio player's panel in the Pre tab: load an audio file (or record the input) into the
    player, play it forward or reversed into the chain's input, step its speed, pick the previous,
    next or a random file of its folder, save what it holds as a WAV file, set its gain and drag its
    loop region on the waveform.

    Transport, speed and folder steps go through the player's trigger parameters (so automation and
    the host's parameter menu reach them too); loading, saving, the random file, the region and the
    meter flag are direct calls and writes. While the panel shows, a 30 Hz timer mirrors the player
    into the controls.

    Use: construct, attach (player, tree), then the panel-base calls of the Pre tab. Message thread
    only. */
class TestAudioPlayerComponent : public RandomizableEffectComponent,
                                 public SharedTimer
{
public:
    explicit TestAudioPlayerComponent (const PanelContext& context);
    ~TestAudioPlayerComponent() override;

    void attach (bo::TestAudioPlayer* player, juce::AudioProcessorValueTreeState* tree);

    /** The host menu of the seven transport buttons (separate from the controls' own callback). */
    using RandomizableEffectComponent::setParameterMenuCallback;
    void setParameterMenuCallback (TransportMenuCallback callback) { menuCallback = std::move (callback); }

    void randomise() override;
    void resetToDefaults() override;
    juce::StringArray getRandomizationTags() const override { return { "global", "audioPlayer" }; }
    void setRandomization (RandomizableMap* lockMap, RandomizationRegistry* registry) override;
    void configureControls() override;

    void applyThemeColours();

    void openLoadDialog();
    void openSaveDialog();

    /** The dialogs' result handlers. */
    void loadFrom (const juce::File& chosen);
    void saveTo (const juce::File& chosen);

    /** Loads a random file of the folder unless the file is locked (the strip's randomise). */
    void loadRandomFileUnlessLocked();

    static juce::String formatTime (double seconds) { return formatMinutesSeconds (seconds); }

    bool isFileRandomizable() const noexcept { return fileRandomizable; }

    void timerCallback() override;
    void visibilityChanged() override;
    void resized() override;
    void paint (juce::Graphics&) override {}
    void paintOverChildren (juce::Graphics&) override;

    juce::GroupComponent group;
    boRandomizableButton enableButton;
    bo::boRandomizationControlStrip strip;
    TransportButton previousFileButton, reverseButton, recordButton, playButton, nextFileButton, halfSpeedButton,
                    doubleSpeedButton;
    boTextButton loadButton, saveButton;
    boFileLabelButton fileLabel;
    boRandomizableSlider gainKnob;
    juce::Label timeLabel;
    LooperWaveformComponent waveform;
    bo::boLevelMeter levelMeter;

    AudioFileDialogs dialogs;

private:
    void updateFileLabel();
    void updateTransportColours();
    void updateSpeedButtons();

    bo::TestAudioPlayer* player = nullptr;
    juce::AudioProcessorValueTreeState* tree = nullptr;
    bool fileRandomizable = true;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> enableAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> gainAttachment;
    boCustomLookAndFeel& lnf;
    TransportMenuCallback menuCallback;
    int shownSpeed = 2;
    TransportTimeLabel shownTime;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TestAudioPlayerComponent)
};

} // namespace bo::gui
