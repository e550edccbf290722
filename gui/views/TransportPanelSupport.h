#pragma once

#include "gui/boTextButton.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <memory>

class boCustomLookAndFeel;

/** What the looper panels and the test player panel share: trigger buttons that pulse a
    parameter, the host parameter menu of those buttons, the transport and speed colours, the time
    format, and the audio file dialogs with the remembered audio folder. */
namespace bo::gui
{

/** Opens the host's menu of a parameter at a screen position (the editor supplies it). */
using TransportMenuCallback = std::function<void (juce::RangedAudioParameter*, juce::Point<int>)>;

/** The click of a transport button: sets the trigger parameter to 1 with host notification (its
    effect acts on the rising edge in its listener, synchronously) and posts a message that sets it
    back to 0, so the next click makes a new edge. Nothing without a tree or without the parameter;
    the posted reset does nothing when the panel is gone by then. */
void pulseTrigger (juce::Component& panel, juce::AudioProcessorValueTreeState* tree, const juce::String& parameterId);

/** Calls the menu callback with the trigger parameter and the click's screen position, when the
    callback is set and the tree has the parameter. */
void openTriggerMenu (const TransportMenuCallback& callback, juce::AudioProcessorValueTreeState* tree,
                      const juce::String& parameterId, juce::Point<int> screenPosition);

/** Makes a button a trigger button of the panel: a click pulses the parameter, a right click or
    Alt+click opens its menu. The tree and callback are read when the click happens. */
void wireTriggerButton (boTextButton& button, juce::Component& panel, juce::AudioProcessorValueTreeState* const& tree,
                        const TransportMenuCallback& callback, const juce::String& parameterId);

class TransportButton;

/** One trigger button of a panel: its text, tooltip and trigger parameter. */
struct TriggerButtonSpec
{
    TransportButton* button;
    juce::String text;
    const char* tooltip;
    const char* parameterId;
};

/** Sets up a panel's trigger buttons (text, tooltip, wireTriggerButton). */
void wireTriggerButtons (std::initializer_list<TriggerButtonSpec> buttons, juce::Component& panel,
                         juce::AudioProcessorValueTreeState* const& tree, const TransportMenuCallback& callback);

/** The transport buttons' colours: record red while recording, play green while playing forward,
    reverse blue while playing reversed, each the theme's buttonTrackColour otherwise. */
void setTransportColours (juce::Button& record, juce::Button& play, juce::Button& reverse,
                          bool recording, bool playingForward, bool playingReversed, juce::Colour buttonTrack);

/** Texts and colours of the two speed buttons for a speed step 0 (x0.25) to 4 (x4): the buttons
    read the speeds one step below and above, and the half or full fill colour marks a speed away
    from x1. Any other step changes nothing. */
void setSpeedButtons (juce::Button& halfSpeed, juce::Button& doubleSpeed, int speedStep, juce::Colour buttonTrack,
                      juce::Colour fill);

/** A looper or player gain knob: rotary with horizontal and vertical drag, an editable value box
    of 50 x 18 pixels below it, the suffix " dB", and the given name and tooltip. */
void setUpGainKnob (juce::Slider& knob, const juce::String& name, const juce::String& tooltip);

/** m:ss of whole seconds (truncated; negative reads 0:00; minutes not padded). */
juce::String formatMinutesSeconds (double seconds);

/** The time a looper or player panel shows: "REC " and the position while recording, else the
    position and the length ("0:12 / 1:05"). */
juce::String transportTimeText (bool recording, double positionSeconds, double lengthSeconds);

/** A looper or player panel's time label, set to transportTimeText only when what it shows
    changes: the whole seconds of the position or length, or the recording state. The panels'
    timers ask 30 times a second, and building the text each time was most of an idle panel's
    tick. The label must not be given other texts meanwhile. */
class TransportTimeLabel
{
public:
    void show (juce::Label& label, bool recording, double positionSeconds, double lengthSeconds);

private:
    juce::int64 shownPosition = -1, shownLength = -1;
    bool shownRecording = false;
};

/** A looper panel's frame and time: the group titled "looper" with its title placed as given,
    shown, and the time label at "0:00 / 0:00", right-aligned and never squeezed. */
void setUpLooperFrame (juce::Component& panel, juce::GroupComponent& group, juce::Justification titlePlace, juce::Label& timeLabel);

/** The transport button symbols: U+23F4 reverse, U+25CF record, U+23F5 play, U+21A9 send. */
namespace symbols
{
    juce::String reverse();
    juce::String record();
    juce::String play();
    juce::String sendBack();
}

/** The small square buttons of the transport rows. A transport symbol (one of `symbols`) is drawn
    as a shape, since the UI font has no glyphs for them; a short text ("/2", "x4", "<", "i") is
    centred on the whole face of the button, so it fits a button of 28 x 22 design units (the look
    and feel's text indents leave too little room there). */
class TransportButton : public boTextButton
{
public:
    TransportButton() = default;
    void paintButton (juce::Graphics&, bool isHighlighted, bool isDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransportButton)
};

//==================================================================================================
/** The audio file dialogs of a panel: one native asynchronous chooser at a time, owned here (a new
    one replaces the old), whose non-empty result goes to a handler. The handlers are the panels'
    own functions, which tests call with a file directly. */
class AudioFileDialogs
{
public:
    struct Request
    {
        juce::String title;
        juce::File initialFolder;
        juce::String patterns;
        int flags = 0;             // juce::FileBrowserComponent flags
        juce::String proposedName; // a save dialog's file name ("recording.wav"), numbered when taken
    };

    using ResultHandler = std::function<void (const juce::File&)>;

    AudioFileDialogs();
    ~AudioFileDialogs();

    /** Opens the chooser; a cancelled dialog calls nothing, and neither does a result that arrives
        after the owner is gone. */
    void open (const Request& request, juce::Component& owner, ResultHandler onResult);

    /** When set, open hands the request to it instead of showing a dialog (tests). */
    std::function<void (const Request&, ResultHandler)> launcher;

    bool hasOpenChooser() const noexcept { return chooser != nullptr; }

    static constexpr int saveFile = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles;
    static constexpr int openFile = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    static constexpr int openFolder = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories;

private:
    std::unique_ptr<juce::FileChooser> chooser;

    JUCE_DECLARE_NON_COPYABLE (AudioFileDialogs)
};

/** The remembered audio folder when it is set and names an existing folder, else the fallback. */
juce::File lastAudioFolderOr (const juce::File& fallback);

/** The looper panels' starting folder: the remembered audio folder, else the documents folder,
    else (neither exists) the home folder. */
juce::File lastAudioFolderOrDocuments();

/** Stores the folder as the remembered audio folder and saves the settings file, when it differs
    from the one stored. */
void rememberAudioFolder (const juce::File& folder);

/** The file with the extension ".wav" unless it already has exactly that extension (a name that
    ends in ".WAV" is changed too). */
juce::File withWavExtension (const juce::File& file);

/** The looper panels' result messages: the framework's asynchronous message box, with no
    associated component and no callback. A panel's `showMessage` member defaults to it. */
using MessageFunction = std::function<void (juce::MessageBoxIconType, const juce::String& title, const juce::String& message)>;
void showAsyncMessageBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message);

/** "Success" with the success text and the information icon, or the failure title and text with
    the warning icon. */
void reportResult (const MessageFunction& show, bool succeeded, const juce::String& successText,
                   const juce::String& failureTitle, const juce::String& failureText);

/** The UI scale times a design length, truncated to whole pixels. */
inline int scaled (float designPixels, float uiScale) noexcept { return (int) (designPixels * uiScale); }

} // namespace bo::gui
