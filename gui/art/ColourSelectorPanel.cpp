/*
 * Builds the content of a row's colour call-out, where a selector and a hex field show the same
 * colour. A change comes from the selector, the hex field or the screen picker; each path stores
 * it, brings the other views into line and reports it. Only the selector's own changes arrive as
 * change messages: the other two paths update it without notification, so their colour is not
 * echoed back.
 */
#include "gui/art/ColourSelectorPanel.h"

#include "gui/art/ScreenColourPicker.h"
#include "gui/boCustomLookAndFeel.h"

namespace bo::gui
{

CompactColourSelector::CompactColourSelector()
    : juce::ColourSelector (juce::ColourSelector::showColourspace | juce::ColourSelector::showSliders, 4, 4)
{
    // JUCE runs resized() before it tells component listeners, so by listening to itself the class
    // can adjust the sliders after the base class has placed them.
    addComponentListener (this);
}

CompactColourSelector::~CompactColourSelector()
{
    removeComponentListener (this);
}

void CompactColourSelector::paint (juce::Graphics& g)
{
    // The base class would also write the sliders' names to their left, where the stretched
    // sliders now lie.
    g.fillAll (findColour (juce::ColourSelector::backgroundColourId));
}

void CompactColourSelector::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    if (&component != this || ! wasResized)
        return;

    for (auto* child : getChildren())
        if (auto* slider = dynamic_cast<juce::Slider*> (child))
            slider->setBounds (4, slider->getY(), getWidth() - 8, slider->getHeight());
}

//==================================================================================================
ColourSelectorPanel::ColourSelectorPanel (const juce::String& name, juce::Colour initialColour, boCustomLookAndFeel& lnf)
    : lookAndFeel (lnf), colour (initialColour)
{
    title.setText (name, juce::dontSendNotification);
    title.setFont (lnf.getFontForHeight (16.0f));
    title.setJustificationType (juce::Justification::centred);
    title.setColour (juce::Label::textColourId, lnf.textColour);
    addAndMakeVisible (title);

    pickButton.onClick = [this]
    {
        launchScreenColourPicker ([safe = juce::WeakReference<ColourSelectorPanel> (this)] (juce::Colour picked)
        {
            if (auto* panel = safe.get())
                panel->takePickedColour (picked);
        });
    };
    addAndMakeVisible (pickButton);

    hexLabel.setText ("Hex:", juce::dontSendNotification);
    hexLabel.setFont (lnf.getFontForHeight (12.0f));
    hexLabel.setJustificationType (juce::Justification::centredRight);
    hexLabel.setColour (juce::Label::textColourId, lnf.textColour);
    addAndMakeVisible (hexLabel);

    hexField.setFont (lnf.getFontForHeight (12.0f));
    hexField.setJustification (juce::Justification::centred);
    hexField.setColour (juce::TextEditor::backgroundColourId, lnf.buttonTrackColour);
    hexField.setColour (juce::TextEditor::textColourId, lnf.buttonTextColour);
    hexField.setColour (juce::TextEditor::outlineColourId, lnf.outlineColour);
    hexField.setColour (juce::TextEditor::focusedOutlineColourId, lnf.fillColour);
    hexField.setColour (juce::CaretComponent::caretColourId, lnf.textColour);
    hexField.addListener (this);
    showColourInHexField();
    addAndMakeVisible (hexField);

    // The selector starts at opaque white and keeps its colours opaque: unless the colour given
    // here is opaque white, it announces a change of its own later, which the panel reports.
    // (The framework only posts a change message when a listener is registered, so listen first.)
    selector = std::make_unique<CompactColourSelector>();
    selector->addChangeListener (this);
    // The selector drops alpha: a start of 80ff7f00 stays in the hex field until the change
    // message arrives, then becomes ffff7f00.
    selector->setCurrentColour (colour, juce::sendNotification);
    selector->setColour (juce::ColourSelector::backgroundColourId, lnf.backgroundColour);
    selector->setColour (juce::ColourSelector::labelTextColourId, lnf.textColour);
    addAndMakeVisible (*selector);

    // Setting the size runs resized(), which uses the selector, so this has to come after the
    // selector is made.
    setSize (300, 440);
}

ColourSelectorPanel::~ColourSelectorPanel()
{
    selector->removeChangeListener (this);
    hexField.removeListener (this);
}

void ColourSelectorPanel::showColourInHexField()
{
    hexField.setText (colour.toDisplayString (true), false);
}

void ColourSelectorPanel::takePickedColour (juce::Colour picked)
{
    colour = picked;
    selector->setCurrentColour (picked, juce::dontSendNotification);
    showColourInHexField();

    if (onColourChanged)
        onColourChanged (picked);
}

void ColourSelectorPanel::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != selector.get())
        return;

    // The selector's colour is opaque, so moving it also discards an alpha typed into the hex
    // field.
    colour = selector->getCurrentColour();
    showColourInHexField();

    if (onColourChanged)
        onColourChanged (colour);
}

void ColourSelectorPanel::textEditorReturnKeyPressed (juce::TextEditor&)
{
    applyHexText();
}

void ColourSelectorPanel::textEditorFocusLost (juce::TextEditor&)
{
    // The field can lose the focus after Return has already applied the text; the second pass then
    // finds the same colour and reports nothing.
    applyHexText();
}

void ColourSelectorPanel::applyHexText()
{
    auto text = hexField.getText().trim();

    if (text.startsWith ("#"))
        text = text.substring (1);

    // Six digits get full alpha: ff7f00 is read as ffff7f00. A length other than six or eight
    // changes nothing, and the field is rewritten below.
    if (text.length() == 6)
        text = "ff" + text;

    if (text.length() == 8)
    {
        const auto typed = juce::Colour::fromString (text);

        if (typed != colour)
        {
            colour = typed;
            // The selector shows the typed colour as opaque, while the panel and the report keep
            // its alpha.
            selector->setCurrentColour (typed, juce::dontSendNotification);

            if (onColourChanged)
                onColourChanged (typed);
        }
    }

    showColourInHexField();
}

void ColourSelectorPanel::resized()
{
    const int w = getWidth(), h = getHeight();
    const int hexY = h - 31;
    // Gives the height left above the limit, at least 0: in a panel 40 high the pick button at 33
    // is 7 high, not 26.
    const auto clampHeight = [] (int y, int wanted, int limit) { return juce::jmax (0, juce::jmin (wanted, limit - y)); };

    title.setBounds (5, 0, w - 10, clampHeight (0, 24, h));
    pickButton.setBounds (5, 33, w - 10, clampHeight (33, 26, h));
    hexLabel.setBounds (5, hexY, 40, clampHeight (hexY, 26, h));
    hexField.setBounds (50, hexY, w - 55, clampHeight (hexY, 26, h));
    // At the full height of 440 the hex row starts at 409, so the selector is 342 high and ends 4
    // above it.
    selector->setBounds (5, 63, w - 10, juce::jmax (0, hexY - 4 - 63));
}

} // namespace bo::gui
