#include "GuiTestFixture.h"

#include "core/BoEffectAudioProcessor.h"
#include "gui/art/ParameterArtComponent.h"

#include <cmath>

using bo::gui::ParameterArtComponent;

namespace
{

/** A parameter that is not a ranged one: the art skips it. */
class PlainParameter : public juce::AudioProcessorParameter
{
public:
    float getValue() const override                          { return 0.9f; }
    void setValue (float) override                           {}
    float getDefaultValue() const override                   { return 0.9f; }
    juce::String getName (int) const override                { return "plain"; }
    juce::String getLabel() const override                   { return {}; }
    float getValueForText (const juce::String&) const override { return 0.0f; }
};

/** The smallest processor with a parameter tree: optionally a plain parameter first, then the
    given float parameters "p0", "p1", ... with the given normalised defaults. */
class TinyProcessor : public juce::AudioProcessor
{
public:
    TinyProcessor (std::vector<float> defaults, bool withPlainParameter)
        : plainAdded (addPlain (withPlainParameter)),
          tree (*this, nullptr, "Parameters", makeLayout (defaults))
    {
    }

    explicit TinyProcessor (juce::AudioProcessorValueTreeState::ParameterLayout layout)
        : plainAdded (false), tree (*this, nullptr, "Parameters", std::move (layout))
    {
    }

    juce::AudioProcessorValueTreeState& getTree() { return tree; }

    using juce::AudioProcessor::processBlock;
    const juce::String getName() const override                       { return "tiny"; }
    void prepareToPlay (double, int) override                         {}
    void releaseResources() override                                  {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    juce::AudioProcessorEditor* createEditor() override               { return nullptr; }
    bool hasEditor() const override                                   { return false; }
    bool acceptsMidi() const override                                 { return false; }
    bool producesMidi() const override                                { return false; }
    double getTailLengthSeconds() const override                      { return 0.0; }
    int getNumPrograms() override                                     { return 1; }
    int getCurrentProgram() override                                  { return 0; }
    void setCurrentProgram (int) override                             {}
    const juce::String getProgramName (int) override                  { return {}; }
    void changeProgramName (int, const juce::String&) override        {}
    void getStateInformation (juce::MemoryBlock&) override            {}
    void setStateInformation (const void*, int) override              {}

private:
    bool addPlain (bool add)
    {
        if (add)
            addParameter (new PlainParameter());
        return add;
    }

    static juce::AudioProcessorValueTreeState::ParameterLayout makeLayout (const std::vector<float>& defaults)
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;

        for (size_t i = 0; i < defaults.size(); ++i)
        {
            const auto id = "p" + juce::String ((int) i);
            layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, id,
                                                                     juce::NormalisableRange<float> (0.0f, 1.0f), defaults[i]));
        }

        return layout;
    }

    bool plainAdded;
    juce::AudioProcessorValueTreeState tree;
};

/** A ranged parameter of a kind of its own (not one of the framework's four). */
class OwnKindOfParameter : public juce::RangedAudioParameter
{
public:
    OwnKindOfParameter() : juce::RangedAudioParameter (juce::ParameterID { "own", 1 }, "own") {}

    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }
    float getValue() const override { return value; }
    void setValue (float v) override { value = v; }
    float getDefaultValue() const override { return 0.0f; }
    float getValueForText (const juce::String&) const override { return 0.0f; }

private:
    juce::NormalisableRange<float> range;
    float value = 0.0f;
};

void setNormalised (juce::AudioProcessorValueTreeState& tree, const juce::String& id, float value)
{
    tree.getParameter (id)->setValueNotifyingHost (value);
}

/** The art in a parent the size of the editor's tab area at the design size. */
class ParameterArt : public testutil::GuiTest
{
protected:
    ParameterArt()
    {
        art = std::make_unique<ParameterArtComponent> (*lnf);
        art->setBounds (0, 0, 700, 400);
    }

    /** Ticks once and waits for the worker's picture of that tick. */
    void tickAndRender (juce::uint32 nowMs)
    {
        const int before = art->getRenderWorker().getCompletedRenders();
        art->tick (nowMs);
        art->requestRender();
        ASSERT_TRUE (testutil::runMessageLoopUntil ([&] { return art->getRenderWorker().getCompletedRenders() > before; }, 10000));
    }

    static int countPainted (const juce::Image& image, juce::Rectangle<int> area)
    {
        int n = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;

        return n;
    }

    std::unique_ptr<ParameterArtComponent> art;
};

constexpr juce::uint32 startMs = 100000;

} // namespace

TEST_F (ParameterArt, FeaturesComeFromTheRangedParametersOnly)
{
    // Two ranged parameters behind a plain one: k counts ranged parameters only, and n = 2.
    TinyProcessor processor ({ 0.25f, 1.0f }, true);
    art->attachToProcessor (processor.getTree());

    double s[6] {};
    const double v[2] { 0.25, 1.0 };

    for (int k = 0; k < 2; ++k)
    {
        s[0] += v[k] * std::sin (0.13 * k);
        s[1] += v[k] * std::sin (0.17 * k + 1.7);
        s[2] += v[k] * std::cos (0.11 * k + 3.1);
        s[3] += v[k] * std::sin (0.19 * k + 4.8);
        s[4] += v[k] * std::cos (0.23 * k + 6.2);
        s[5] += v[k] * std::sin (0.07 * k + 7.9);
    }

    const double f = 1.0 / std::sqrt (2.0);
    const auto t = art->getFeatureTargets();
    EXPECT_NEAR (t.offsetX, 600.0 * f * s[0], 1.0e-3);
    EXPECT_NEAR (t.offsetY, 600.0 * f * s[1], 1.0e-3);
    EXPECT_NEAR (t.scale, (f * s[2] + 1.0) * 0.65 + 0.35, 1.0e-5);
    EXPECT_NEAR (t.angle, 2.0 * f * s[3], 1.0e-5);
    EXPECT_NEAR (t.gain, (f * s[4] + 1.0) * 0.6 + 0.15, 1.0e-5);
    EXPECT_NEAR (t.frequency, (f * s[5] + 1.0) * 0.45 + 0.5, 1.0e-5);
}

TEST_F (ParameterArt, AChangeOfEveryKindOfParameterReachesTheTargetsAtTheNextTick)
{
    // The tick takes the features' sums again only when a parameter's value moved. Every kind of
    // parameter must count, also when its value is set without notifying anybody (as the slot row
    // sets its buttons): after each change the targets are those of an art attached afresh.
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "float", 1 }, "float", 0.0f, 1.0f, 0.5f),
                std::make_unique<juce::AudioParameterInt> (juce::ParameterID { "int", 1 }, "int", 0, 10, 5),
                std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "bool", 1 }, "bool", false),
                std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "choice", 1 }, "choice", juce::StringArray { "a", "b", "c" }, 0),
                std::make_unique<OwnKindOfParameter>());
    TinyProcessor processor (std::move (layout));
    art->attachToProcessor (processor.getTree());
    auto now = startMs;
    art->tick (now);

    const std::pair<const char*, float> changes[] = { { "float", 0.8f }, { "int", 0.3f }, { "bool", 1.0f }, { "choice", 1.0f }, { "own", 0.6f } };

    for (const auto& [id, normalised] : changes)
    {
        const auto before = art->getFeatureTargets();
        processor.getTree().getParameter (id)->setValue (normalised);
        art->tick (now += 40);

        ParameterArtComponent fresh (*lnf);
        fresh.attachToProcessor (processor.getTree());
        const auto after = art->getFeatureTargets(), expected = fresh.getFeatureTargets();
        const float got[] { after.offsetX, after.offsetY, after.scale, after.angle, after.gain, after.frequency };
        const float want[] { expected.offsetX, expected.offsetY, expected.scale, expected.angle, expected.gain, expected.frequency };
        const float old[] { before.offsetX, before.offsetY, before.scale, before.angle, before.gain, before.frequency };

        EXPECT_FALSE (std::equal (std::begin (got), std::end (got), std::begin (old))) << id << ": the targets did not move";

        for (size_t i = 0; i < 6; ++i)
            EXPECT_EQ (got[i], want[i]) << id << ", target " << i;
    }
}

TEST_F (ParameterArt, WithoutRangedParametersTheTargetsAreNeutral)
{
    TinyProcessor processor ({}, true);
    art->attachToProcessor (processor.getTree());

    const auto t = art->getFeatureTargets();
    EXPECT_EQ (t.offsetX, 0.0f);
    EXPECT_EQ (t.offsetY, 0.0f);
    EXPECT_FLOAT_EQ (t.scale, 1.0f);
    EXPECT_EQ (t.angle, 0.0f);
    EXPECT_FLOAT_EQ (t.gain, 0.75f);
    EXPECT_FLOAT_EQ (t.frequency, 0.95f);
}

TEST_F (ParameterArt, FirstTickSnapsThenEachTickMovesFourPercent)
{
    TinyProcessor processor ({ 0.5f, 0.5f, 0.5f }, false);
    art->attachToProcessor (processor.getTree());

    art->tick (startMs);
    const auto first = art->getFeatureTargets();
    auto shape = art->getSmoothedShape();
    EXPECT_FLOAT_EQ (shape.offsetX, first.offsetX);
    EXPECT_FLOAT_EQ (shape.angle, first.angle);
    EXPECT_FLOAT_EQ (shape.scale, 2.0f * first.scale) << "the base scale of 2 multiplies the zoom";

    // A parameter change moves the targets; the shape follows 4 % of the way per tick.
    setNormalised (processor.getTree(), "p2", 1.0f);
    art->tick (startMs + 40);
    const auto second = art->getFeatureTargets();
    ASSERT_NE (second.offsetX, first.offsetX);

    shape = art->getSmoothedShape();
    EXPECT_NEAR (shape.offsetX, first.offsetX + 0.04f * (second.offsetX - first.offsetX), 1.0e-4f);
    EXPECT_NEAR (shape.angle, first.angle + 0.04f * (second.angle - first.angle), 1.0e-6f);
    EXPECT_NEAR (shape.gain, first.gain + 0.04f * (second.gain - first.gain), 1.0e-6f);
    EXPECT_NEAR (shape.scale, 2.0f * first.scale + 0.04f * (2.0f * second.scale - 2.0f * first.scale), 1.0e-6f);

    // Given time, the shape settles on the new targets.
    for (juce::uint32 i = 2; i < 400; ++i)
        art->tick (startMs + 40 * i);

    EXPECT_NEAR (art->getSmoothedShape().offsetX, second.offsetX, 1.0e-3f);
}

TEST_F (ParameterArt, ClocksAdvanceWithTimeAndWrapAtOneThousand)
{
    TinyProcessor processor ({ 0.5f }, false);
    art->attachToProcessor (processor.getTree());

    art->tick (startMs);
    EXPECT_NEAR (art->getTime(), 0.05f * 0.45f, 1.0e-6f) << "the first tick counts as 50 ms";
    EXPECT_NEAR (art->getPhase(), 0.05f * 0.18f, 1.0e-6f);

    art->tick (startMs + 1000);
    EXPECT_NEAR (art->getTime(), 1.05f * 0.45f, 1.0e-5f);
    EXPECT_NEAR (art->getPhase(), 1.05f * 0.18f, 1.0e-5f);

    // 2222 s later the time clock passes 1000 and comes back once; the phase clock does not.
    const float timeBefore = art->getTime(), phaseBefore = art->getPhase();
    art->tick (startMs + 1000 + 2222000);
    EXPECT_NEAR (art->getTime(), timeBefore + 2222.0f * 0.45f - 1000.0f, 1.0e-2f);
    EXPECT_NEAR (art->getPhase(), phaseBefore + 2222.0f * 0.18f, 1.0e-2f);

    // 5556 s more: the phase clock wraps too.
    const float phase2 = art->getPhase();
    art->tick (startMs + 1000 + 2222000 + 5556000);
    EXPECT_NEAR (art->getPhase(), phase2 + 5556.0f * 0.18f - 1000.0f, 1.0e-2f);
    EXPECT_LT (art->getPhase(), 1000.0f);

    // The millisecond counter wraps around without a jump.
    ParameterArtComponent other (*lnf);
    other.attachToProcessor (processor.getTree());
    other.tick (0xfffffff0u);
    const float t0 = other.getTime();
    other.tick (0x00000010u);
    EXPECT_NEAR (other.getTime() - t0, 0.032f * 0.45f, 1.0e-5f);
}

TEST_F (ParameterArt, TimerRunsOnlyWhileAttachedAndVisible)
{
    // Before attaching nothing ticks; hidden art (art switched off) does no work at all.
    art->setVisible (true);
    EXPECT_FALSE (art->isTimerRunning());

    TinyProcessor processor ({ 0.5f }, false);
    art->attachToProcessor (processor.getTree());
    EXPECT_TRUE (art->isTimerRunning());
    EXPECT_EQ (art->getTimerInterval(), 40);

    art->setVisible (false);
    EXPECT_FALSE (art->isTimerRunning());
    art->setVisible (true);
    EXPECT_TRUE (art->isTimerRunning());

    ParameterArtComponent hiddenAtAttach (*lnf);
    hiddenAtAttach.attachToProcessor (processor.getTree());
    EXPECT_FALSE (hiddenAtAttach.isTimerRunning());
}

TEST_F (ParameterArt, WorkerThreadsEndWithTheirComponents)
{
    const int before = bo::gui::FlowRenderWorker::getLiveThreadCount();
    TinyProcessor processor ({ 0.3f, 0.8f }, false);

    {
        ParameterArtComponent a (*lnf), b (*lnf);
        EXPECT_EQ (bo::gui::FlowRenderWorker::getLiveThreadCount(), before + 2);

        // Destroyed with renders asked for and possibly in flight.
        for (auto* c : { &a, &b })
        {
            c->setBounds (0, 0, 900, 500);
            c->attachToProcessor (processor.getTree());
            c->tick (startMs);
            c->requestRender();
        }
    }

    EXPECT_EQ (bo::gui::FlowRenderWorker::getLiveThreadCount(), before);
}

TEST_F (ParameterArt, ExclusionListChangesMarkTheClipDirtyOnlyWhenTheyDiffer)
{
    TinyProcessor processor ({ 0.5f }, false);
    art->attachToProcessor (processor.getTree());

    const std::vector<juce::Rectangle<int>> panels { { 20, 20, 200, 150 }, { 300, 40, 250, 200 } };
    art->setExclusionAreas (panels);
    EXPECT_TRUE (art->isClipDirty());
    testutil::paint (*art);
    EXPECT_FALSE (art->isClipDirty()) << "paint recomputes the clip";

    art->setExclusionAreas (panels);
    EXPECT_FALSE (art->isClipDirty()) << "the same list again must not repaint";

    for (auto changed : { std::vector<juce::Rectangle<int>> { { 20, 20, 200, 150 }, { 300, 40, 250, 201 } },
                          std::vector<juce::Rectangle<int>> { { 20, 20, 200, 150 } } })
    {
        art->setExclusionAreas (changed);
        EXPECT_TRUE (art->isClipDirty());
        testutil::paint (*art);
    }

    // A tick repaints exactly what no panel covers.
    art->setExclusionAreas (panels);
    juce::RectangleList<int> expected (art->getLocalBounds());
    for (auto r : panels)
        expected.subtract (r);
    EXPECT_EQ (art->getUncoveredRegion().getBounds(), expected.getBounds());
    EXPECT_FALSE (art->getUncoveredRegion().intersectsRectangle (panels[0]));
    EXPECT_FALSE (art->getUncoveredRegion().intersectsRectangle (panels[1]));

    art->setExclusionAreas ({});
    EXPECT_EQ (art->getUncoveredRegion().getNumRectangles(), 1);
    EXPECT_EQ (art->getUncoveredRegion().getBounds(), art->getLocalBounds());
}

TEST_F (ParameterArt, PaintsNothingBeforeAttachingOrWhenTooSmall)
{
    art->tick (startMs);
    art->requestRender();
    EXPECT_EQ (countPainted (testutil::paint (*art), art->getLocalBounds()), 0);

    TinyProcessor processor ({ 0.5f, 0.2f }, false);
    art->attachToProcessor (processor.getTree());
    art->mouseDown (testutil::mouseEvent (*art, { 300.0f, 200.0f }));

    // 2 x (10 x scale + 2) = 24 px at scale 1: narrower art draws nothing, not even its seeds.
    for (int width : { 24, 20 })
    {
        art->setSize (width, 400);
        EXPECT_EQ (countPainted (testutil::paint (*art), art->getLocalBounds()), 0) << width;
    }

    art->setSize (700, 400);
    EXPECT_GT (countPainted (testutil::paint (*art), art->getLocalBounds()), 0) << "the seed shows again";
}

TEST_F (ParameterArt, LinesStayInTheGapsBetweenPanels)
{
    TinyProcessor processor ({ 0.1f, 0.9f, 0.4f }, false);
    art->attachToProcessor (processor.getTree());

    const juce::Rectangle<int> panel { 150, 60, 300, 220 };
    art->setExclusionAreas ({ panel });
    art->setSignalLevel (1.0f);
    const juce::Colour artColour (0xff2060c0);
    bo::Theme::getInstance().parameterArtColour = artColour;
    tickAndRender (startMs);

    const auto image = testutil::snapshot (*art, "parameter-art-gap-test");

    // A four times enlarged corner shows the anti-aliasing of the strokes and markers.
    const auto corner = image.getClippedImage ({ 460, 200, 200, 150 });
    juce::Image detail (juce::Image::ARGB, 800, 600, true);
    {
        juce::Graphics g (detail);
        g.fillAll (juce::Colours::white);
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        g.drawImage (corner, detail.getBounds().toFloat());
    }
    testutil::writeSnapshot (detail, "parameter-art-detail");

    // Paint copies the worker's picture pixel for pixel (in bands of rows) wherever it draws.
    art->getRenderWorker().withFrontBuffer ([&] (const bo::gui::FlowLineBuffer& buffer)
    {
        int differing = 0;

        for (int y = 2; y < 390; ++y)
            for (int x = 12; x < 688; ++x)
                differing += ! panel.contains (x, y) && image.getPixelAt (x, y) != buffer.picture.getPixelAt (x, y) ? 1 : 0;

        EXPECT_EQ (differing, 0);
    });

    EXPECT_EQ (countPainted (image, panel), 0) << "the art drew over a panel";
    EXPECT_EQ (countPainted (image, { 0, 0, 700, 2 }), 0) << "the top border must stay clear";
    EXPECT_EQ (countPainted (image, { 0, 0, 12, 400 }), 0) << "the left border must stay clear";
    EXPECT_GT (countPainted (image, { 0, 0, 700, 60 }), 200) << "the gaps should hold flow lines";

    // Everything drawn is the theme's art colour, at full strength where a line or marker covers
    // a pixel completely (the signal level is at its top).
    int opaque = 0, otherColour = 0;

    for (int y = 0; y < 400; ++y)
    {
        for (int x = 0; x < 700; ++x)
        {
            const auto c = image.getPixelAt (x, y);

            if (c.getAlpha() > 120 && ! testutil::closeTo (c.withAlpha ((juce::uint8) 255), artColour, 6))
                ++otherColour;

            opaque += c.getAlpha() > 240 ? 1 : 0;
        }
    }

    EXPECT_EQ (otherColour, 0);
    EXPECT_GT (opaque, 100);
}

TEST_F (ParameterArt, SeedGestures)
{
    TinyProcessor processor ({ 0.5f }, false);
    art->attachToProcessor (processor.getTree());

    const auto press = [&] (float x, float y, bool right = false)
    {
        art->mouseDown (testutil::mouseEvent (*art, { x, y }, right ? juce::ModifierKeys::rightButtonModifier
                                                                    : juce::ModifierKeys::leftButtonModifier));
    };
    const auto drag = [&] (float x, float y) { art->mouseDrag (testutil::mouseEvent (*art, { x, y })); };
    const auto release = [&] { art->mouseUp (testutil::mouseEvent (*art, {})); };
    const auto seeds = [&] { return art->getSeedPoints(); };

    // A press on empty ground adds a seed that is not picked up: dragging moves nothing.
    press (100, 100);
    ASSERT_EQ (seeds().size(), 1u);
    EXPECT_EQ (art->getSelectedSeed(), -1);
    drag (150, 150);
    EXPECT_EQ (seeds()[0], juce::Point<float> (100, 100));
    release();

    // A press 15 or more away adds another; closer picks the seed up, and a drag moves it.
    press (115, 100);
    ASSERT_EQ (seeds().size(), 2u);
    release();
    press (129, 100);
    EXPECT_EQ (art->getSelectedSeed(), 1) << "14 away from seed 1, 29 from seed 0";
    EXPECT_EQ (seeds().size(), 2u);
    drag (200, 220);
    EXPECT_EQ (seeds()[1], juce::Point<float> (200, 220));
    release();
    EXPECT_EQ (art->getSelectedSeed(), -1);

    // Equally near two seeds: the lower index wins.
    press (100, 300);
    release();
    press (120, 300);
    release();
    ASSERT_EQ (seeds().size(), 4u);
    press (110, 300);
    EXPECT_EQ (art->getSelectedSeed(), 2);
    release();

    // A right press removes the nearest seed within 20, and nothing further away.
    press (200, 240, true);
    EXPECT_EQ (seeds().size(), 4u) << "exactly 20 away removes nothing";
    press (200, 239, true);
    ASSERT_EQ (seeds().size(), 3u);
    EXPECT_EQ (seeds()[0], juce::Point<float> (100, 100));
    EXPECT_EQ (seeds()[1], juce::Point<float> (100, 300));
}

TEST_F (ParameterArt, MarkersOfEveryKind)
{
    // Seven markers side by side: filled kinds cover their centre, outlines leave it empty, the
    // diamond with a dot has its dot; kind 0 draws nothing.
    juce::Image image (juce::Image::ARGB, 360, 50, true);
    {
        juce::Graphics g (image);
        g.setColour (juce::Colours::black);

        for (int kind = 0; kind <= 7; ++kind)
            bo::gui::drawLineMarker (g, 25.0f + 42.0f * (float) kind, 25.0f, 12.0f, 1.5f, kind);
    }
    testutil::writeSnapshot (image, "parameter-art-markers");

    struct Case { int kind; bool centreFilled; bool edgeFilled; };
    const Case cases[] { { 0, false, false }, { 1, true, true }, { 2, false, true }, { 3, true, true },
                         { 4, false, true }, { 5, true, true }, { 6, false, true }, { 7, true, true } };

    for (const auto& c : cases)
    {
        const int cx = 25 + 42 * c.kind;
        EXPECT_EQ (image.getPixelAt (cx, 25).getAlpha() > 128, c.centreFilled) << "kind " << c.kind;
        EXPECT_EQ (image.getPixelAt (cx, 25 - 12).getAlpha() > 0, c.edgeFilled) << "kind " << c.kind << " top edge";
    }

    // Squares reach their corners, circles and diamonds do not.
    EXPECT_GT (image.getPixelAt (25 + 42 * 3 - 11, 25 - 11).getAlpha(), 128);
    EXPECT_EQ (image.getPixelAt (25 + 42 * 1 - 11, 25 - 11).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (25 + 42 * 5 - 11, 25 - 11).getAlpha(), 0);
}

namespace
{

/** Stands in for an effect panel: the group frame on the group background. */
class PlaceholderPanel : public juce::GroupComponent
{
public:
    explicit PlaceholderPanel (const juce::String& title) : juce::GroupComponent (title, title) {}

    void paint (juce::Graphics& g) override
    {
        auto& lnf = dynamic_cast<boCustomLookAndFeel&> (getLookAndFeel());
        g.setColour (lnf.groupBkgColour);
        g.fillRect (getLocalBounds());
        juce::GroupComponent::paint (g);
    }
};

/** The editor's layout at the design size with placeholders around the art: header, tab labels,
    panels of a tab and the bottom section. The art sits behind the panels, which it leaves out. */
class PlaceholderEditor : public juce::Component
{
public:
    PlaceholderEditor (boCustomLookAndFeel& lnf, juce::AudioProcessorValueTreeState& tree) : art (lnf)
    {
        setLookAndFeel (&lnf);
        addAndMakeVisible (art);
        art.attachToProcessor (tree);

        const char* titles[] { "gate", "comp", "pitch", "flanger", "phaser", "wah", "filter" };

        for (auto* title : titles)
            addAndMakeVisible (panels.add (new PlaceholderPanel (title)));

        setSize (1400, 930);
    }

    ~PlaceholderEditor() override { setLookAndFeel (nullptr); }

    void resized() override
    {
        art.setBounds (0, 100, getWidth(), getHeight() - 250 - 100);

        const juce::Rectangle<int> places[] { { 20, 130, 300, 230 }, { 340, 130, 240, 230 }, { 600, 130, 380, 230 },
                                              { 1000, 130, 380, 230 }, { 20, 400, 420, 250 }, { 470, 400, 300, 250 },
                                              { 800, 430, 330, 220 } };
        std::vector<juce::Rectangle<int>> areas;

        for (int i = 0; i < panels.size(); ++i)
        {
            panels[i]->setBounds (places[i]);
            areas.push_back (places[i].translated (-art.getX(), -art.getY()));
        }

        art.setExclusionAreas (areas);
    }

    void paint (juce::Graphics& g) override
    {
        auto& lnf = dynamic_cast<boCustomLookAndFeel&> (getLookAndFeel());
        g.fillAll (lnf.backgroundColour);
        g.setColour (lnf.groupTitleBarColour);
        g.fillRect (0, 0, getWidth(), 70);
        g.setColour (lnf.tabBackgroundColour.darker (0.1f));
        g.fillRect (0, 70, 3 * 120, 30);
        g.setColour (lnf.meterBkgColour);
        g.fillRect (0, getHeight() - 250, getWidth(), 250);
    }

    ParameterArtComponent art;
    juce::OwnedArray<PlaceholderPanel> panels;
};

} // namespace

TEST_F (ParameterArt, OverPlaceholderPanels)
{
    BoEffectAudioProcessor processor;
    PlaceholderEditor editor (*lnf, processor.getParameters());
    auto& a = editor.art;

    // Two user seeds in the gaps, and a signal playing.
    a.mouseDown (testutil::mouseEvent (a, { 1200.0f, 420.0f }));
    a.mouseUp (testutil::mouseEvent (a, { 1200.0f, 420.0f }));
    a.mouseDown (testutil::mouseEvent (a, { 450.0f, 280.0f }));
    a.mouseUp (testutil::mouseEvent (a, { 450.0f, 280.0f }));
    a.setSignalLevel (0.6f);

    const int before = a.getRenderWorker().getCompletedRenders();
    a.tick (startMs);
    a.requestRender();
    ASSERT_TRUE (testutil::runMessageLoopUntil ([&] { return a.getRenderWorker().getCompletedRenders() > before; }, 10000));

    const auto image = testutil::snapshot (editor, "parameter-art-over-panels");

    // Panels keep their own background; the art shows in the gaps of the tab area only.
    for (auto* panel : editor.panels)
    {
        const auto inner = panel->getBounds().reduced (4).withTrimmedTop (30);
        EXPECT_TRUE (testutil::closeTo (image.getPixelAt (inner.getCentreX(), inner.getCentreY()), lnf->groupBkgColour, 0))
            << panel->getName();
    }

    int artPixels = 0;

    for (int y = 100; y < 680; ++y)
        for (int x = 0; x < 1400; x += 2)
            artPixels += image.getPixelAt (x, y) != lnf->backgroundColour ? 1 : 0;

    EXPECT_GT (artPixels, 1000) << "the gaps should show the art";

    for (int x = 0; x < 1400; x += 7)
    {
        EXPECT_EQ (image.getPixelAt (x, 690), lnf->meterBkgColour) << "the art ran into the bottom section";
        EXPECT_EQ (image.getPixelAt (x, 50), lnf->groupTitleBarColour) << "the art ran into the header";
    }
}

namespace
{
/** The art filling a 600 x 300 window on the desktop, attached to a small processor. */
class ParameterArtDesktop : public testutil::DesktopTest
{
protected:
    void SetUp() override
    {
        testutil::DesktopTest::SetUp();

        if (IsSkipped() || HasFatalFailure())
            return;

        window.setSize (600, 300);
        art = std::make_unique<ParameterArtComponent> (*lnf);
        window.addAndMakeVisible (*art);
        art->setBounds (window.getLocalBounds());
        art->attachToProcessor (processor.getTree());
        window.addToDesktop (0);
        window.setVisible (true);
        ASSERT_TRUE (art->isShowing());
    }

    void TearDown() override
    {
        window.removeFromDesktop();
        art.reset();
    }

    TinyProcessor processor { { 0.3f, 0.6f }, false };
    juce::Component window;
    std::unique_ptr<ParameterArtComponent> art;
};
}

TEST_F (ParameterArtDesktop, TimerRendersWhileShowingAndStopsWhenHidden)
{
    auto& art = *this->art;

    // The 40 ms timer asks for a picture on every tick.
    EXPECT_TRUE (testutil::runMessageLoopUntil ([&] { return art.getRenderWorker().getCompletedRenders() >= 3; }));

    art.setVisible (false);
    testutil::runMessageLoopFor (100);
    const int rendersWhenHidden = art.getRenderWorker().getCompletedRenders();
    testutil::runMessageLoopFor (300);
    EXPECT_EQ (art.getRenderWorker().getCompletedRenders(), rendersWhenHidden) << "hidden art must not render";

    art.setVisible (true);
    EXPECT_TRUE (testutil::runMessageLoopUntil ([&] { return art.getRenderWorker().getCompletedRenders() > rendersWhenHidden; }));
}

TEST_F (ParameterArtDesktop, TicksRepaintOnlyWhereThePictureChanged)
{
    auto& art = *this->art;
    const juce::Rectangle<int> panel { 200, 50, 150, 120 };
    art.setExclusionAreas ({ panel });
    art.stopTimer();   // the test ticks by hand

    // Each tick repaints what the renders finished since the tick before changed; a tick at the
    // same time as the one before leaves the state, and so the next picture, as it was.
    const auto tickAndWait = [&] (juce::uint32 nowMs)
    {
        const int before = art.getRenderWorker().getCompletedRenders();
        art.tick (nowMs);
        return testutil::runMessageLoopUntil ([&] { return art.getRenderWorker().getCompletedRenders() > before; });
    };

    ASSERT_TRUE (tickAndWait (startMs));
    EXPECT_TRUE (art.getLastTickRepaint().isEmpty()) << "nothing was rendered before the first tick";

    ASSERT_TRUE (tickAndWait (startMs));
    EXPECT_EQ (art.getLastTickRepaint().getBounds(), art.getUncoveredRegion().getBounds()) << "the first picture is new everywhere";
    EXPECT_FALSE (art.getLastTickRepaint().intersectsRectangle (panel));

    ASSERT_TRUE (tickAndWait (startMs));
    EXPECT_TRUE (art.getLastTickRepaint().isEmpty()) << "an unchanged picture was repainted";

    // Ten seconds on, the lines have moved, but only where lines are.
    ASSERT_TRUE (tickAndWait (startMs + 10000));
    ASSERT_TRUE (tickAndWait (startMs + 10000));
    const auto& moved = art.getLastTickRepaint();
    EXPECT_FALSE (moved.isEmpty());
    EXPECT_FALSE (moved.intersectsRectangle (panel));
    EXPECT_FALSE (moved.containsRectangle (art.getUncoveredRegion().getBounds()));

    // The user's seed lines follow the art's own state: with one, all that is uncovered repaints.
    art.mouseDown (testutil::mouseEvent (art, { 50.0f, 250.0f }));
    art.mouseUp (testutil::mouseEvent (art, { 50.0f, 250.0f }));
    ASSERT_TRUE (tickAndWait (startMs + 10000));
    juce::RectangleList<int> difference (art.getUncoveredRegion());
    difference.subtract (art.getLastTickRepaint());
    EXPECT_TRUE (difference.isEmpty());

}
