/*
 * Wires buttons to trigger parameters, paints their state and symbols, formats times and runs the
 * audio file dialogs. A left click goes through wireTriggerButton to pulseTrigger, which raises a
 * parameter to 1 and lowers it again from a later message; a right-click or Alt-click offers the
 * same parameter to the menu callback. Symbols travel as ordinary button texts, which
 * TransportButton compares and draws as shapes. Dialog results arrive asynchronously and are
 * dropped if the owner has gone, and the last folder used is kept in the settings.
 */
#include "TransportPanelSupport.h"

#include "core/SettingsManager.h"
#include "gui/FileDialogStart.h"
#include "gui/boCustomLookAndFeel.h"
#include "gui/FixedColours.h"

namespace bo::gui
{

// Sends a 1 and then a 0, so that the next click is a change again. An unknown parameter id or a
// null tree does nothing.
void pulseTrigger (juce::Component& panel, juce::AudioProcessorValueTreeState* tree, const juce::String& parameterId)
{
    if (tree == nullptr)
        return;

    auto* parameter = tree->getParameter (parameterId);

    if (parameter == nullptr)
        return;

    parameter->setValueNotifyingHost (1.0f);

    // The fall to 0 is posted as a message of its own; done at once, code that polls the parameter
    // could miss the 1. The tree is captured as a raw pointer and only the panel is checked, so
    // the tree must live at least as long as the panel.
    juce::MessageManager::callAsync ([safePanel = juce::Component::SafePointer<juce::Component> (&panel), tree, parameterId]
    {
        if (safePanel == nullptr)
            return;

        if (auto* p = tree->getParameter (parameterId))
            p->setValueNotifyingHost (0.0f);
    });
}

void openTriggerMenu (const TransportMenuCallback& callback, juce::AudioProcessorValueTreeState* tree,
                      const juce::String& parameterId, juce::Point<int> screenPosition)
{
    if (! callback || tree == nullptr)
        return;

    if (auto* parameter = tree->getParameter (parameterId))
        callback (parameter, screenPosition);
}

// The lambdas keep references to the panel, to the caller's tree pointer and to its callback, so
// these must be long-lived members and not locals or temporaries. In return the caller may set the
// pointer or callback later. The parameter id is copied.
void wireTriggerButton (boTextButton& button, juce::Component& panel, juce::AudioProcessorValueTreeState* const& tree,
                        const TransportMenuCallback& callback, const juce::String& parameterId)
{
    button.onClick = [&panel, &tree, parameterId] { pulseTrigger (panel, tree, parameterId); };

    const auto menu = [&callback, &tree, parameterId] (juce::Point<int> position)
    {
        openTriggerMenu (callback, tree, parameterId, position);
    };

    button.onRightClickAt = menu;
    button.onAltClick = menu;
}

void wireTriggerButtons (std::initializer_list<TriggerButtonSpec> buttons, juce::Component& panel,
                         juce::AudioProcessorValueTreeState* const& tree, const TransportMenuCallback& callback)
{
    for (const auto& b : buttons)
    {
        // For a TransportButton this text also selects the drawing, so a symbol must come from the
        // symbols functions unchanged.
        b.button->setButtonText (b.text);
        b.button->setTooltip (b.tooltip);
        wireTriggerButton (*b.button, panel, tree, callback, b.parameterId);
    }
}

// Can be called on every timer tick, since setting a colour that a component already has triggers
// no repaint.
void setTransportColours (juce::Button& record, juce::Button& play, juce::Button& reverse,
                          bool recording, bool playingForward, bool playingReversed, juce::Colour buttonTrack)
{
    record.setColour (juce::TextButton::buttonColourId, recording ? colours::recording() : buttonTrack);
    play.setColour (juce::TextButton::buttonColourId, playingForward ? colours::playing() : buttonTrack);
    reverse.setColour (juce::TextButton::buttonColourId, playingReversed ? colours::playingReversed() : buttonTrack);
}

void setSpeedButtons (juce::Button& halfSpeed, juce::Button& doubleSpeed, int speedStep, juce::Colour buttonTrack,
                      juce::Colour fill)
{
    struct Look { const char* halfText; juce::Colour halfColour; const char* doubleText; juce::Colour doubleColour; };

    const auto halfFill = fill.withAlpha (0.5f);
    // The rows are indexed by speed step, so their order must match the player's. A highlighted
    // button names the current speed and a plain one the neighbouring step: at x2 the left button
    // reads "x1" and the right one is lit with "x2". Half fill means one step away from normal,
    // full fill two.
    const Look looks[] = {
        { "/4", fill,        "/2", buttonTrack },   // x0.25
        { "/2", halfFill,    "x1", buttonTrack },   // x0.5
        { "/2", buttonTrack, "x2", buttonTrack },   // x1
        { "x1", buttonTrack, "x2", halfFill },      // x2
        { "x2", buttonTrack, "x4", fill },          // x4
    };

    // An unknown step leaves the buttons as they are.
    if (speedStep < 0 || speedStep >= (int) std::size (looks))
        return;

    const auto& look = looks[speedStep];
    halfSpeed.setButtonText (look.halfText);
    halfSpeed.setColour (juce::TextButton::buttonColourId, look.halfColour);
    doubleSpeed.setButtonText (look.doubleText);
    doubleSpeed.setColour (juce::TextButton::buttonColourId, look.doubleColour);
}

// Sets no range; that has to come from the caller, for example through a slider attachment.
void setUpGainKnob (juce::Slider& knob, const juce::String& name, const juce::String& tooltip)
{
    knob.setName (name);
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 50, 18);
    knob.setTextValueSuffix (" dB");
    knob.setTooltip (tooltip);
}

namespace
{
    juce::int64 wholeSeconds (double seconds)
    {
        // Cuts off the fraction and turns negative times into 0, so 59.9 gives 59. Both the text
        // and the change test in TransportTimeLabel use it, so they switch at the same moment.
        return (juce::int64) juce::jmax (0.0, seconds);
    }
}

// 125.7 seconds become 125, then 125 / 60 = 2 and 125 % 60 = 5, giving "2:05". Minutes are not
// split into hours: 3600 seconds read "60:00".
juce::String formatMinutesSeconds (double seconds)
{
    const auto whole = wholeSeconds (seconds);
    return juce::String (whole / 60) + ":" + juce::String (whole % 60).paddedLeft ('0', 2);
}

// A recording shows no length: 75 seconds in, the text is "REC 1:15", while playback of a
// 200-second file reads "1:15 / 3:20".
juce::String transportTimeText (bool recording, double positionSeconds, double lengthSeconds)
{
    return recording ? "REC " + formatMinutesSeconds (positionSeconds)
                     : formatMinutesSeconds (positionSeconds) + " / " + formatMinutesSeconds (lengthSeconds);
}

// Sets the text only when a whole second or the recording flag changes, which spares most of the
// calls of a fast timer. It compares with its own stored values and not with the label, so each
// label needs its own instance and nothing else should write to it.
void TransportTimeLabel::show (juce::Label& label, bool recording, double positionSeconds, double lengthSeconds)
{
    const auto position = wholeSeconds (positionSeconds), length = wholeSeconds (lengthSeconds);

    if (position == shownPosition && length == shownLength && recording == shownRecording)
        return;

    shownPosition = position;
    shownLength = length;
    shownRecording = recording;
    label.setText (transportTimeText (recording, positionSeconds, lengthSeconds), juce::dontSendNotification);
}

// Call it before adding other children, so that the frame lies behind them. The time label is only
// configured; the caller has to add it to the panel.
void setUpLooperFrame (juce::Component& panel, juce::GroupComponent& group, juce::Justification titlePlace, juce::Label& timeLabel)
{
    group.setText ("looper");
    group.setTextLabelPosition (titlePlace);
    panel.addAndMakeVisible (group);

    timeLabel.setText ("0:00 / 0:00", juce::dontSendNotification);
    // Stops the label from squeezing its text sideways to fit.
    timeLabel.setMinimumHorizontalScale (1.0f);
    timeLabel.setJustificationType (juce::Justification::centredRight);
}

namespace symbols
{
    // These strings serve as keys for symbolShape, so the font needs no glyph for them when a
    // TransportButton shows them.
    juce::String reverse()  { return juce::String::charToString ((juce::juce_wchar) 0x23f4); }
    juce::String record()   { return juce::String::charToString ((juce::juce_wchar) 0x25cf); }
    juce::String play()     { return juce::String::charToString ((juce::juce_wchar) 0x23f5); }
    juce::String sendBack() { return juce::String::charToString ((juce::juce_wchar) 0x21a9); }
}

//==================================================================================================
namespace
{
    /** The symbol's shape in a unit square (0..1 both ways); empty for any other text. */
    juce::Path symbolShape (const juce::String& text, float& strokeWidth)
    {
        juce::Path p;
        // Zero tells the caller to fill the shape; a positive value asks for a line of that width,
        // as a fraction of the unit square.
        strokeWidth = 0.0f;

        if (text == symbols::play())
        {
            p.addTriangle (0.15f, 0.0f, 0.15f, 1.0f, 1.0f, 0.5f);
        }
        else if (text == symbols::reverse())
        {
            p.addTriangle (0.85f, 0.0f, 0.85f, 1.0f, 0.0f, 0.5f);
        }
        else if (text == symbols::record())
        {
            p.addEllipse (0.05f, 0.05f, 0.9f, 0.9f);
        }
        else if (text == symbols::sendBack())
        {
            // A shaft from the hook on the right back to an arrowhead on the left.
            strokeWidth = 0.16f;
            p.startNewSubPath (0.25f, 0.78f);
            p.lineTo (0.62f, 0.78f);
            // Angles run clockwise from the top, so pi to 0 starts at the bottom (0.62, 0.78),
            // where the shaft ends, swings round the right side and finishes at the top (0.62,
            // 0.22).
            p.addCentredArc (0.62f, 0.5f, 0.28f, 0.28f, 0.0f, juce::MathConstants<float>::pi, 0.0f);
            p.lineTo (0.45f, 0.22f);
            p.startNewSubPath (0.4f, 0.58f);
            p.lineTo (0.05f, 0.78f);
            p.lineTo (0.4f, 0.98f);
        }

        return p;
    }
}

void TransportButton::paintButton (juce::Graphics& g, bool isHighlighted, bool isDown)
{
    auto& lf = getLookAndFeel();
    lf.drawButtonBackground (g, *this, findColour (getToggleState() ? buttonOnColourId : buttonColourId), isHighlighted, isDown);

    // Under another look-and-feel the cast gives null, and the plain bounds and a 14-point font
    // are used.
    auto* custom = dynamic_cast<boCustomLookAndFeel*> (&lf);
    const auto face = custom != nullptr ? custom->getOffsetBackground (getLocalBounds().toFloat()) : getLocalBounds().toFloat();
    g.setColour (findColour (getToggleState() ? textColourOnId : textColourOffId).withMultipliedAlpha (isEnabled() ? 1.0f : 0.5f));

    float strokeWidth = 0.0f;
    auto shape = symbolShape (getButtonText(), strokeWidth);

    // Captions without a shape, such as "<" or "/2", are drawn as one line of text, squeezed to no
    // less than 70 % of its width.
    if (shape.isEmpty())
    {
        g.setFont (custom != nullptr ? custom->getScaledFont() : juce::Font (14.0f));
        g.drawFittedText (getButtonText(), face.toNearestInt(), juce::Justification::centred, 1, 0.7f);
        return;
    }

    // The symbol is a centred square of 42 % of the shorter edge: a face of 28 by 22 gives 22 *
    // 0.42 = 9.24 pixels.
    const auto side = juce::jmin (face.getWidth(), face.getHeight()) * 0.42f;
    const auto box = juce::Rectangle<float> (side, side).withCentre (face.getCentre());
    shape.applyTransform (juce::AffineTransform::scale (side).translated (box.getX(), box.getY()));

    // The path has already been scaled, so its stroke width must be scaled too: 0.16 * 9.24 is
    // about 1.5 pixels.
    if (strokeWidth > 0.0f)
        g.strokePath (shape, juce::PathStrokeType (strokeWidth * side, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    else
        g.fillPath (shape);
}

//==================================================================================================
AudioFileDialogs::AudioFileDialogs() = default;
AudioFileDialogs::~AudioFileDialogs() = default;

void AudioFileDialogs::open (const Request& request, juce::Component& owner, ResultHandler onResult)
{
    // Wraps the caller's handler so that a cancelled dialog, which yields an empty File, or a
    // deleted owner never reaches it.
    auto handler = [safeOwner = juce::Component::SafePointer<juce::Component> (&owner), onResult = std::move (onResult)] (const juce::File& file)
    {
        if (safeOwner != nullptr && file != juce::File() && onResult)
            onResult (file);
    };

    // A launcher, when set, takes the place of the file chooser and receives the wrapped handler,
    // so the same checks apply.
    if (launcher)
    {
        launcher (request, std::move (handler));
        return;
    }

    const auto start = request.proposedName.isEmpty() ? request.initialFolder
                                                      : proposedSaveFile (request.initialFolder, request.proposedName);
    // Kept as a member because the chooser must outlive this call until its callback has run.
    // Opening another dialog replaces it.
    chooser = std::make_unique<juce::FileChooser> (request.title, start, request.patterns, true);
    chooser->launchAsync (request.flags, [handler = std::move (handler)] (const juce::FileChooser& fc) { handler (fc.getResult()); });
}

juce::File lastAudioFolderOr (const juce::File& fallback)
{
    const auto path = SettingsManager::getInstance().getLastAudioDirectory();

    // The path is tested for being absolute before a File is made from it, as juce::File expects
    // an absolute path. A folder that has since been removed also leads to the fallback.
    if (path.isNotEmpty() && juce::File::isAbsolutePath (path) && juce::File (path).isDirectory())
        return juce::File (path);

    return fallback;
}

juce::File lastAudioFolderOrDocuments()
{
    return existingFolderFor (SettingsManager::getInstance().getLastAudioDirectory(),
                              juce::File::getSpecialLocation (juce::File::userDocumentsDirectory));
}

void rememberAudioFolder (const juce::File& folder)
{
    auto& settings = SettingsManager::getInstance();
    const auto path = folder.getFullPathName();

    // Loading again from the same folder changes nothing, so the settings are not saved each time.
    if (path == settings.getLastAudioDirectory())
        return;

    settings.setLastAudioDirectory (path);
    settings.save();
}

juce::File withWavExtension (const juce::File& file)
{
    // Another extension is replaced and not added to: take.mp3 and take both become take.wav. The
    // comparison is case-sensitive, so take.WAV becomes take.wav as well.
    return file.getFileExtension() == ".wav" ? file : file.withFileExtension (".wav");
}

void showAsyncMessageBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message)
{
    juce::AlertWindow::showMessageBoxAsync (icon, title, message);
}

void reportResult (const MessageFunction& show, bool succeeded, const juce::String& successText,
                   const juce::String& failureTitle, const juce::String& failureText)
{
    // An empty function turns the messages off, for success and failure alike.
    if (! show)
        return;

    if (succeeded)
        show (juce::MessageBoxIconType::InfoIcon, "Success", successText);
    else
        show (juce::MessageBoxIconType::WarningIcon, failureTitle, failureText);
}

} // namespace bo::gui
