#pragma once

#include "gui/SharedTimer.h"
#include "gui/art/FlowField.h"
#include "gui/art/FlowRenderWorker.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <vector>

class boCustomLookAndFeel;

namespace bo::gui
{

/** The editor's generative background: flow lines traced through a noise field, drawn in the
    theme's parameterArtColour in the gaps between the effect panels.

    The picture follows six features computed from the values of all parameters (so every change,
    preset load or randomisation reshapes it, smoothed over about a second), two slow clocks and the
    output level. A left press on empty ground places a seed point with its own line; a press on a
    seed picks it up for dragging; a right press near a seed removes it. Seeds live as long as the
    component.

    What the editor does with it: construct it with its look and feel, attachToProcessor with the
    processor's parameter tree, give it the bounds of the tab area and, whenever panels move or a
    tab changes, setExclusionAreas with the visible panels' rectangles; call setSignalLevel from its
    update timer; show or hide it with the "parameterArtEnabled" setting; stop its timer in its
    destructor before the art goes.

    The flow lines are traced and drawn by a render worker thread owned by the component, from a
    snapshot the 40 ms timer takes; paint only copies the finished picture, and the timer repaints
    only where the picture changed. The worker draws a line again only when it would move by more
    than half a device pixel (or change its alpha by more than half a step), so lines at rest are
    redrawn a few times a second while anything that moves visibly is drawn on every tick. The
    timer is one of the shared display clocks, which tick from the window's vertical blank. While
    hidden the component stops its timer and the worker sleeps, so disabled art costs nothing.
    Message thread only. */
class ParameterArtComponent : public juce::Component,
                              public SharedTimer
{
public:
    explicit ParameterArtComponent (boCustomLookAndFeel& lookAndFeelToUse);
    ~ParameterArtComponent() override;

    /** Reads the parameters' features once and starts the 40 ms timer (while visible). */
    void attachToProcessor (juce::AudioProcessorValueTreeState& tree);

    /** The rectangles the art must not draw over, in the component's coordinates. A list that
        differs from the stored one recomputes the clip region and repaints. */
    void setExclusionAreas (const std::vector<juce::Rectangle<int>>& areas);

    /** The output level, limited to 0..1. */
    void setSignalLevel (float level) noexcept;

    //==============================================================================================
    // Test and benchmark seams: the tick at a given system millisecond time, and the state it moves.

    /** One timer tick at the given time of the system millisecond counter (timerCallback passes
        the current time): clocks, features, smoothing, snapshot, and, while showing, a repaint of
        the uncovered part of what the renders finished since the last tick changed, and a render
        request for the new snapshot (its picture shows at the next tick). */
    void tick (juce::uint32 nowMs);

    /** Asks the worker for a picture of the newest snapshot (the tick does so while showing). */
    void requestRender()                      { worker.requestRender(); }
    const FlowRenderWorker& getRenderWorker() const noexcept { return worker; }

    /** Six values that shape the field: offset, scale, turn (radians), gain and frequency. */
    struct FieldShape
    {
        float offsetX = 0.0f, offsetY = 0.0f, scale = 1.0f, angle = 0.0f, gain = 0.5f, frequency = 0.5f;
    };

    /** The targets the parameter features give (drift X, drift Y, zoom, turn, gain, frequency). */
    FieldShape getFeatureTargets() const noexcept   { return features; }
    FieldShape getSmoothedShape() const noexcept    { return smoothed; }
    float getTime() const noexcept                  { return time; }
    float getPhase() const noexcept                 { return phase; }
    float getSignalLevel() const noexcept           { return signalLevel; }
    const FlowSettings& getSettings() const noexcept { return settings; }
    const std::vector<juce::Point<float>>& getSeedPoints() const noexcept { return seedPoints; }
    int getSelectedSeed() const noexcept            { return selectedSeed; }
    bool isClipDirty() const noexcept               { return clipDirty; }

    /** The area no panel covers: the local bounds minus every exclusion area. */
    juce::RectangleList<int> getUncoveredRegion() const;

    /** What the last tick repainted: the uncovered part of where the renders finished since the
        tick before changed the picture (of everything, while there are seed points). */
    const juce::RectangleList<int>& getLastTickRepaint() const noexcept { return lastTickRepaint; }

    /** Index of the seed nearest the point and strictly closer than the radius (the lower index on
        ties), or -1. */
    int findSeedNear (juce::Point<float> point, float radius) const;

    //==============================================================================================
    void paint (juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void timerCallback() override;

private:
    void computeParameterFeatures();
    void updateTimer();
    FlowSnapshot currentField() const;
    void drawFlowLines (juce::Graphics& g);
    void drawSeedLines (juce::Graphics& g, juce::Colour colour) const;
    void drawSeedHandles (juce::Graphics& g, juce::Colour colour) const;

    boCustomLookAndFeel& lookAndFeel;
    juce::AudioProcessorValueTreeState* parameterTree = nullptr;

    /** The ranged parameters in the processor's order and each one's weights in the six feature
        sums; the list is fixed once the processor exists, so it is read once at attach. */
    std::vector<juce::RangedAudioParameter*> rangedParameters;
    std::vector<std::array<float, 6>> featureWeights;

    /** The change check that spares the features' sums while no parameter moves: where each
        ranged parameter keeps its plain value (null for a kind of parameter that has none, which
        then counts as changed on every tick), and the values the sums were last taken from. */
    bool parametersChanged() noexcept;
    std::vector<const std::atomic<float>*> parameterValues;
    std::vector<float> valuesSummed;
    bool featuresCurrent = false;

    std::vector<juce::Rectangle<int>> exclusionAreas;
    juce::RectangleList<int> clipRegion, lastTickRepaint;
    bool clipDirty = true;

    FlowSettings settings;
    float time = 0.0f, phase = 0.0f;
    juce::uint32 lastTickMs = 0;
    static constexpr float speedFactor = 0.015f;

    FieldShape features { 0.0f, 0.0f, 1.0f, 0.0f, 0.5f, 0.5f };
    FieldShape smoothed { 0.0f, 0.0f, 1.0f, 0.0f, 0.5f, 0.5f };
    bool firstTick = true;
    float cosAngle = 1.0f, sinAngle = 0.0f;
    float pivotX = 0.0f, pivotY = 0.0f;
    FlowArea fieldArea;
    float signalLevel = 0.0f;

    std::vector<juce::Point<float>> seedPoints;
    int selectedSeed = -1;

    FlowRenderWorker worker;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterArtComponent)
};

} // namespace bo::gui
