/*
 * Joins the cabinet's outer controls, its gear button and the parameters of the advanced panel
 * into one panel. The constructor lists every parameter in the control table, attach() binds the
 * table to the tree, and createAdvancedPanel() hands the same cabinet and tree to a new advanced
 * panel. The advanced parameters are reached by id through the tree, so randomise and reset need
 * no knobs for them. attach() has to run before the gear button or the strip is used, as both
 * dereference what it stores.
 */
#include "CabSimulator2Component.h"

#include "CabSimulator2AdvancedPanel.h"
#include "blocks/ParameterIds.h"

namespace bo::gui
{

namespace
{
    namespace id = bo::ids::cabinet;

    const juce::StringArray slopes { "12dB", "24dB", "48dB", "96dB" };

    /** A knob of the panel: its 50 x 20 text box grows with the UI scale. */
    ControlTable::Row knob (boRandomizableSlider& k, const char* parameterId) { return ControlTable::knob (k, parameterId).textBox (50, 20, true); }

    /** The rows, then one for each advanced parameter (reset straight on the tree). */
    std::vector<ControlTable::Row> withAdvancedParameters (std::vector<ControlTable::Row> rows)
    {
        // Appends 33 rows to the eight the constructor passes, in the column order of the advanced
        // panel.
        for (const auto& parameterId : CabSimulator2AdvancedPanel::parameterIds())
            rows.push_back (ControlTable::parameter (parameterId));

        return rows;
    }
}

// The table's rows refer to the knobs, boxes and toggle. `controls` is declared after this class's
// own controls, so it is built once they exist and destroyed before them; keep it last.
CabSimulator2Component::CabSimulator2Component (const PanelContext& context)
    : EffectPanel (context, { "cab sim", "cabsim2", "Enable/disable IIR cabinet simulator 2", true, true, true,
                              bo::boExpandablePanelHost::right }),
      controls (*this, withAdvancedParameters ({ knob (hpFreqKnob, id::hpFreq),
                                                 knob (hpQKnob, id::hpQ),
                                                 knob (lpFreqKnob, id::lpFreq),
                                                 knob (lpQKnob, id::lpQ),
                                                 knob (volumeKnob, id::volume),
                                                 ControlTable::choice (hpSlopeBox, id::hpCascade),
                                                 ControlTable::choice (lpSlopeBox, id::lpCascade),
                                                 ControlTable::toggle (enableToggle, id::enabled).tags ({ "global" }) }))
{
    advancedButton.setTooltip ("Advanced EQ settings (Low Shelf, Peaks, High Shelf)");

    setUpKnob (hpFreqKnob, "HP Freq", " Hz", "High-pass filter cutoff frequency (24dB/oct) - removes sub frequencies");
    setUpKnob (hpQKnob, "HP Q", {}, "High-pass filter Q - resonance at cutoff");
    setUpChoiceBox (hpSlopeBox, slopes, "High-pass filter slope (dB/octave)");
    setUpKnob (lpFreqKnob, "LP Freq", " Hz", "Low-pass filter cutoff frequency (24dB/oct) - speaker roll-off");
    setUpKnob (lpQKnob, "LP Q", {}, "Low-pass filter Q - resonance at cutoff");
    setUpChoiceBox (lpSlopeBox, slopes, "Low-pass filter slope (dB/octave)");
    setUpKnob (volumeKnob, "Volume", " dB", "Output volume");
    finishConstruction();
}

CabSimulator2Component::~CabSimulator2Component()
{
    stopTimer();

    // The registered functions capture `this`, so the entry has to go before the panel does. The
    // registry must therefore outlive the panel.
    if (registry != nullptr && customEntryId != 0)
        registry->unregisterCustomEntry (customEntryId);
}

void CabSimulator2Component::attach (bo::dsp::CabSimulator2& cabinet, juce::AudioProcessorValueTreeState& tree)
{
    effect = &cabinet;
    bind (EffectTap::of (cabinet), tree);

    strip.actionWrapper = [this] (std::function<void()> action)
    {
        // `effect` is read when the strip is pressed, not when the wrapper is installed, so a
        // later attach() to another cabinet is followed.
        runInsideFade (effect->getTransitionFade(), std::move (action), WhenBusy::drop);
    };

    enableClicked();
}

juce::Rectangle<int> CabSimulator2Component::getPreferredBounds() const
{
    const auto m = scaled (5), k = knobSize(), w = scaled (70);
    // At scale 1 the width is 300 + 10 + 20 + 140 + 45 = 515; the half margin is an integer
    // division, 5 / 2 = 2. The last 45 pixels do not scale.
    return { 0, 0, 5 * k + 5 * (m / 2) + 4 * m + 2 * w + 45, k + scaled (35) + scaled (10) };
}

void CabSimulator2Component::randomiseAdvancedParameters (float amount)
{
    if (parameters == nullptr)
        return;

    juce::Random random;

    for (const auto& parameterId : CabSimulator2AdvancedPanel::parameterIds())
    {
        // Without a lock map every parameter counts as unlocked.
        if (lockMap != nullptr && ! lockMap->isRandomizable (parameterId))
            continue;

        // Blends in normalised units: with amount 0.25, a value of 0.8 and a draw of 0.4 give 0.75
        // * 0.8 + 0.25 * 0.4 = 0.7. An amount from 0 to 1 keeps the result in range, and 0 leaves
        // the value as it is. The host is told, and so are controls attached to the parameter.
        if (auto* p = parameters->getParameter (parameterId))
            p->setValueNotifyingHost ((1.0f - amount) * p->getValue() + amount * random.nextFloat());
    }
}

void CabSimulator2Component::resetAdvancedParameters()
{
    // Unlike the randomising loop, this one asks no lock before it resets a parameter.
    for (const auto& parameterId : CabSimulator2AdvancedPanel::parameterIds())
        resetParameterToDefault (parameterId, parameters);
}

void CabSimulator2Component::setRandomization (RandomizableMap* newLockMap, RandomizationRegistry* newRegistry)
{
    EffectPanel::setRandomization (newLockMap, newRegistry);

    if (lockMap == nullptr || registry == nullptr)
        return;

    // The id doubles as a guard, so a repeated call does not register a second entry. The first
    // function only tests that a tree is bound; it does not look at whether the advanced panel is
    // open.
    if (customEntryId == 0)
        customEntryId = registry->registerCustomEntry ({ "global", "cabsim2-advanced", "cabsim2", "tone" },
                                                       [this] { return parameters != nullptr; },
                                                       [this] (float amount) { randomiseAdvancedParameters (amount); },
                                                       [this] { resetAdvancedParameters(); });
}

std::unique_ptr<EffectAdvancedPanel> CabSimulator2Component::createAdvancedPanel()
{
    auto panel = std::make_unique<CabSimulator2AdvancedPanel> (lookAndFeel);
    panel->attach (*effect, *parameters);
    return panel;
}

void CabSimulator2Component::resized()
{
    layoutFrame (standardToggleX());

    // `p` is the step from one knob to the next within a pair, 62 at scale 1. The slope boxes are
    // lower than the knobs and are centred on them: y = 35 + (60 - 24) / 2 = 53.
    const auto m = scaled (5), k = knobSize(), w = scaled (70), h = scaled (24), p = k + m / 2, y = scaled (35);

    hpFreqKnob.setBounds (2 * m, y, k, k);
    hpQKnob.setBounds (2 * m + p, y, k, k);
    hpSlopeBox.setBounds (2 * m + 2 * p, y + (k - h) / 2, w, h);
    lpFreqKnob.setBounds (3 * m + 2 * p + w, y, k, k);
    lpQKnob.setBounds (3 * m + 3 * p + w, y, k, k);
    lpSlopeBox.setBounds (3 * m + 4 * p + w, y + (k - h) / 2, w, h);
    volumeKnob.setBounds (4 * m + 4 * p + 2 * w, y, k, k);
    advancedButton.setBounds (getWidth() - scaled (35), getHeight() - scaled (30), scaled (20), scaled (20));

    // The meters start 5 below the knobs' top at scale 1, so the height is cut by as much and they
    // end level with the knobs: 40 + 55 = 35 + 60 = 95.
    const auto meterHeight = k + scaled (35) - scaled (40);
    inputMeter.setBounds (scaled (5), scaled (40), scaled (3), meterHeight);
    outputMeter.setBounds (getWidth() - scaled (5) - scaled (3), scaled (40), scaled (3), meterHeight);

    // Comes last, because the advanced panel's place depends on this panel's bounds.
    positionAdvancedPanel();
}

} // namespace bo::gui
