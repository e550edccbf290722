/*
 * Drives the paired filter knobs through a real processor, so what is checked is the parameter a
 * knob move ends up in and not just the knob. A control is built on the fixture's look and feel,
 * attached to a parameter prefix, moved by code, and the result is read back from the processor in
 * real units. Layout and attachment are tested apart, and a last test draws both forms side by
 * side. The UI scale is shared through the look and feel, so the layout test puts it back to 1.
 */
#include "ControlTestHelpers.h"
#include "core/BoEffectAudioProcessor.h"
#include "gui/controls/HpLpControl.h"

using namespace testutil;

namespace
{
class HpLpControlTest : public GuiTest
{
protected:
    // getValue gives the normalised 0 to 1 value, so it is converted back to Hz or Q before
    // comparing. The id must exist, as the pointer is used unchecked.
    float value (const juce::String& id)
    {
        auto* p = processor.getParameters().getParameter (id);
        return p->convertFrom0to1 (p->getValue());
    }

    BoEffectAudioProcessor processor;
};
} // namespace

// Layout: the range knob with Q to its right, or in the vertical form Q centred below it.
TEST_F (HpLpControlTest, LayoutHorizontalAndVertical)
{
    struct Row { float scale; bool vertical; juce::Rectangle<int> preferred, range, q; };
    // At scale 0.5 each number of the first row is halved, so 160 x 90 becomes 80 x 45. In the
    // vertical form Q sits at x = (100 - 60) / 2 = 20, directly under the 90 high range knob.
    const Row rows[] = {
        { 1.0f, false, { 0, 0, 160, 90 },  { 0, 0, 100, 90 }, { 100, 0, 60, 60 } },
        { 0.5f, false, { 0, 0, 80, 45 },   { 0, 0, 50, 45 },  { 50, 0, 30, 30 } },
        { 1.0f, true,  { 0, 0, 100, 150 }, { 0, 0, 100, 90 }, { 20, 90, 60, 60 } },
    };

    for (const auto& row : rows)
    {
        // The scale is set before the control is built and its preferred bounds are asked for, as
        // both take it from the look and feel.
        lnf->uiScale = row.scale;
        bo::HpLpControl control (*lnf);
        control.setBounds (bo::HpLpControl::getPreferredBounds (*lnf, row.vertical));

        EXPECT_EQ (control.getBounds(), row.preferred);
        EXPECT_EQ (control.rangeSlider.getBounds(), row.range);
        EXPECT_EQ (control.qSlider.getBounds(), row.q);
    }

    EXPECT_EQ (bo::HpLpControl::getBaseBounds(), juce::Rectangle<int> (0, 0, 160, 90));
    lnf->uiScale = 1.0f;
}

// Binding, reset, and a second attach that replaces the first: the first filter's parameters no
// longer follow the knobs, and a prefix without parameters leaves no callback behind.
TEST_F (HpLpControlTest, AttachResetAndReattach)
{
    bo::HpLpControl control (*lnf);
    EXPECT_EQ (control.rangeSlider.title, "HP/LP");
    EXPECT_EQ (control.rangeSlider.suffix, " Hz");
    EXPECT_EQ (control.rangeSlider.decimals, 0);
    EXPECT_EQ (control.qSlider.getName(), "Q");

    control.rangeSlider.setMinAndMaxValues (0.2, 0.4, juce::dontSendNotification);
    control.resetToDefaults();
    EXPECT_EQ (control.rangeSlider.lowValue, 0.2) << "nothing happens before attach";

    control.attach (processor.getParameters(), "reverb");
    EXPECT_EQ (control.rangeSlider.lowParameterId, "reverbHPFFreq");
    EXPECT_EQ (control.rangeSlider.highParameterId, "reverbLPFFreq");

    // The parameters are read without running the message loop, so both knobs have to write them
    // before their setters return.
    control.rangeSlider.setMinAndMaxValues (150.0, 8000.0, juce::sendNotification);
    control.qSlider.setValue (2.0, juce::sendNotificationSync);
    EXPECT_NEAR (value ("reverbHPFFreq"), 150.0f, 0.5f);
    EXPECT_NEAR (value ("reverbLPFFreq"), 8000.0f, 0.5f);
    EXPECT_NEAR (value ("reverbFilterQ"), 2.0f, 0.01f);

    control.resetToDefaults();
    // Unlike the knob moves above, the reset is given a turn of the message loop before its values
    // are read.
    runMessageLoopFor (20);
    EXPECT_NEAR (value ("reverbHPFFreq"), 20.0f, 0.5f);
    EXPECT_NEAR (value ("reverbLPFFreq"), 20000.0f, 0.5f);

    control.attach (processor.getParameters(), "delay");
    control.rangeSlider.setMinAndMaxValues (300.0, 3000.0, juce::sendNotification);
    EXPECT_NEAR (value ("delayHPFFreq"), 300.0f, 0.5f);
    EXPECT_NEAR (value ("reverbHPFFreq"), 20.0f, 0.5f) << "the first filter no longer follows";

    control.attach (processor.getParameters(), "noSuchFilter");
    EXPECT_FALSE (control.rangeSlider.onValueChange) << "the replaced attachment took its callback with it";
    control.rangeSlider.setMinAndMaxValues (400.0, 4000.0, juce::sendNotification);
    EXPECT_NEAR (value ("delayHPFFreq"), 300.0f, 0.5f);
}

TEST_F (HpLpControlTest, Snapshot)
{
    bo::HpLpControl horizontal (*lnf), vertical (*lnf);

    for (auto [control, isVertical] : { std::pair { &horizontal, false }, std::pair { &vertical, true } })
    {
        control->setLookAndFeel (lnf.get());
        control->attach (processor.getParameters(), "flt1");
        control->setBounds (bo::HpLpControl::getPreferredBounds (*lnf, isVertical));
        control->qSlider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 60, 20);
        // Both controls are attached to the same parameters, so they are given the same range and
        // the two forms show equal values.
        control->rangeSlider.setMinAndMaxValues (120.0, 6000.0, juce::sendNotification);
        control->rangeSlider.getProperties().set ("randomizable", true);
    }

    snapshotRow ({ &horizontal, &vertical }, lnf->groupBkgColour, "HpLpControl-horizontal-vertical");
    horizontal.setLookAndFeel (nullptr);
    vertical.setLookAndFeel (nullptr);
}
