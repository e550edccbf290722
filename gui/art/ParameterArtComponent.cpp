#include "gui/art/ParameterArtComponent.h"

#include "core/Parameters.h"
#include "gui/SharedTimer.h"
#include "gui/Theme.h"
#include "gui/boCustomLookAndFeel.h"

#include <cmath>

namespace bo::gui
{

namespace
{
    constexpr int artTimerPeriodMs = 40;
    constexpr float smoothingPerTick = 0.04f;
    constexpr float clockWrap = 1000.0f;
    constexpr float degreesToRadians = 0.017453292f;

    float wrapClock (float value) noexcept
    {
        return value > clockWrap ? value - clockWrap : value;
    }

    juce::PathStrokeType lineStroke (float width) noexcept
    {
        return { width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
    }

    /** Where a parameter of the framework's four kinds keeps its plain value, from which its
        normalised value follows; null for any other kind. */
    const std::atomic<float>* plainValueOf (juce::RangedAudioParameter& p) noexcept
    {
        if (auto* f = dynamic_cast<juce::AudioParameterFloat*> (&p))
            return &bo::detail::valueOf (*f);
        if (auto* i = dynamic_cast<juce::AudioParameterInt*> (&p))
            return &bo::detail::valueOf (*i);
        if (auto* b = dynamic_cast<juce::AudioParameterBool*> (&p))
            return &bo::detail::valueOf (*b);
        if (auto* c = dynamic_cast<juce::AudioParameterChoice*> (&p))
            return &bo::detail::valueOf (*c);

        return nullptr;
    }
}

ParameterArtComponent::ParameterArtComponent (boCustomLookAndFeel& lookAndFeelToUse)
    : lookAndFeel (lookAndFeelToUse)
{
    setOpaque (false);
    setInterceptsMouseClicks (true, true);

    // Each instance gets its own picture.
    settings.timeOffset = juce::Random().nextFloat() * 2.0f - 1.0f;
}

ParameterArtComponent::~ParameterArtComponent()
{
    stopTimer();
    worker.stop();
}

void ParameterArtComponent::attachToProcessor (juce::AudioProcessorValueTreeState& tree)
{
    parameterTree = &tree;
    rangedParameters.clear();
    featureWeights.clear();
    parameterValues.clear();

    for (auto* p : tree.processor.getParameters())
    {
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
        {
            rangedParameters.push_back (ranged);
            parameterValues.push_back (plainValueOf (*ranged));
        }
    }

    valuesSummed.assign (rangedParameters.size(), 0.0f);
    featuresCurrent = false;

    // The k-th ranged parameter adds its value to six sums, each with its own sine wave over k, so
    // parameters far apart in the list push the picture in different directions.
    for (size_t i = 0; i < rangedParameters.size(); ++i)
    {
        const float k = (float) i;
        featureWeights.push_back ({ std::sin (0.13f * k), std::sin (0.17f * k + 1.7f), std::cos (0.11f * k + 3.1f),
                                    std::sin (0.19f * k + 4.8f), std::cos (0.23f * k + 6.2f), std::sin (0.07f * k + 7.9f) });
    }

    computeParameterFeatures();
    updateTimer();
}

void ParameterArtComponent::setExclusionAreas (const std::vector<juce::Rectangle<int>>& areas)
{
    if (areas == exclusionAreas)
        return;

    exclusionAreas = areas;
    clipDirty = true;
    repaint();
}

void ParameterArtComponent::setSignalLevel (float level) noexcept
{
    signalLevel = juce::jlimit (0.0f, 1.0f, level);
}

void ParameterArtComponent::computeParameterFeatures()
{
    if (parameterTree == nullptr || ! parametersChanged())
        return;

    std::array<float, 6> sums {};

    for (size_t i = 0; i < rangedParameters.size(); ++i)
    {
        const float v = rangedParameters[i]->getValue();
        const auto& w = featureWeights[i];

        for (size_t s = 0; s < sums.size(); ++s)
            sums[s] += v * w[s];
    }

    const float f = rangedParameters.empty() ? 1.0f : 1.0f / std::sqrt ((float) rangedParameters.size());

    features.offsetX = 600.0f * f * sums[0];
    features.offsetY = 600.0f * f * sums[1];
    features.scale = (f * sums[2] + 1.0f) * 0.65f + 0.35f;
    features.angle = 2.0f * f * sums[3];
    features.gain = (f * sums[4] + 1.0f) * 0.6f + 0.15f;
    features.frequency = (f * sums[5] + 1.0f) * 0.45f + 0.5f;
}

bool ParameterArtComponent::parametersChanged() noexcept
{
    // A few hundred loads and compares instead of as many virtual getValue calls, each with its
    // range conversion: the sums are taken again only when a value moved (a value that is not a
    // number never equals itself, so it is summed on every tick, as before).
    bool changed = ! featuresCurrent;
    featuresCurrent = true;

    for (size_t i = 0; i < parameterValues.size(); ++i)
    {
        if (parameterValues[i] == nullptr)
        {
            changed = true;
            continue;
        }

        const auto value = parameterValues[i]->load (std::memory_order_relaxed);

        if (value != valuesSummed[i])
        {
            valuesSummed[i] = value;
            changed = true;
        }
    }

    return changed;
}

void ParameterArtComponent::timerCallback()
{
    tick (juce::Time::getMillisecondCounter());
}

void ParameterArtComponent::tick (juce::uint32 nowMs)
{
    const float dt = lastTickMs == 0 ? 0.05f : (float) (nowMs - lastTickMs) / 1000.0f;
    lastTickMs = nowMs;

    computeParameterFeatures();

    const FieldShape target {
        settings.positionInfluence * features.offsetX + settings.offsetX,
        settings.positionInfluence * features.offsetY + settings.offsetY,
        ((features.scale - 1.0f) * settings.scaleInfluence + 1.0f) * settings.scale,
        features.angle * settings.rotationInfluence + settings.rotation * degreesToRadians,
        features.gain,
        features.frequency
    };

    if (firstTick)
    {
        smoothed = target;
        firstTick = false;
    }
    else
    {
        const auto approach = [] (float& s, float t) { s += (t - s) * smoothingPerTick; };
        approach (smoothed.offsetX, target.offsetX);
        approach (smoothed.offsetY, target.offsetY);
        approach (smoothed.scale, target.scale);
        approach (smoothed.angle, target.angle);
        approach (smoothed.gain, target.gain);
        approach (smoothed.frequency, target.frequency);
    }

    cosAngle = std::cos (smoothed.angle);
    sinAngle = std::sin (smoothed.angle);

    time = wrapClock (time + dt * speedFactor * 30.0f);
    phase = wrapClock (phase + dt * 0.003f * 60.0f);

    const auto b = getLocalBounds().toFloat();
    fieldArea = { b.getX() + 10.0f, b.getY(), b.getWidth() - 20.0f, b.getHeight() - 5.0f };
    pivotX = fieldArea.x + fieldArea.width / 2.0f;
    pivotY = fieldArea.y + fieldArea.height / 2.0f;

    worker.publish (currentField());

    // Showing, as isShowing means it, without asking the window system on every tick.
    if (! SharedTimer::isOnScreen (*this))
        return;

    // The lines change only where the renders finished since the last tick changed the picture.
    // The user's seed lines follow the component's own state and may move anywhere, so with seeds
    // everything uncovered is repainted.
    lastTickRepaint = worker.takeChangedArea();

    if (! seedPoints.empty())
        lastTickRepaint = getLocalBounds();

    lastTickRepaint.clipTo (getLocalBounds());

    for (const auto& r : exclusionAreas)
        lastTickRepaint.subtract (r);

    for (const auto& r : lastTickRepaint)
        repaint (r);

    worker.requestRender();
}

FlowSnapshot ParameterArtComponent::currentField() const
{
    FlowSnapshot f;
    f.offsetX = smoothed.offsetX;
    f.offsetY = smoothed.offsetY;
    f.scale = smoothed.scale;
    f.angle = smoothed.angle;
    f.gain = smoothed.gain;
    f.frequency = smoothed.frequency;
    f.cosAngle = cosAngle;
    f.sinAngle = sinAngle;
    f.time = time;
    f.phase = phase;
    f.level = signalLevel;
    f.settings = settings;
    f.area = fieldArea;
    f.pivotX = pivotX;
    f.pivotY = pivotY;
    f.surfaceWidth = getWidth();
    f.surfaceHeight = getHeight();
    f.pixelScale = juce::Component::getApproximateScaleFactorForComponent (this);
    f.colour = Theme::getInstance().parameterArtColour;
    return f;
}

juce::RectangleList<int> ParameterArtComponent::getUncoveredRegion() const
{
    juce::RectangleList<int> region (getLocalBounds());

    for (const auto& r : exclusionAreas)
        region.subtract (r);

    return region;
}

void ParameterArtComponent::resized()
{
    clipDirty = true;
}

void ParameterArtComponent::visibilityChanged()
{
    updateTimer();
}

void ParameterArtComponent::updateTimer()
{
    // Hidden art does no work at all; when it shows again the clocks resume with a first-tick step
    // instead of jumping by the time it was hidden.
    if (parameterTree != nullptr && isVisible())
    {
        if (! isTimerRunning())
        {
            lastTickMs = 0;
            startTimer (artTimerPeriodMs);
        }
    }
    else
    {
        stopTimer();
    }
}

//==================================================================================================
void ParameterArtComponent::paint (juce::Graphics& g)
{
    if (parameterTree == nullptr)
        return;

    const float s = lookAndFeel.getUIScale();
    const float w = (float) getWidth(), h = (float) getHeight();
    const float border = 10.0f * s + 2.0f;

    if (w - 2.0f * border <= 0.0f || h - 4.0f - 5.0f * s <= 0.0f)
        return;

    const auto colour = Theme::getInstance().parameterArtColour;

    if (clipDirty)
    {
        const int m = 2 + (int) (10.0f * s);
        clipRegion = juce::RectangleList<int> ({ m, 2, getWidth() - 2 * m, getHeight() - (int) (5.0f * s) - 4 });

        for (const auto& r : exclusionAreas)
            clipRegion.subtract (r);

        clipDirty = false;
    }

    g.reduceClipRegion (clipRegion);

    if (settings.mode == 0)
        drawFlowLines (g);

    drawSeedLines (g, colour);
    drawSeedHandles (g, colour);
}

void ParameterArtComponent::drawFlowLines (juce::Graphics& g)
{
    // The worker drew the lines and markers in the art colour of the tick it traced; a theme edit
    // shows from the next tick on.
    worker.withFrontBuffer ([&] (const FlowLineBuffer& buffer)
    {
        if (! (buffer.completed && buffer.picture.isValid()))
            return;

        // The picture is copied in bands of rows, each cut to the columns its tiles drew into. A
        // tick's repaint region is many small rectangles; the renderer cuts an image to such a
        // clip line by line over the image's whole height, but a band's own image costs it only
        // the band's rows. A picture of another size than the art's (a scaled display, or a
        // resize since the render) is fitted to the art within the band's clip.
        const auto bounds = getLocalBounds().toFloat();
        const bool oneToOne = buffer.picture.getBounds() == getLocalBounds();
        const auto clip = g.getClipBounds();
        const float scale = buffer.pictureScale;
        const auto& tiles = buffer.drawnTiles;
        constexpr int bandHeight = PictureTiles::tileSize;

        for (int y = clip.getY() - clip.getY() % bandHeight; y < clip.getBottom(); y += bandHeight)
        {
            // The picture rows this band shows, with a row more each side for resampling.
            const int firstRow = std::max (0, (int) std::floor ((float) y * scale) - 1) / PictureTiles::tileSize;
            const int lastRow = std::min (tiles.getRows() - 1,
                                          ((int) std::ceil ((float) (y + bandHeight) * scale) + 1) / PictureTiles::tileSize);
            const auto span = tiles.markedSpan (firstRow, lastRow);

            if (span.isEmpty())
                continue;

            const int left = (int) std::floor ((float) span.getX() / scale) - 1;
            const int right = (int) std::ceil ((float) span.getRight() / scale) + 1;
            const auto area = juce::Rectangle<int>::leftTopRightBottom (left, y, right, y + bandHeight).getIntersection (clip);

            if (area.isEmpty() || ! g.clipRegionIntersects (area))
                continue;

            if (oneToOne)
            {
                g.drawImageAt (buffer.picture.getClippedImage (area), area.getX(), area.getY());
                continue;
            }

            const juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (area);
            g.drawImage (buffer.picture, bounds);
        }
    });
}

void ParameterArtComponent::drawSeedLines (juce::Graphics& g, juce::Colour colour) const
{
    if (seedPoints.empty())
        return;

    const auto field = currentField();
    juce::Path path;

    for (size_t i = 0; i < seedPoints.size(); ++i)
    {
        const auto row = FlowLineParameters::forKey ((std::uint32_t) i * 9973u + 12345u);
        const auto look = flowLineLook (settings, row);
        const float stepLength = 2.5f + 1.5f * row[FlowLineParameters::stepLength];

        auto p = seedPoints[i];
        FlowNoiseCache cache;
        path.clear();
        path.startNewSubPath (p);

        for (int step = 0; step < look.steps; ++step)
        {
            const float theta = flowAngleAt (field, p.x, p.y, look.octaves, true, cache);
            p = { p.x + stepLength * flow::fastCos (theta), p.y + stepLength * flow::fastSin (theta) };
            path.lineTo (p);
        }

        g.setColour (colour.withMultipliedAlpha (look.alpha));
        g.strokePath (path, lineStroke (look.width));

        const auto end = path.getPointAlongPath (path.getLength ({}, 0.6f), {}, 0.6f);
        g.setColour (colour.withMultipliedAlpha (0.7f * look.alpha));
        drawLineMarker (g, end.x, end.y, 0.8f * look.markerSize, look.width, look.markerKind);
    }
}

void ParameterArtComponent::drawSeedHandles (juce::Graphics& g, juce::Colour colour) const
{
    for (const auto& p : seedPoints)
    {
        const float x = p.x, y = p.y;

        juce::Path diamond;
        diamond.startNewSubPath (x, y - 8.0f);
        diamond.lineTo (x + 8.0f, y);
        diamond.lineTo (x, y + 8.0f);
        diamond.lineTo (x - 8.0f, y);
        diamond.closeSubPath();
        g.setColour (colour.withMultipliedAlpha (0.8f));
        g.strokePath (diamond, juce::PathStrokeType (1.5f));

        g.setColour (colour);
        g.fillEllipse (x - 2.0f, y - 2.0f, 4.0f, 4.0f);

        g.setColour (colour.withMultipliedAlpha (0.5f));
        g.drawLine (x, y - 12.0f, x, y - 8.0f, 1.0f);
        g.drawLine (x + 8.0f, y, x + 12.0f, y, 1.0f);
        g.drawLine (x, y + 8.0f, x, y + 12.0f, 1.0f);
        g.drawLine (x - 12.0f, y, x - 8.0f, y, 1.0f);
    }
}

//==================================================================================================
int ParameterArtComponent::findSeedNear (juce::Point<float> point, float radius) const
{
    int found = -1;
    float best = radius;

    for (size_t i = 0; i < seedPoints.size(); ++i)
    {
        const float d = seedPoints[i].getDistanceFrom (point);

        if (d < best)
        {
            best = d;
            found = (int) i;
        }
    }

    return found;
}

void ParameterArtComponent::mouseDown (const juce::MouseEvent& e)
{
    grabKeyboardFocus();
    const auto p = e.position;

    if (e.mods.isRightButtonDown())
    {
        const int index = findSeedNear (p, 20.0f);

        if (index >= 0)
        {
            seedPoints.erase (seedPoints.begin() + index);
            repaint();
        }

        return;
    }

    selectedSeed = findSeedNear (p, 15.0f);

    if (selectedSeed < 0)
    {
        seedPoints.push_back (p);
        repaint();
    }
}

void ParameterArtComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (juce::isPositiveAndBelow (selectedSeed, (int) seedPoints.size()))
    {
        seedPoints[(size_t) selectedSeed] = e.position;
        repaint();
    }
}

void ParameterArtComponent::mouseUp (const juce::MouseEvent&)
{
    selectedSeed = -1;
}

} // namespace bo::gui
