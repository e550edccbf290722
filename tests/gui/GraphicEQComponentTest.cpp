/*
 * Tests the graphic equaliser's view and its curve graph against a real, prepared processor. Mouse
 * strokes, buttons and parameter changes go in at the view, and the results are read back from the
 * equaliser's seed array, the undo manager, the modulation manager or the painted pixels. A
 * fixture attaches one view to the processor's graphic equaliser 0, so the view, the graph and the
 * direct calls on the equaliser all work on the same seeds. Seeds that a test puts straight into
 * the equaliser serve as a starting state outside the undo history, while changes made through the
 * view are expected to be undoable. The spectrum tests must send sound through the processor
 * before they refresh the view.
 */
#include "EqualiserViewTestHelpers.h"
#include "TestHelpers.h"
#include "UniqueTempFolder.h"
#include "core/ModulationManager.h"
#include "gui/views/GraphicEQComponent.h"

#include <complex>

using namespace testutil;
using bo::gui::GraphicEQComponent;
using bo::gui::GraphicEQCurveGraph;

namespace
{

// Inherits the processor from ProcessorTest, so the processor exists before eq and view are built
// and outlives both. The helpers translate between frequencies, graph positions and seeds, which
// lets the tests speak in hertz.
class GraphicEQView : public ProcessorTest
{
protected:
    GraphicEQView()
    {
        // The first prefix selects the equaliser's own parameters, such as geq1Bands and
        // geq1Strength; the second selects those of the slot it sits in, such as eq1Enabled and
        // eq1FFTMode.
        view.attach (eq, tree(), "geq1", "eq1");
        view.configureControls();
        view.setRandomization (&processor.getRandomizableMap(), &processor.getRandomizationRegistry());
        view.setModulationManager (&modulation());
        // At scale 1 this leaves the graph 380 x 100, the size the drawing numbers in the tests
        // below are worked out for.
        view.setBounds (0, 0, 600, 150);
        view.setLookAndFeel (lnf.get());
    }

    ~GraphicEQView() override { view.setLookAndFeel (nullptr); }

    // Copies into an array of the largest possible size and then cuts it to the count copySeeds()
    // returns, so the result's length is the current number of bands, for example 10 after
    // geq1Bands is set to 0.
    std::vector<float> seeds()
    {
        std::vector<float> s ((size_t) bo::dsp::GraphicEQ::maxBands);
        s.resize ((size_t) eq.copySeeds (s.data(), (int) s.size()));
        return s;
    }

    void setSeeds (std::vector<float> s) { eq.setSeeds (s.data(), (int) s.size()); }

    /** The graph's x for a frequency. */
    float xOf (float hz)
    {
        // Logarithmic axis with 20 Hz at x 0 and 20 kHz at the full width. For 1 kHz on a 380 wide
        // graph: log10 (50) / 3 = 0.566, so x is about 215. Frequencies below 20 Hz give a
        // negative x.
        const auto w = (float) graph().getWidth();
        return (std::log10 (hz) - std::log10 (20.0f)) / (std::log10 (20000.0f) - std::log10 (20.0f)) * w;
    }

    GraphicEQCurveGraph& graph() { return view.getGraph(); }
    juce::MouseEvent at (float x, float y) { return mouseEvent (graph(), { x, y }); }

    bo::dsp::GraphicEQ& eq = processor.getEffectChain().getGraphicEQ (0);
    GraphicEQComponent view { *lnf };
};

/** Indices where two seed arrays differ. */
std::vector<int> changedBands (const std::vector<float>& a, const std::vector<float>& b)
{
    std::vector<int> changed;

    // Compares exactly, since a band that was not drawn must keep its very value. Only the length
    // common to both arrays is looked at, so a difference in band count alone is not reported.
    for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        if (a[i] != b[i])
            changed.push_back ((int) i);

    return changed;
}

} // namespace

//==================================================================================================
// Layout

TEST_F (GraphicEQView, LayoutAtDesignScale)
{
    // The left controls count from the left edge and the output knob and analyser box from the
    // right: 600 - 5 - 60 = 535 and 600 - 5 - 70 = 525. The graph takes the width between, from
    // 145 to 525.
    EXPECT_EQ (view.strip.getBounds(), juce::Rectangle<int> (29, 4, view.strip.getPreferredWidth(), 22));
    EXPECT_EQ (view.strengthKnob.getBounds(), juce::Rectangle<int> (5, 40, 60, 60));
    EXPECT_EQ (view.qKnob.getBounds(), juce::Rectangle<int> (70, 40, 60, 60));
    EXPECT_EQ (view.loadIrButton.getBounds(), juce::Rectangle<int> (5, 100, 60, 22));
    EXPECT_EQ (view.bandsBox.getBounds(), juce::Rectangle<int> (70, 100, 70, 22));
    EXPECT_EQ (view.outputKnob.getBounds(), juce::Rectangle<int> (535, 40, 60, 60));
    EXPECT_EQ (view.fftBox.getBounds(), juce::Rectangle<int> (525, 100, 70, 22));
    EXPECT_EQ (graph().getBounds(), juce::Rectangle<int> (145, 40, 380, 100));

    // The scale has to be set before the bounds, because the resize is what lays the controls out
    // again. The fixed distances grow by 1.25 and lose their fraction: 145 becomes 181, the 220
    // units beside the graph become 275, and the output knob's 65 from the right become 81.
    lnf->uiScale = 1.25f;
    view.setBounds (0, 0, 750, 190);
    EXPECT_EQ (graph().getBounds(), juce::Rectangle<int> (181, 50, 750 - 275, 125));
    EXPECT_EQ (view.outputKnob.getBounds(), juce::Rectangle<int> (750 - 81, 50, 75, 75));
}

TEST_F (GraphicEQView, ControlsAreBoundAndCarryTheViewsRandomisationData)
{
    // A box's item id is the parameter's index plus one, as id 0 means "nothing selected" in a
    // juce::ComboBox. Index 2 is therefore id 3, and index 4, which gives 121 bands, is id 5.
    EXPECT_EQ (view.bandsBox.getSelectedId(), 3);
    set ("geq1Bands", 4.0f);
    EXPECT_EQ (view.bandsBox.getSelectedId(), 5);
    EXPECT_EQ (eq.getNumBands(), 121);

    set ("eq1FFTMode", 2.0f);
    EXPECT_EQ (view.fftBox.getSelectedId(), 3);

    EXPECT_EQ (view.getRandomizationTags(), juce::StringArray ({ "global", "geq1", "tone" }));
    EXPECT_EQ (view.strengthKnob.parameterId, "geq1Strength");
    EXPECT_DOUBLE_EQ (view.strengthKnob.defaultValue, 12.0);
    EXPECT_DOUBLE_EQ (view.qKnob.defaultValue, 8.0);
    EXPECT_EQ (view.bandsBox.parameterId, "geq1Bands");
    EXPECT_EQ (view.bandsBox.defaultValue, 3);
    EXPECT_TRUE (view.fftBox.parameterId.isEmpty()) << "the analyser box is never randomised";

    // The middle tag depends on attach(): the fixture's view was attached with "geq1", while a
    // view that was never attached reports "geq2".
    GraphicEQComponent unbound (*lnf);
    EXPECT_EQ (unbound.getRandomizationTags(), juce::StringArray ({ "global", "geq2", "tone" }));
}

//==================================================================================================
// Drawing the curve

TEST_F (GraphicEQView, DrawRuleNumbers)
{
    // Graph 380 x 100: the centre line at y 50; the dB scale (6 before any paint) reaches 0.45 of
    // the height above and below it, so the top edge stands for 6 / 0.45 = 6.67 dB.
    struct Case { const char* what; float strength, y, hz; int band; float seed; };
    // The seed is the drawn level divided by Strength, limited to -1..1. At y 27.5 the level is
    // 22.5 / 45 x 6 = 3 dB, and 3 / 12 = 0.25; at the top edge with Strength 3 it is 6.67 / 3 =
    // 2.2, which is limited to 1. With Strength at 0.01 the result is 0 instead of the limit.
    const Case cases[] = {
        { "top edge, Strength 12",            12.0f, 0.0f,   1000.0f, 17,  0.5556f },
        { "bottom edge, Strength 12",         12.0f, 100.0f, 1000.0f, 17, -0.5556f },
        { "centre line",                      12.0f, 50.0f,  1000.0f, 17,  0.0f },
        { "a quarter up, Strength 12",        12.0f, 27.5f,  1000.0f, 17,  0.25f },
        { "beyond Strength is limited",       3.0f,  0.0f,   1000.0f, 17,  1.0f },
        { "beyond Strength is limited below", 3.0f,  100.0f, 1000.0f, 17, -1.0f },
        { "Strength 0.01 writes 0",           0.01f, 0.0f,   1000.0f, 17,  0.0f },
        { "700 Hz lies nearest 630 Hz",       12.0f, 0.0f,   700.0f,  15,  0.5556f },
        { "720 Hz lies nearest 800 Hz",       12.0f, 0.0f,   720.0f,  16,  0.5556f },
        { "left of 20 Hz",                    12.0f, 0.0f,   10.0f,   0,   0.5556f },
    };

    for (const auto& c : cases)
    {
        // A draw point writes only the band nearest to it, so without the reset the values of
        // earlier cases would stay in the array.
        eq.resetSeeds();
        eq.setSeedAtFrequency (1000.0f, 0.123f);   // band 17, so a write of 0 shows too
        set ("geq1Strength", c.strength);

        // The 10 Hz of the last case only marks it as lying off the graph; the point used is x -5,
        // which must land in band 0 and not be dropped.
        graph().applyDrawPoint (c.hz < 20.0f ? -5.0f : xOf (c.hz), c.y);
        EXPECT_NEAR (seeds()[(size_t) c.band], c.seed, 1.0e-3f) << c.what;
    }
}

TEST_F (GraphicEQView, AClickIsOneBandAndOneUndoStep)
{
    // Random seeds give each band a value of its own, so a stray write to a neighbour would show
    // up. They go straight into the equaliser and not through the view, which leaves the click as
    // the step that undo takes back.
    eq.randomiseSeeds();
    const auto before = seeds();

    graph().mouseDown (at (xOf (1000.0f), 20.0f));
    graph().mouseUp (at (xOf (1000.0f), 20.0f));

    const auto after = seeds();
    EXPECT_EQ (changedBands (before, after), std::vector<int> { 17 });
    EXPECT_EQ (lastTransaction(), "Draw EQ Curve");
    EXPECT_FALSE (graph().hasPendingStroke());

    undo().undo();
    EXPECT_EQ (seeds(), before);
    undo().redo();
    EXPECT_EQ (seeds(), after);
}

// Checks both halves of the transaction rule: the events between press and release form one step,
// and a second stroke right after it opens another. If the two merged, the first undo would
// already return the flat curve.
TEST_F (GraphicEQView, AStrokeIsOneUndoStepAndStrokesNeverMerge)
{
    const auto flat = seeds();

    graph().mouseDown (at (xOf (100.0f), 10.0f));

    for (auto hz : { 200.0f, 400.0f, 800.0f, 1600.0f })
        graph().mouseDrag (at (xOf (hz), 10.0f));

    // One press and four drags an octave apart touch five bands. The bands between two events are
    // not filled in, so a fast stroke leaves them as they were.
    EXPECT_EQ (changedBands (flat, seeds()).size(), 5u) << "the seeds change live, while drawing";
    graph().mouseUp (at (xOf (1600.0f), 10.0f));
    const auto first = seeds();

    graph().mouseDown (at (xOf (5000.0f), 90.0f));
    graph().mouseUp (at (xOf (5000.0f), 90.0f));

    undo().undo();
    EXPECT_EQ (seeds(), first);
    undo().undo();
    EXPECT_EQ (seeds(), flat);
}

TEST_F (GraphicEQView, TheScaleStaysWhileDrawing)
{
    // The picture is thrown away: painting is what works out the display range, so the test has to
    // paint before it can ask for it.
    juce::ignoreUnused (paint (graph()));
    ASSERT_FLOAT_EQ (graph().getDisplayRange(), 6.0f);

    // Drawing the 1 kHz band to the top edge makes a peak of 6.7 dB, which needs the 12 dB scale.
    graph().mouseDown (at (xOf (1000.0f), 0.0f));
    // This paint would move to the 12 dB scale if the press had not locked the range at 6.
    juce::ignoreUnused (paint (graph()));
    EXPECT_FLOAT_EQ (graph().getDisplayRange(), 6.0f);
    EXPECT_FLOAT_EQ (graph().getLockedRange(), 6.0f);

    // With the locked 6 dB scale the top edge stands for 6.67 dB and the seed is 6.67 / 12 =
    // 0.5556. On a 12 dB scale the same point would mean 26.7 dB, and the seed would be limited to
    // 1.
    graph().mouseDrag (at (xOf (1250.0f), 0.0f));
    EXPECT_NEAR (seeds()[18], 0.5556f, 1.0e-3f) << "the locked scale also rules the drawing";
    graph().mouseUp (at (xOf (1250.0f), 0.0f));

    // Releasing the mouse lifts the lock, which a locked range of 0 stands for, but the new scale
    // only appears with the next paint.
    juce::ignoreUnused (paint (graph()));
    EXPECT_FLOAT_EQ (graph().getDisplayRange(), 12.0f);
    EXPECT_FLOAT_EQ (graph().getLockedRange(), 0.0f);
}

TEST_F (GraphicEQView, UndoAfterTheBandCountChangedRestoresWhatFits)
{
    eq.randomiseSeeds();
    const auto before = seeds();
    graph().mouseDown (at (xOf (63.0f), 5.0f));
    graph().mouseUp (at (xOf (63.0f), 5.0f));

    // The stroke's undo step holds an array for the old, larger band count. Undoing it now must
    // write only the first 10 values, by index, and must not bring the old count back.
    set ("geq1Bands", 0.0f);   // 10 bands
    ASSERT_EQ (eq.getNumBands(), 10);
    undo().undo();

    const auto restored = seeds();
    ASSERT_EQ (restored.size(), 10u);

    for (size_t i = 0; i < 10; ++i)
        EXPECT_FLOAT_EQ (restored[i], before[i]) << "band " << i;
}

TEST_F (GraphicEQView, TheCurveSumsTheBandsAndLeavesFlatBandsOut)
{
    std::array<float, GraphicEQCurveGraph::responsePoints> response;
    graph().computeResponse (response);

    for (auto v : response)
        ASSERT_EQ (v, 0.0f) << "flat seeds draw a flat line";

    eq.setSeedAtFrequency (1000.0f, 0.5f);
    graph().computeResponse (response);

    // The point nearest 1 kHz: Strength 12 x 0.5 = 6 dB, less a little for being off-centre.
    const auto nearest = (size_t) std::lround (std::log10 (1000.0 / 20.0) / 3.0 * 255.0);
    // Point i of the curve lies at 20 x 1000^(i / 255) Hz. For 1 kHz the index is 0.566 x 255 =
    // 144.4, rounded to 144, which is about 989 Hz and so slightly beside the band's centre.
    EXPECT_NEAR (response[nearest], 6.0f, 0.5f);
    EXPECT_LT (std::abs (response[0]), 0.01f);
}

TEST_F (GraphicEQView, WithoutAnUndoManagerStrokesStillDraw)
{
    // This graph has the equaliser but no undo manager. The click at half the width is about 632
    // Hz on the logarithmic axis, so exactly one of the 31 flat bands may change, and nothing may
    // reach the fixture's undo history.
    GraphicEQCurveGraph alone (lnf.get());
    alone.setEqualiser (&eq);
    alone.setBounds (0, 0, 300, 80);
    alone.mouseDown (mouseEvent (alone, { 150.0f, 5.0f }));
    alone.mouseUp (mouseEvent (alone, { 150.0f, 5.0f }));
    EXPECT_EQ (changedBands (std::vector<float> (31, 0.0f), seeds()).size(), 1u);
    EXPECT_FALSE (undo().canUndo());

    // With no equaliser either, there is no result to check: the press and release just have to
    // pass without a crash.
    GraphicEQCurveGraph unbound;
    unbound.setBounds (0, 0, 300, 80);
    unbound.mouseDown (mouseEvent (unbound, { 150.0f, 5.0f }));
    unbound.mouseUp (mouseEvent (unbound, { 150.0f, 5.0f }));
}

//==================================================================================================
// Seed transactions

TEST_F (GraphicEQView, EverySeedChangeIsOneNamedUndoStep)
{
    // flat marks the actions that must leave all seeds at 0. The first two entries act on the
    // whole view, the others on its curve alone, and the strip's two buttons must record the same
    // names as the matching curve calls.
    struct Case { const char* name; std::function<void()> run; bool flat; };
    const Case cases[] = {
        { "Randomize Graphic EQ", [this] { view.randomise(); }, false },
        { "Init Graphic EQ",      [this] { view.resetToDefaults(); }, true },
        { "Randomize EQ Curve",   [this] { view.randomiseCurve(); }, false },
        { "Init EQ Curve",        [this] { view.initCurve(); }, true },
        { "Randomize EQ Curve",   [this] { view.strip.randomiseAction (0.7f); }, false },
        { "Init EQ Curve",        [this] { view.strip.resetAction(); }, true },
    };

    for (const auto& c : cases)
    {
        // Fresh seeds for each case, so that an init action has something to clear and the undo
        // has an array of its own to return to. This change is not a step itself.
        eq.randomiseSeeds();
        const auto before = seeds();
        c.run();
        const auto after = seeds();

        EXPECT_EQ (lastTransaction(), c.name);
        EXPECT_NE (after, before) << c.name;

        if (c.flat)
        {
            EXPECT_EQ (after, std::vector<float> (after.size(), 0.0f)) << c.name;
        }

        undo().undo();
        EXPECT_EQ (seeds(), before) << c.name << ": one undo restores the whole array";
        undo().redo();
        EXPECT_EQ (seeds(), after) << c.name;
    }
}

TEST_F (GraphicEQView, AWeakStripRandomiseLeavesTheSeedsButRecordsItsStep)
{
    eq.randomiseSeeds();
    const auto before = seeds();
    // A transaction only becomes an undo step once an action is performed in it. copyState()
    // provides that action by writing the changed parameter into the tree at once, so "earlier"
    // really is the latest step and the name checked below must come from the strip.
    undo().beginNewTransaction ("earlier");
    set ("geq1Output", 2.0f);
    tree().copyState();

    // An amount this small changes no seed, yet the action still opens its named step.
    view.strip.randomiseAction (0.0005f);
    EXPECT_EQ (seeds(), before);
    EXPECT_EQ (lastTransaction(), "Randomize EQ Curve");
}

TEST_F (GraphicEQView, ViewRandomiseAndResetKeepToTheViewsOwnControls)
{
    // Another panel's knob in the same registry: a slot's randomise or reset leaves it and its
    // modulation alone.
    boRandomizableSlider otherKnob;
    // The knob shares the tag "global" with the view, so picking controls by that tag alone would
    // catch it. Its value of 0.25 differs from its default of 0.75, so a reset that reached it
    // would show.
    otherKnob.setRange (0.0, 1.0);
    otherKnob.setValue (0.25);
    otherKnob.parameterId = "compThreshold";
    otherKnob.tags = { "global", "comp" };
    otherKnob.defaultValue = 0.75;
    otherKnob.setVisible (true);
    processor.getRandomizationRegistry().registerSlider (&otherKnob);

    bo::modulation::ModulationSettings lfo;
    lfo.lfoEnabled = true;
    // Both parameters get the same modulation; the view's reset has to remove the one on its own
    // Strength and leave the other.
    modulation().setModulation ("compThreshold", lfo);
    modulation().setModulation ("geq1Strength", lfo);

    set ("geq1Strength", 30.0f);
    view.resetToDefaults();
    runMessageLoopFor (20);   // the knob's attachment writes its parameter asynchronously
    EXPECT_FLOAT_EQ (value ("geq1Strength"), 12.0f);
    EXPECT_FALSE (modulation().hasModulation ("geq1Strength"));
    EXPECT_DOUBLE_EQ (otherKnob.getValue(), 0.25);
    EXPECT_TRUE (modulation().hasModulation ("compThreshold"));

    view.randomise();
    runMessageLoopFor (20);
    EXPECT_DOUBLE_EQ (otherKnob.getValue(), 0.25);
}

//==================================================================================================
// Impulse-response match

TEST_F (GraphicEQView, LoadingAnImpulseResponseSetsTheMatchingSeeds)
{
    // A one-pole low-pass as the impulse response: its level falls steadily with frequency.
    const auto folder = makeUniqueTempFolder ("vellicor2-ir");
    const auto file = folder.getChildFile ("lowpass.wav");
    constexpr double rate = 48000.0;
    constexpr float a = 0.9f;
    {
        // The response is 0.1 x 0.9^n, which has died away long before sample 6000, so cutting it
        // there does not disturb the spectrum.
        juce::AudioBuffer<float> ir (1, 6000);
        float y = 0.0f;

        for (int n = 0; n < ir.getNumSamples(); ++n)
            ir.setSample (0, n, y = a * y + (n == 0 ? 1.0f - a : 0.0f));

        juce::WavAudioFormat wav;
        // The writer takes over the output stream, and its destruction at the end of this block
        // completes the file. The block must therefore close before the view loads it.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), rate, 1, 32, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (ir, 0, ir.getNumSamples());
    }

    // The expected seeds from the filter's own magnitude: level per centre, less the mean, over
    // the largest deviation.
    const auto* centres = bo::dsp::GraphicEQ::centresFor (31);
    std::vector<double> level (31);
    double mean = 0.0, largest = 0.0;

    for (int i = 0; i < 31; ++i)
    {
        const auto w = juce::MathConstants<double>::twoPi * centres[i] / rate;
        // Magnitude of the one-pole filter, (1 - a) / |1 - a e^(-jw)|, in dB. At 1 kHz w is 0.131
        // and the level is 20 log10 (0.1 / 0.159), about -4 dB.
        level[(size_t) i] = 20.0 * std::log10 ((1.0 - a) / std::abs (1.0 - (double) a * std::polar (1.0, -w)));
        mean += level[(size_t) i] / 31.0;
    }

    // Needs a pass of its own because the mean is only complete after the first loop. Dividing by
    // the largest deviation puts the band furthest from the mean at 1 or -1.
    for (auto l : level)
        largest = std::max (largest, std::abs (l - mean));

    // Random seeds beforehand make sure that the match comes from the file and not from what was
    // there.
    eq.randomiseSeeds();
    view.loadImpulseResponse (file);
    EXPECT_EQ (lastTransaction(), "Load IR");

    const auto matched = seeds();

    for (int i = 0; i < 31; ++i)
        EXPECT_NEAR (matched[(size_t) i], (level[(size_t) i] - mean) / largest, 0.01) << centres[i] << " Hz";

    // A missing file changes nothing and records nothing; an unreadable one records an empty step.
    undo().beginNewTransaction ("before");
    set ("geq1Output", 1.0f);
    tree().copyState();
    view.loadImpulseResponse (folder.getChildFile ("missing.wav"));
    EXPECT_EQ (lastTransaction(), "before");
    EXPECT_EQ (seeds(), matched);

    const auto text = folder.getChildFile ("notes.wav");
    text.replaceWithText ("not audio");
    view.loadImpulseResponse (text);
    EXPECT_EQ (lastTransaction(), "Load IR");
    EXPECT_EQ (seeds(), matched);

    // A cancelled dialog gives an empty file.
    view.loadImpulseResponse (juce::File());
    EXPECT_EQ (seeds(), matched);
    folder.deleteRecursively();
}

//==================================================================================================
// Spectra

TEST_F (GraphicEQView, SpectraFollowTheAnalyserAndSinkWhileTheSlotIsOff)
{
    // Analyser off: the graph shows nothing.
    view.refreshSpectra();
    EXPECT_EQ (graph().analyserMode, 0);

    set ("eq1Enabled", 1.0f);
    set ("eq1FFTMode", 3.0f);

    // The slot and its analyser have to be on before the sound is played, or there would be no
    // spectrum to refresh from.
    processSine();

    view.refreshSpectra();
    // Bins are 48000 / 2048 = 23.4 Hz apart, so the 1 kHz tone falls at 42.7, nearest to bin 43.
    // Bin 900 lies near 21.1 kHz, far from the tone, and serves as the silent one.
    const auto bin = (size_t) std::lround (1000.0 * 2048.0 / 48000.0);
    const auto silentBin = (size_t) 900;
    const auto live = view.getPreSpectrum()[bin];
    ASSERT_GT (live, -40.0f);
    EXPECT_EQ (graph().analyserMode, 3);
    EXPECT_EQ (graph().preSpectrum[bin], live);
    ASSERT_LE (view.getPreSpectrum()[silentBin], -100.0f);

    set ("eq1Enabled", 0.0f);

    // With the slot off, each refresh keeps 85 % of the distance above -100 dB. A peak at -20 dB
    // would go to -32 dB after one tick and to about -84 dB after ten.
    for (int tick = 1; tick <= 10; ++tick)
    {
        view.refreshSpectra();
        EXPECT_NEAR (view.getPreSpectrum()[bin], -100.0f + (live + 100.0f) * std::pow (0.85f, (float) tick), 0.01f) << "tick " << tick;
        EXPECT_EQ (view.getPreSpectrum()[silentBin], -100.0f) << "values at or below -100 dB are held there";
    }

    EXPECT_EQ (graph().postSpectrum, view.getPostSpectrum());

    // Analyser off: the graph's spectra go to 0 while the view keeps its own, so switching the
    // analyser on again (the slot still off) continues the decay from them.
    set ("eq1FFTMode", 0.0f);
    // Taken before the refresh, to show that a refresh with the analyser off does not let the
    // view's own spectrum decay any further.
    const auto held = view.getPreSpectrum()[bin];
    view.refreshSpectra();
    EXPECT_EQ (graph().analyserMode, 0);
    EXPECT_EQ (graph().preSpectrum[bin], 0.0f);
    EXPECT_EQ (view.getPreSpectrum()[bin], held);

    set ("eq1FFTMode", 1.0f);
    view.refreshSpectra();
    EXPECT_NEAR (view.getPreSpectrum()[bin], -100.0f + (held + 100.0f) * 0.85f, 0.01f);
    EXPECT_EQ (graph().analyserMode, 1);
}

//==================================================================================================
// Pictures

TEST_F (GraphicEQView, UnboundGraphDrawsOnlyItsBackground)
{
    GraphicEQCurveGraph unbound;
    unbound.setBounds (0, 0, 200, 60);
    // Painted over black, so that a part the graph leaves unfilled can be told from its own dark
    // grey.
    const auto image = paintOver (unbound, juce::Colours::black);

    EXPECT_TRUE (closeTo (image.getPixelAt (100, 10), juce::Colour (44, 44, 44)));
    EXPECT_TRUE (closeTo (image.getPixelAt (100, 55), juce::Colours::black)) << "the label strip stays unfilled";
}

TEST_F (GraphicEQView, SnapshotWithADrawnCurveAndSpectra)
{
    set ("eq1Enabled", 1.0f);
    set ("eq1FFTMode", 3.0f);
    set ("geq1Bands", 4.0f);   // 121 bands
    set ("geq1Strength", 9.0f);

    // A guitarist's stroke: a little low cut, a mid scoop, a presence lift.
    const float stroke[][2] = { { 40.0f, 70.0f }, { 80.0f, 55.0f }, { 150.0f, 48.0f }, { 300.0f, 55.0f }, { 600.0f, 68.0f },
                                { 1000.0f, 62.0f }, { 2000.0f, 40.0f }, { 3500.0f, 25.0f }, { 6000.0f, 35.0f }, { 12000.0f, 55.0f } };

    graph().mouseDown (at (xOf (stroke[0][0]), stroke[0][1]));

    // Each point is followed by events 8 % apart in frequency, up to 1.08^7 = 1.71 times its own,
    // which nearly reaches the next point; 40 Hz runs up to about 69 Hz. The last point runs to
    // about 20.6 kHz, slightly past the graph's right edge.
    for (const auto& p : stroke)
        for (int k = 0; k < 8; ++k)   // several events per step, as a slow hand gives
            graph().mouseDrag (at (xOf (p[0] * std::pow (1.08f, (float) k)), p[1]));

    graph().mouseUp (at (xOf (12000.0f), 55.0f));

    processRecording ("clean-riff.wav");
    // A failed ASSERT inside processRecording() only leaves that helper. Without this check the
    // test would go on and write pictures that lack the recording's spectra.
    ASSERT_FALSE (HasFatalFailure());

    // The view has to fetch the spectra before it is painted, because no timer tick is waited for
    // here.
    view.refreshSpectra();
    const auto image = snapshot (view, "GraphicEQComponent");
    writeSnapshot (paintOver (graph(), lnf->backgroundColour), "GraphicEQCurveGraph");

    // The graph's background shows at its top right, above the curve and the spectra.
    EXPECT_TRUE (closeTo (image.getPixelAt (graph().getRight() - 40, graph().getY() + 3), lnf->graphBackgroundColour, 12));
}
