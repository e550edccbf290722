// The graph editors change the graphic equaliser's seeds and the waveshaper curve on the message
// thread while the audio thread processes. These tests run both at once: every seed set and every
// curve the audio side picks up is one the editor made as a whole, never a mixture, and the last
// edit arrives. .ci/tsan runs them under ThreadSanitizer, which also reports any unguarded access.

#include "EqualiserViewTestHelpers.h"
#include "UniqueTempFolder.h"
#include "gui/views/GraphicEQComponent.h"
#include "gui/views/WaveshaperCurveEditor.h"

#include <atomic>
#include <thread>

using namespace testutil;

namespace
{

constexpr int blockSize = 256;

enum Phase { idle, seedsWhole, curveWhole, processing, stop };

class GraphEditorThreads : public ProcessorTest
{
protected:
    GraphEditorThreads()
    {
        set ("eq1Enabled", 1.0f);
        set ("eq1Mode", 0.0f);
        set ("ampEnabled", 1.0f);

        graphicView.attach (graphic, tree(), "geq1", "eq1");
        graphicView.setBounds (0, 0, 600, 150);
        curveEditor.setCurveModel (&curve);
        curveEditor.setSize (220, 100);
    }

    ~GraphEditorThreads() override
    {
        phase = stop;

        if (audio.joinable())
            audio.join();
    }

    /** The graphic equaliser's answer to an impulse, from clear sections: it depends only on the
        seed set and coefficients the block runs with. */
    std::vector<float> impulseAnswer()
    {
        std::vector<float> l ((size_t) blockSize, 0.0f), r;
        l[0] = 1.0f;
        r = l;
        graphic.reset();
        graphic.processStereo (l.data(), r.data(), blockSize);
        return l;
    }

    /** The audio thread: in each phase it reads what the editors hand over, as the processor's
        audio thread would, and counts what it saw. */
    void startAudio (const std::vector<float>& answerA, const std::vector<float>& answerB)
    {
        audio = std::thread ([this, answerA, answerB]
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;

            for (;;)
            {
                const auto now = phase.load();

                if (now == stop)
                    break;

                if (now == seedsWhole)
                {
                    const auto answer = impulseAnswer();
                    (answer == answerA ? seenA : answer == answerB ? seenB : mixed)++;
                    ++answers;
                }
                else if (now == curveWhole)
                {
                    bool changed = false;
                    const auto& c = curve.getCurveForAudio (changed);

                    // Every stroke paints the whole curve flat; only the entry under the press
                    // may differ while the stroke runs. The integral belongs to that table.
                    bool whole = true;

                    for (size_t i = 2; i < c.table.size() && whole; ++i)
                        whole = c.table[i] == c.table[1];

                    auto check = c;
                    check.rebuildIntegral();
                    whole = whole && check.integral == c.integral;
                    (whole ? curvesWhole : mixed)++;
                }
                else if (now == processing)
                {
                    for (int ch = 0; ch < 2; ++ch)
                        for (int i = 0; i < blockSize; ++i)
                            buffer.setSample (ch, i, 0.3f * std::sin (0.05f * (float) (blocks * blockSize + i)));

                    processor.processBlock (buffer, midi);

                    for (int ch = 0; ch < 2; ++ch)
                        for (int i = 0; i < blockSize; ++i)
                            if (! std::isfinite (buffer.getSample (ch, i)))
                                ++nonFinite;

                    ++blocks;
                }
                else
                {
                    std::this_thread::yield();
                }
            }
        });
    }

    /** A stroke from the left edge to the right edge of the curve square at height y. */
    void flatStroke (float y)
    {
        const auto area = curveEditor.getCurveArea().toFloat();
        const auto py = area.getY() + (1.0f - y) * 0.5f * area.getHeight();
        curveEditor.mouseDown (mouseEvent (curveEditor, { area.getX(), py }));
        curveEditor.mouseDrag (mouseEvent (curveEditor, { area.getRight() + 5.0f, py }));
        curveEditor.mouseUp (mouseEvent (curveEditor, { area.getRight() + 5.0f, py }));
    }

    void graphStroke (float fromX, float toX, float y)
    {
        auto& graph = graphicView.getGraph();
        graph.mouseDown (mouseEvent (graph, { fromX, y }));

        for (float x = fromX; x < toX; x += 15.0f)
            graph.mouseDrag (mouseEvent (graph, { x, y + 10.0f * std::sin (x) }));

        graph.mouseUp (mouseEvent (graph, { toX, y }));
    }

    bo::dsp::GraphicEQ& graphic = processor.getEffectChain().getGraphicEQ (0);
    bo::dsp::WaveshaperCurveModel& curve = processor.getEffectChain().getSaturator().getCurveModel();
    bo::gui::GraphicEQComponent graphicView { *lnf };
    bo::gui::WaveshaperCurveEditor curveEditor { *lnf };

    std::atomic<int> phase { idle };
    std::atomic<int> seenA { 0 }, seenB { 0 }, answers { 0 }, mixed { 0 }, curvesWhole { 0 }, nonFinite { 0 };
    std::atomic<int> blocks { 0 };
    std::thread audio;
};

/** Waits until the audio thread has counted at least n more events of a kind. */
void waitFor (const std::atomic<int>& counter, int n)
{
    const auto target = counter.load() + n;

    while (counter.load() < target)
        std::this_thread::yield();
}

} // namespace

TEST_F (GraphEditorThreads, SeedAndCurveEditsReachTheAudioThreadWhole)
{
    // Two seed sets, each one undo step apart: undo and redo switch between them as wholes.
    graphic.processStereo (std::vector<float> (blockSize).data(), std::vector<float> (blockSize).data(), blockSize);
    graphicView.randomiseCurve();
    const auto answerA = impulseAnswer();
    graphicView.randomiseCurve();
    const auto answerB = impulseAnswer();
    ASSERT_NE (answerA, answerB);

    startAudio (answerA, answerB);

    // Seeds: the editor switches between the two sets while the audio side runs blocks.
    phase = seedsWhole;

    for (int round = 0; round < 150; ++round)
    {
        undo().undo();
        waitFor (answers, 1);
        undo().redo();
        waitFor (answers, 1);
    }

    EXPECT_EQ (mixed.load(), 0) << "a block ran with seeds of two edits";
    EXPECT_GT (seenA.load(), 0);
    EXPECT_GT (seenB.load(), 0);

    // Curve: flat strokes at ever new heights (the first one before the audio side looks).
    flatStroke (0.0f);
    phase = curveWhole;

    for (int stroke = 0; stroke < 300; ++stroke)
    {
        flatStroke (-0.9f + 1.8f * (float) (stroke % 37) / 36.0f);

        if (stroke % 10 == 0)
            waitFor (curvesWhole, 1);
    }

    EXPECT_EQ (mixed.load(), 0) << "the audio side saw a curve of two edits";

    // Everything the editors do, while the whole processor runs.
    const auto folder = makeUniqueTempFolder ("vellicor2-threads");
    const auto irFile = folder.getChildFile ("ir.wav");
    {
        juce::AudioBuffer<float> ir (1, 2048);
        ir.clear();
        ir.setSample (0, 0, 1.0f);
        ir.setSample (0, 7, -0.6f);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (irFile), 48000.0, 1, 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (ir, 0, ir.getNumSamples());
    }

    phase = processing;

    for (int round = 0; round < 40; ++round)
    {
        graphStroke (5.0f, 370.0f, 20.0f + (float) (round % 5) * 15.0f);
        flatStroke (0.3f);
        curveEditor.smoothButton.mouseDown (mouseEvent (curveEditor.smoothButton, { (float) (round % 7) * 10.0f, 5.0f }));
        curveEditor.presetBox.setSelectedId (1 + round % 21, juce::sendNotificationSync);

        switch (round % 6)
        {
            case 0: graphicView.randomiseCurve(); break;
            case 1: graphicView.initCurve(); break;
            case 2: graphicView.loadImpulseResponse (irFile); break;
            case 3: set ("geq1Bands", (float) (round % 5)); break;
            case 4: undo().undo(); break;
            default: undo().redo(); break;
        }

        waitFor (blocks, 1);
    }

    phase = stop;
    audio.join();
    folder.deleteRecursively();

    EXPECT_EQ (nonFinite.load(), 0);

    // The last edits arrived: the curve the audio side takes now is the model's, and the
    // equaliser's answer is that of a fresh equaliser given the same seeds.
    bool changed = false;
    EXPECT_EQ (curve.getCurveForAudio (changed).table, curve.getTable());

    std::vector<float> seeds ((size_t) bo::dsp::GraphicEQ::maxBands);
    seeds.resize ((size_t) graphic.copySeeds (seeds.data(), (int) seeds.size()));

    bo::dsp::GraphicEQ fresh;
    fresh.setNumBands ((int) seeds.size());
    fresh.prepare (48000.0, blockSize, 2);
    fresh.setSeeds (seeds.data(), (int) seeds.size());
    fresh.fader.setDesiredState (true);

    std::vector<float> l ((size_t) blockSize), r ((size_t) blockSize);

    for (int i = 0; i < 4; ++i)
        fresh.processStereo (l.data(), r.data(), blockSize);

    l.assign ((size_t) blockSize, 0.0f);
    l[0] = 1.0f;
    r = l;
    fresh.reset();
    fresh.processStereo (l.data(), r.data(), blockSize);
    graphic.processStereo (std::vector<float> (blockSize).data(), std::vector<float> (blockSize).data(), blockSize);
    EXPECT_EQ (impulseAnswer(), l);
}
