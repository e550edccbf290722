#pragma once

#include "LooperWaveformComponent.h"
#include "TransportPanelSupport.h"
#include "gui/SharedTimer.h"
#include "gui/SvgIconButton.h"
#include "gui/boComboBox.h"
#include "gui/controls/boLevelMeter.h"
#include "gui/controls/boRandomizableSlider.h"

#include <juce_audio_processors/juce_audio_processors.h>

class boCustomLookAndFeel;

namespace bo::dsp { class AdvancedLooper; }

namespace bo::gui
{

/** The six-slot looper's panel in the bottom section. It acts on the active slot: transport and
    previous/next buttons pulse the looper's trigger parameters; a strip of six rings shows every
    slot (progress arc while it runs, full ring when it holds audio, a dot on the active one) and
    selects the active slot; a link button binds the tied-buffers switch; a send button routes the
    active slot into the plug-in input; load and three saves call the looper directly; a main and
    a per-slot gain knob, a level meter of the active slot and its waveform. A 30 Hz timer mirrors
    the looper into the panel, without the looper's lock.

    Use: construct with the editor's look and feel, attach (looper, tree) once, hand it the
    editor's parameter-menu callback. Message thread only. */
class AdvancedLooperComponent : public juce::Component,
                                public SharedTimer
{
public:
    explicit AdvancedLooperComponent (boCustomLookAndFeel& editorLookAndFeel);
    ~AdvancedLooperComponent() override;

    void attach (bo::dsp::AdvancedLooper& looper, juce::AudioProcessorValueTreeState& tree);
    void setParameterMenuCallback (TransportMenuCallback callback) { menuCallback = std::move (callback); }

    /** Binds the Slot knob to the active slot's gain parameter ("advLoopGain0" to "advLoopGain5"). */
    void bindSlotGain();

    /** 1 when any slot records, else 2 when any plays, else 3 when any plays reversed, else 0. */
    int getLooperState() const;

    void applyThemeColours();

    /** "i": empties every slot and selects the first. */
    void clearAllSlots();

    /** The save box's three commands and "load": each checks what there is to save, then asks for
        a file or folder. */
    void saveCurrentSlot();
    void saveAllSlots();
    void saveAllMixed();
    void loadIntoActiveSlot();

    /** The dialogs' result handlers. The save of one slot keeps the slot that was active when the
        save was chosen; the load goes into the slot active when the file arrives. */
    void saveSlotTo (int slot, const juce::File& chosen);
    void saveAllSlotsTo (const juce::File& folder);
    void saveAllMixedTo (const juce::File& chosen);
    void loadIntoActiveSlotFrom (const juce::File& chosen);

    static juce::String formatTime (double seconds) { return formatMinutesSeconds (seconds); }

    /** The slot strip's rectangle, as laid out. */
    juce::Rectangle<int> getSlotStripBounds() const noexcept { return stripBounds; }
    int getSeparatorX() const noexcept { return separatorX; }

    /** Repaints the slot strip when what its rings show (each slot's state, progress and content,
        the active slot) differs from what they showed at the last call; answers whether it did.
        The timer calls it every tick, so still rings cost nothing. */
    bool refreshSlotStrip();

    void timerCallback() override;
    void resized() override;
    void paint (juce::Graphics&) override {}
    void paintOverChildren (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void lookAndFeelChanged() override;

    juce::GroupComponent group;
    TransportButton recordButton, playButton, reverseButton, halfSpeedButton, doubleSpeedButton, clearButton,
                    previousSlotButton, nextSlotButton;
    boTextButton loadButton;
    boComboBox saveOptions;
    TransportButton sendButton;
    SvgIconButton linkButton;
    juce::Label timeLabel;
    boRandomizableSlider mainGainKnob, slotGainKnob;
    LooperWaveformComponent waveform;
    bo::boLevelMeter slotMeter;

    AudioFileDialogs dialogs;
    MessageFunction showMessage = showAsyncMessageBox;

private:
    void updateTransportColours();
    /** Shows "No Recordings" and answers true when no slot holds audio (or nothing is bound). */
    bool refuseWithoutRecordings();
    void paintSlotStrip (juce::Graphics&);
    bool isOnStrip (juce::Point<int> position) const;
    int activeSlot() const;

    boCustomLookAndFeel& lnf;
    TransportMenuCallback menuCallback;
    juce::Rectangle<int> stripBounds;
    int separatorX = 0;
    int rememberedActiveSlot = -1;
    int rememberedState = 0;
    int rememberedSpeed = 2;

    /** What the rings showed at the last refreshSlotStrip. */
    struct RingState
    {
        int state = -1;
        float progress = 0.0f;
        bool hasContent = false;
        bool operator== (const RingState& o) const noexcept { return state == o.state && progress == o.progress && hasContent == o.hasContent; }
    };
    std::array<RingState, 6> shownRings {}; // one per looper slot
    int shownActiveSlot = -1;
    bo::dsp::AdvancedLooper* looper = nullptr;
    juce::AudioProcessorValueTreeState* tree = nullptr;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> mainGainAttachment, slotGainAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> linkAttachment;
    TransportTimeLabel shownTime;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AdvancedLooperComponent)
};

} // namespace bo::gui
