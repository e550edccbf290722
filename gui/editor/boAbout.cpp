/*
 * Builds, lays out and paints the about panel, and takes a version check from the click to the
 * message box. checkForUpdates draws a number from currentCheck and hands the fetch to the update
 * service; the result returns on the message thread to handleUpdateResult, which has it turned
 * into a report and passes that to showReport. hide() moves the same counter on, which is how a
 * late result is recognised. Fonts and positions depend on the scale and are worked out in
 * resized().
 */
#include "boAbout.h"

#include "SiteLinks.h"
#include "gui/EmbeddedResources.h"
#include "gui/boCustomLookAndFeel.h"
#include "gui/FixedColours.h"

namespace
{
    constexpr int iconSize = 32;

    int truncated (float v) noexcept { return (int) v; }

    void setImages (juce::ImageButton& button, const juce::Image& normal, const juce::Image& over)
    {
        // The first flag leaves the button's size to resized(), the other two scale the image to
        // that size and keep its proportions. The hover image serves for the pressed state too. An
        // alpha threshold of 0 makes the whole rectangle clickable, gaps between the strokes
        // included.
        button.setImages (false, true, true,
                          normal, 1.0f, bo::gui::colours::none(),
                          over, 1.0f, bo::gui::colours::none(),
                          over, 1.0f, bo::gui::colours::none(), 0.0f);
    }
}

// Measures are fractions of the side, so the drawing follows iconSize. With 32 the margin is 3.2,
// the body 25.6 by 17.92 with its top at 7.04, and the flap's tip lies at (16, 16.9).
juce::Image boAbout::makeEnvelopeIcon (juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, iconSize, iconSize, true);
    juce::Graphics g (image);
    g.setColour (colour);

    const auto n = (float) iconSize;
    const auto m = 0.1f * n, w = n - 2.0f * m, h = 0.7f * w, y0 = (n - h) / 2.0f, t = 0.06f * n;
    g.drawRect (juce::Rectangle<float> (m, y0, w, h), t);

    juce::Path flap;
    flap.startNewSubPath (m, y0);
    flap.lineTo (m + 0.5f * w, y0 + 0.55f * h);
    flap.lineTo (m + w, y0);
    g.strokePath (flap, juce::PathStrokeType (t));
    return image;
}

// The upright strokes lean: k shifts them to the right at the top and to the left at the bottom.
// At 32 pixels the first runs from (14.08, 4.8) to (10.24, 27.2).
juce::Image boAbout::makeHashIcon (juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, iconSize, iconSize, true);
    juce::Graphics g (image);
    g.setColour (colour);

    const auto n = (float) iconSize;
    const auto a = 0.15f * n, b = n - a, p = 0.38f * n, q = 0.62f * n, k = 0.06f * n, t = 0.07f * n;
    g.drawLine (p + k, a, p - k, b, t);
    g.drawLine (q + k, a, q - k, b, t);
    g.drawLine (a, p, b, p, t);
    g.drawLine (a, q, b, q, t);
    return image;
}

juce::Image boAbout::makeChatIcon (juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, iconSize, iconSize, true);

    // If the SVG cannot be parsed or turned into a drawable, the cleared image is returned as it
    // is and the button merely looks empty.
    if (auto xml = juce::parseXML (bo::gui::getIconSvg (bo::gui::Icon::chat)))
    {
        if (auto drawable = juce::Drawable::createFromSVG (*xml))
        {
            drawable->replaceColour (bo::gui::colours::iconInk(), colour);
            juce::Graphics g (image);
            drawable->drawWithin (g, image.getBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
        }
    }

    return image;
}

//==================================================================================================
boAbout::boAbout (boCustomLookAndFeel* lookAndFeelToUse)
    : lookAndFeel (lookAndFeelToUse),
      makerLink ("brevant olsker", juce::URL (bo::links::makerSite)),
      displayTypeface (bo::gui::createDisplayTypeface()),
      versionAddress (bo::links::versionFile),
      localVersion (JucePlugin_VersionString)
{
    const auto& palette = bo::gui::paletteOf (lookAndFeel);
    const auto fill = palette.fillColour;
    const auto text = palette.textColour;
    const auto muted = palette.sliderTrackColour;
    const auto accent = palette.randomizableColour;

    const auto setUpLabel = [this] (juce::Label& label, const juce::String& textToShow, juce::Justification justification,
                                    juce::Colour colour)
    {
        label.setText (textToShow, juce::dontSendNotification);
        label.setJustificationType (justification);
        label.setColour (juce::Label::textColourId, colour);
        addAndMakeVisible (label);
    };

    setUpLabel (titleLabel, "vellicor v2", juce::Justification::centred, fill);
    setUpLabel (versionLabel, juce::String ("version ") + localVersion, juce::Justification::centred, text);
    setUpLabel (descriptionLabel, "Multi-effect audio/instrument processor", juce::Justification::centred, muted);
    setUpLabel (byLabel, "by ", juce::Justification::centredRight, muted);

    makerLink.setColour (juce::HyperlinkButton::textColourId, accent);
    makerLink.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (makerLink);

    setImages (chatButton, makeChatIcon (muted), makeChatIcon (accent));
    setImages (emailButton, makeEnvelopeIcon (muted), makeEnvelopeIcon (accent));
    setImages (ircButton, makeHashIcon (muted), makeHashIcon (accent));

    chatButton.setTooltip ("Join our Discord community");
    emailButton.setTooltip ("Send us an email");
    ircButton.setTooltip (juce::String ("Join us on IRC (") + bo::links::ircServer + " #" + bo::links::ircChannel + ")");

    for (auto* b : { &chatButton, &emailButton, &ircButton })
    {
        b->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        b->addListener (this);
        addAndMakeVisible (b);
    }

    updateButton.setButtonText ("Check for Updates");
    updateButton.setTooltip ("Check if a newer version is available");
    updateButton.onClick = [this] { checkForUpdates(); };
    addAndMakeVisible (updateButton);

    showReport = [] (const bo::update::Report& report) { showReportBox (report); };
    openLink = [] (const char* address) { juce::URL (address).launchInDefaultBrowser(); };

    setVisible (false);
}

boAbout::~boAbout()
{
    for (auto* b : { &chatButton, &emailButton, &ircButton })
        b->removeListener (this);
}

void boAbout::show()
{
    setVisible (true);
    toFront (true);
}

void boAbout::hide()
{
    setVisible (false);

    // A check in flight belongs to this showing: its result is dropped.
    ++currentCheck;
    // The dropped result returns early from handleUpdateResult, so the button has to be made ready
    // here or it would stay disabled at the next showing.
    updateButton.setEnabled (true);
    updateButton.setButtonText ("Check for Updates");
}

void boAbout::checkForUpdates()
{
    // The disabled button doubles as the busy flag, which also holds back a direct call while a
    // check runs.
    if (! updateButton.isEnabled())
        return;

    updateButton.setEnabled (false);
    updateButton.setButtonText ("Checking...");

    const auto check = ++currentCheck;
    // The panel can be deleted before the answer comes, so the callback holds a SafePointer, which
    // turns null then, and its own copy of the number.
    bo::update::Service::getInstance()->check (versionAddress,
        [safe = juce::Component::SafePointer<boAbout> (this), check] (const bo::update::FetchResult& result)
        {
            if (safe != nullptr)
                safe->handleUpdateResult (check, result);
        });
}

void boAbout::handleUpdateResult (int check, const bo::update::FetchResult& result)
{
    // Example: check 1 is running, hide() moves the counter to 2 and a new check takes 3. The late
    // result of 1 is ignored and the button goes on showing "Checking..." until 3 arrives.
    if (check != currentCheck)
        return;

    updateButton.setEnabled (true);
    updateButton.setButtonText ("Check for Updates");

    lastReport = bo::update::describe (result, localVersion);
    ++reportsShown;

    if (showReport)
        showReport (lastReport);
}

void boAbout::showReportBox (const bo::update::Report& report)
{
    auto options = juce::MessageBoxOptions()
                       .withIconType (report.icon)
                       .withTitle (report.title)
                       .withMessage (report.message);

    if (! report.offersWebsite)
    {
        juce::AlertWindow::showAsync (options.withButton ("OK"), nullptr);
        return;
    }

    // The first button returns 1 and the second 0, so choosing "Later" just closes the box.
    juce::AlertWindow::showAsync (options.withButton ("Visit Website").withButton ("Later"),
                                  [] (int choice)
                                  {
                                      if (choice == 1)
                                          juce::URL (bo::links::productPage).launchInDefaultBrowser();
                                  });
}

void boAbout::buttonClicked (juce::Button* button)
{
    if (! openLink)
        return;

    if (button == &chatButton)
        openLink (bo::links::chatInvite);
    else if (button == &emailButton)
        openLink (bo::links::email);
    else if (button == &ircButton)
        openLink (bo::links::irc);
}

void boAbout::paint (juce::Graphics& g)
{
    const auto& palette = bo::gui::paletteOf (lookAndFeel);
    g.fillAll (palette.backgroundColour);
    g.setColour (palette.outlineColour);
    g.drawRect (getLocalBounds(), 1);
}

// Cuts rows from the top of the inset area. At scale 1 and 500 x 400 the area is 420 x 320 at (40,
// 40): title at y 40, version at 100, update button at 130, description at 178, links at 203.
// Fonts are set here as well, so a change of scale needs a call even when the size stays the same.
void boAbout::resized()
{
    const auto s = lookAndFeel != nullptr ? lookAndFeel->uiScale : 1.0f;
    const auto uiFont = [this] (float height)
    {
        return lookAndFeel != nullptr ? lookAndFeel->getFontForHeight (height) : juce::Font (height);
    };

    auto area = getLocalBounds().reduced (truncated (40.0f * s));

    titleLabel.setFont (juce::Font (displayTypeface).withHeight (48.0f * s));
    versionLabel.setFont (uiFont (18.0f * s));
    const auto smallFont = uiFont (16.0f * s);
    descriptionLabel.setFont (smallFont);
    byLabel.setFont (smallFont);
    // setFont sets the justification as well, so from the first layout on the link text is centred
    // in its bounds. False keeps the font at the given height instead of fitting it to the
    // component.
    makerLink.setFont (smallFont, false, juce::Justification::centred);

    titleLabel.setBounds (area.removeFromTop (truncated (60.0f * s)));
    versionLabel.setBounds (area.removeFromTop (truncated (25.0f * s)));
    area.removeFromTop (truncated (5.0f * s));

    const auto buttonRow = area.removeFromTop (truncated (28.0f * s));
    const auto bw = truncated (160.0f * s), bh = truncated (28.0f * s);
    updateButton.setBounds (area.getX() + (area.getWidth() - bw) / 2, buttonRow.getY() + (buttonRow.getHeight() - bh) / 2, bw, bh);

    area.removeFromTop (truncated (20.0f * s));
    descriptionLabel.setBounds (area.removeFromTop (truncated (25.0f * s)));

    const auto linkRow = area.removeFromTop (truncated (25.0f * s));
    // The two pieces are measured and then centred as a pair. With text widths of 18 and 102 at
    // scale 1 they become 28 and 122, and x0 is 40 + (420 - 150) / 2 = 175.
    const auto byWidth = smallFont.getStringWidth ("by ") + truncated (10.0f * s);
    const auto linkWidth = smallFont.getStringWidth (makerLink.getButtonText()) + truncated (20.0f * s);
    const auto x0 = area.getX() + (area.getWidth() - linkWidth - byWidth) / 2;
    byLabel.setBounds (x0, linkRow.getY(), byWidth, linkRow.getHeight());
    makerLink.setBounds (x0 + byWidth, linkRow.getY(), linkWidth, linkRow.getHeight());

    // The icons hang from the panel's own corner, not from what is left of the area, and are
    // placed from right to left. At 500 x 400 and scale 1 chat is at x 466, IRC at 430 and e-mail
    // at 394, all at y 366.
    const auto i = truncated (24.0f * s), gap = truncated (12.0f * s), e = truncated (10.0f * s);
    const auto right = getWidth() - e, y = getHeight() - e - i;
    chatButton.setBounds (right - i, y, i, i);
    ircButton.setBounds (right - gap - 2 * i, y, i, i);
    emailButton.setBounds (right - 2 * gap - 3 * i, y, i, i);
}
