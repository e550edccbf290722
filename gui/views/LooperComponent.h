#pragma once

#include "LooperWaveformComponent.h"
#include "TransportPanelSupport.h"
#include "gui/SharedTimer.h"
#include "gui/controls/boRandomizableSlider.h"

#include <juce_audio_processors/juce_audio_processors.h>

class boCustomLookAndFeel;

namespace bo::dsp { class Looper; }

namespace bo::gui
{

/** The simple looper's panel in the bottom section: transport buttons that act only through the
    looper's trigger parameters, load and save buttons that call the looper directly, the time, a
    gain knob bound to "looperGain" and the loop's waveform with its region brackets. A 30 Hz timer
    mirrors the looper into the panel; it reads the looper without its lock.

    Use: construct with the editor's look and feel, attach (looper, tree) once, hand it the
    editor's parameter-menu callback. Message thread only. */
class LooperComponent : public juce::Component,
                        public SharedTimer
{
public:
    explicit LooperComponent (boCustomLookAndFeel& editorLookAndFeel);
    ~LooperComponent() override;

    void attach (bo::dsp::Looper& looper, juce::AudioProcessorValueTreeState& tree);
    void setParameterMenuCallback (TransportMenuCallback callback) { menuCallback = std::move (callback); }

    /** The looper's transport state (0 stopped, 1 recording, 2 playing, 3 reversed); 0 unbound. */
    int getLooperState() const;

    /** Re-reads the theme's colours (after a theme change). */
    void applyThemeColours();

    /** "save": refuses an empty loop with a message, else asks for a file. */
    void saveRecording();
    /** "load": asks for an audio file. */
    void loadAudioFile();

    /** The dialogs' result handlers. */
    void saveRecordingTo (const juce::File& chosen);
    void loadAudioFileFrom (const juce::File& chosen);

    static juce::String formatTime (double seconds) { return formatMinutesSeconds (seconds); }

    void timerCallback() override;
    void resized() override;
    void paint (juce::Graphics&) override {}
    void lookAndFeelChanged() override;

    juce::GroupComponent group;
    TransportButton reverseButton, recordButton, playButton, halfSpeedButton, doubleSpeedButton;
    boTextButton loadButton, saveButton;
    juce::Label timeLabel;
    boRandomizableSlider gainKnob;
    LooperWaveformComponent waveform;

    AudioFileDialogs dialogs;
    MessageFunction showMessage = showAsyncMessageBox;

private:
    void updateTransportColours();

    boCustomLookAndFeel& lnf;
    TransportMenuCallback menuCallback;
    int rememberedState = 0;
    int rememberedSpeed = 2;
    bo::dsp::Looper* looper = nullptr;
    juce::AudioProcessorValueTreeState* tree = nullptr;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> gainAttachment;
    TransportTimeLabel shownTime;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LooperComponent)
};

} // namespace bo::gui
