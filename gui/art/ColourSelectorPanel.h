#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>
#include <functional>
#include <memory>

class boCustomLookAndFeel;

namespace bo::gui
{

/** The framework's colour selector reduced to the colour space and the red, green and blue
    sliders (no alpha, no preview), with its sliders stretched across its width. Every colour it
    holds or reports is opaque. */
class CompactColourSelector : public juce::ColourSelector,
                              private juce::ComponentListener
{
public:
    CompactColourSelector();
    ~CompactColourSelector() override;

    void paint (juce::Graphics& g) override;

private:
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CompactColourSelector)
};

/** What a colour row's swatch opens in a call-out box: the row's name, a button that picks a
    colour from the screen, the colour selector and a hex field (AARRGGBB or RRGGBB, with or
    without "#"). Reports every new colour through onColourChanged. 300 x 440. */
class ColourSelectorPanel : public juce::Component,
                            private juce::ChangeListener,
                            private juce::TextEditor::Listener
{
public:
    ColourSelectorPanel (const juce::String& name, juce::Colour colour, boCustomLookAndFeel& lookAndFeel);
    ~ColourSelectorPanel() override;

    std::function<void (juce::Colour)> onColourChanged;

    juce::Colour getColour() const noexcept          { return colour; }
    juce::TextEditor& getHexField() noexcept          { return hexField; }
    juce::TextButton& getPickButton() noexcept        { return pickButton; }
    CompactColourSelector& getSelector() noexcept     { return *selector; }

    /** Reads the hex field: a valid colour that differs becomes the panel's and is reported; the
        field then shows the panel's colour again in any case. */
    void applyHexText();

    void resized() override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override;
    void showColourInHexField();
    void takePickedColour (juce::Colour picked);

    boCustomLookAndFeel& lookAndFeel;
    juce::Colour colour;
    juce::Label title, hexLabel;
    juce::TextButton pickButton { "Pick Color from Screen" };
    juce::TextEditor hexField;
    std::unique_ptr<CompactColourSelector> selector;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ColourSelectorPanel)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ColourSelectorPanel)
};

} // namespace bo::gui
