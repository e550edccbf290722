#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <vector>

class boCustomLookAndFeel;

namespace bo::gui
{

/** The passive loop display shared by the looper panels and the test player panel: one column per
    pixel from the owner's minimum and maximum arrays, the part outside the loop region shaded, a
    playhead, a load bar and two draggable region brackets, with the time under the pointer while a
    bracket is dragged.

    It owns no audio and no timer. Its owner copies a DisplayState into it on every timer tick and
    repaints it; the view answers with three callbacks: recompute the columns for a width, move the
    region start, move the region end. The view never writes the region itself: the owner writes
    its looper or player, and the next display state brings the value back. Message thread only. */
class LooperWaveformComponent : public juce::Component
{
public:
    explicit LooperWaveformComponent (boCustomLookAndFeel& editorLookAndFeel);
    ~LooperWaveformComponent() override;

    /** What the owner shows; copied whole on every owner tick. The column arrays belong to the
        looper or player object, which outlives the view. */
    struct DisplayState
    {
        const std::vector<float>* minValues = nullptr;
        const std::vector<float>* maxValues = nullptr;
        int numPoints = 0;            // columns the arrays were last computed for
        bool needsUpdate = false;     // the owner's waveform-dirty flag
        float regionStart = 0.0f;     // fractions of the loop
        float regionEnd = 1.0f;
        float playProgress = 0.0f;    // play position within the region, 0..1
        float recordProgress = 0.0f;
        bool isPlaying = false;
        bool isRecording = false;
        bool isReversed = false;
        bool hasContent = false;
        double lengthSeconds = 0.0;
        float loadProgress = 1.0f;    // fraction of a file load done

        bool operator== (const DisplayState&) const noexcept;
        bool operator!= (const DisplayState& other) const noexcept { return ! operator== (other); }

        /** The columns and the region of a take, read from its owner (a looper, a slot of the
            advanced looper or the test player, which all keep them under these names), with the
            transport flags; the progress, content, length and load fields stay to be filled. */
        template <typename Take>
        static DisplayState ofTake (const Take& take, bool playing, bool recording, bool reversed)
        {
            DisplayState display;
            display.minValues = &take.waveformMin;
            display.maxValues = &take.waveformMax;
            display.numPoints = take.waveformPointCount;
            display.needsUpdate = take.waveformDirty.load();
            display.regionStart = take.regionStart.load();
            display.regionEnd = take.regionEnd.load();
            display.isPlaying = playing;
            display.isRecording = recording;
            display.isReversed = reversed;
            return display;
        }
    };

    /** Recompute the columns for this many points, synchronously. */
    std::function<void (int numPoints)> onWaveformRequest;
    /** The user dragged a bracket to this fraction of the loop (already limited as described at
        mouseDrag). */
    std::function<void (float fraction)> onLoopStartChanged;
    std::function<void (float fraction)> onLoopEndChanged;

    /** Empties the three callbacks (an owner does so before it goes). */
    void removeCallbacks();

    /** Copies the record and answers whether it differs from the one before: the owner repaints
        the view when it does (a still loop costs no painting). */
    bool setDisplayState (const DisplayState& newState);
    const DisplayState& getDisplayState() const noexcept { return state; }

    /** m:ss.cc with whole seconds and hundredths truncated; negative times read 0:00.00. */
    static juce::String formatTime (double seconds);

    /** 0 none, 1 start bracket, 2 end bracket. */
    int getDragTarget() const noexcept { return dragTarget; }
    bool isShowingDragTime() const noexcept { return showDragTime; }
    float getDragFraction() const noexcept { return dragFraction; }

    /** Where the drag time label goes (empty when none is shown) and its text. */
    juce::Rectangle<int> getDragTimeBounds() const;
    juce::String getDragTimeText() const;

    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    /** Hit zone of a bracket, in pixels either side of its marker. */
    static constexpr int hitZone = 9;

private:
    /** 1 for the start marker, 2 for the end marker, 0 for neither (the start wins a tie). */
    int markerAt (float x) const noexcept;
    float fractionAt (float x) const noexcept;
    juce::Font dragTimeFont() const;

    boCustomLookAndFeel& lnf;
    DisplayState state;
    int dragTarget = 0;
    float dragFraction = 0.0f;
    bool showDragTime = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LooperWaveformComponent)
};

} // namespace bo::gui
