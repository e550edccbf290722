#pragma once

#include "UpdateCheck.h"
#include "gui/boTextButton.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

class boCustomLookAndFeel;

/** The about panel the header's "about" button shows in a modal overlay (500 x 400 design units):
    the product title, the version, a line on what the program is, a link to the maker's site, the
    "Check for Updates" button and three icon links (community chat, e-mail, IRC) in the
    bottom-right corner.

    "Check for Updates" runs one check at a time through bo::update::Service and shows the outcome
    in a message box. Closing the panel (hide) drops a check in flight: its result is not shown.
    Every link goes to a constant address of bo::links. Message thread only. */
class boAbout : public juce::Component,
                public juce::Button::Listener
{
public:
    explicit boAbout (boCustomLookAndFeel* lookAndFeelToUse);
    ~boAbout() override;

    /** Visible and in front, taking the keyboard focus. */
    void show();

    /** Invisible; a check in flight is dropped and the button is ready again. */
    void hide();

    /** The update button's action: disables it ("Checking...") and starts a check. */
    void checkForUpdates();

    /** Takes a check's result on the message thread: unless the check was dropped (the panel was
        hidden meanwhile), re-enables the button and shows its report. */
    void handleUpdateResult (int check, const bo::update::FetchResult& result);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

    //==============================================================================================
    boCustomLookAndFeel* lookAndFeel = nullptr;
    juce::Label titleLabel, versionLabel, descriptionLabel, byLabel;
    juce::HyperlinkButton makerLink;
    juce::ImageButton chatButton, emailButton, ircButton;
    boTextButton updateButton;
    juce::Typeface::Ptr displayTypeface;

    /** The address the check fetches (the maker's version file; tests point it elsewhere). */
    juce::URL versionAddress;

    /** The version the check compares with. */
    juce::String localVersion;

    /** Shows a report (an asynchronous message box; tests replace it). */
    std::function<void (const bo::update::Report&)> showReport;

    /** Opens one of the constant addresses (the system's handler; tests replace it). */
    std::function<void (const char* address)> openLink;

    /** The number of the check in flight; a result carrying another number is dropped. */
    int currentCheck = 0;

    /** The last report shown (for tests). */
    bo::update::Report lastReport;
    int reportsShown = 0;

    /** The message box of a report: information or warning, "Visit Website" / "Later" when it
        offers the product page. */
    static void showReportBox (const bo::update::Report& report);

    static juce::Image makeEnvelopeIcon (juce::Colour colour);
    static juce::Image makeHashIcon (juce::Colour colour);
    static juce::Image makeChatIcon (juce::Colour colour);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (boAbout)
};
