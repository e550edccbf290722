#include "PanelTestHelpers.h"
#include "core/SettingsManager.h"
#include "gui/panels/EQSelectorComponent.h"
#include "gui/views/GraphicEQComponent.h"
#include "gui/views/ParametricEQComponent.h"

using namespace testutil;
using namespace bo::gui;

namespace
{
using R = juce::Rectangle<int>;

/** An equaliser slot panel as the Tone tab builds it: construct, bind, configureControls,
    setRandomization; 1170 x 140 at scale 1. */
std::unique_ptr<EQSelectorComponent> makeSlot (boCustomLookAndFeel& lnf, BoEffectAudioProcessor& processor, int slot)
{
    auto panel = std::make_unique<EQSelectorComponent> (lnf);
    auto& chain = processor.getEffectChain();

    if (slot == 0)
        panel->attachToEqualisers (processor, "eq1", "geq1", "peq1", chain.getGraphicEQ (0), chain.getParametricEQ (0));
    else
        panel->attach (processor, "eq2", "geq2", "peq2");

    panel->parameterStore = &processor.getParameterRandomizableStore();
    panel->configureControls();
    panel->setRandomization (&processor.getRandomizableMap(), &processor.getRandomizationRegistry());
    panel->setSize ((int) (1170 * lnf.uiScale), (int) (140 * lnf.uiScale));
    return panel;
}
}

class EQSelectorPanel : public PanelTest
{
protected:
    EQSelectorPanel() : panel (makeSlot (*lnf, proc(), 0)) {}
    ~EQSelectorPanel() override { bo::SettingsManager::getInstance().setDisplaySignalLevels (true); }

    std::vector<float> seeds (int slot = 0)
    {
        std::vector<float> s (256);
        s.resize ((size_t) proc().getEffectChain().getGraphicEQ (slot).copySeeds (s.data(), 256));
        return s;
    }

    float value (const juce::String& id) { return parameterValues (tree())[id]; }

    std::unique_ptr<EQSelectorComponent> panel;
};

// The reduced frame at scale 1: toggle at (4, 4), the mode box at the right of the title bar, the
// graphic view inset, the parametric view over the whole panel, the meters in front.
TEST_F (EQSelectorPanel, LayoutAtScaleOne)
{
    EXPECT_EQ (panel->enableToggle.getBounds(), R (4, 4, 22, 22));
    EXPECT_EQ (panel->modeBox.getBounds(), R (1170 - 124, 4, 120, 22));
    EXPECT_EQ (panel->getGraphicView()->getBounds(), R (5, 0, 1155, 140));
    EXPECT_EQ (panel->getParametricView()->getBounds(), R (0, 0, 1170, 140));
    EXPECT_EQ (panel->inputMeter.getBounds(), R (5, 40, 3, 60));
    EXPECT_EQ (panel->outputMeter.getBounds(), R (1162, 40, 3, 60));
    EXPECT_EQ (panel->group.getText(), "");
    EXPECT_EQ (panel->enableToggle.getButtonText(), "EQ");
    EXPECT_EQ (panel->getIndexOfChildComponent (&panel->strip), -1);

    const auto last = panel->getNumChildComponents() - 1;
    EXPECT_EQ (panel->getIndexOfChildComponent (&panel->outputMeter), last);
    EXPECT_GT (panel->getIndexOfChildComponent (&panel->modeBox), panel->getIndexOfChildComponent (panel->getParametricView()));
    EXPECT_GT (panel->getIndexOfChildComponent (&panel->enableToggle), panel->getIndexOfChildComponent (panel->getParametricView()));
}

// The mode box, automation of "eq1Mode" and a second slot bound in parametric mode all show the
// view of the mode; the title-bar controls stay in front of the parametric view.
TEST_F (EQSelectorPanel, ModeChoosesTheShownView)
{
    const auto shows = [this] (int mode)
    {
        return panel->getMode() == mode && panel->getGraphicView()->isVisible() == (mode == 0)
            && panel->getParametricView()->isVisible() == (mode == 1);
    };

    EXPECT_TRUE (shows (0));

    panel->modeBox.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_TRUE (shows (1)) << "the box's choice";
    EXPECT_EQ (value ("eq1Mode"), 1.0f);
    EXPECT_GT (panel->getIndexOfChildComponent (&panel->modeBox), panel->getIndexOfChildComponent (panel->getParametricView()));

    setParam (tree(), "eq1Mode", 0.0f);
    EXPECT_TRUE (shows (0)) << "automation";
    setParam (tree(), "eq1Mode", 1.0f);
    EXPECT_TRUE (shows (1)) << "automation";

    // Automation from the audio thread reaches the box through its attachment's message.
    std::thread host ([this] { setParam (tree(), "eq1Mode", 0.0f); });
    host.join();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return shows (0); }, 1000)) << "automation from another thread";

    setParam (tree(), "eq2Mode", 1.0f);
    auto second = makeSlot (*lnf, proc(), 1);
    EXPECT_EQ (second->getMode(), 1);
    EXPECT_TRUE (second->getParametricView()->isVisible());
    EXPECT_FALSE (second->getGraphicView()->isVisible());

    // A second binding does nothing.
    auto* view = second->getGraphicView();
    second->attach (proc(), "eq2", "geq2", "peq2");
    EXPECT_EQ (second->getGraphicView(), view);
}

// The group tags: the panel's list has no "global"; the enable toggle carries {"global", "tone"};
// the mode box is never randomised, reset or locked.
TEST_F (EQSelectorPanel, TagsAndTheModeBoxOutsideRandomisation)
{
    EXPECT_EQ (panel->getRandomizationTags(), juce::StringArray ({ "eq1", "tone" }));
    EXPECT_EQ (panel->enableToggle.tags, juce::StringArray ({ "global", "tone" }));
    EXPECT_EQ (panel->enableToggle.parameterId, "eq1Enabled");
    EXPECT_TRUE (panel->modeBox.parameterId.isEmpty() && panel->modeBox.tags.isEmpty());
    EXPECT_EQ (panel->modeBox.lockMap, nullptr);

    for (int i = 0; i < 10; ++i)
        proc().getRandomizationRegistry().randomise ({ "global", "tone", "eq1" }, 1.0f);

    proc().getRandomizationRegistry().resetToDefaults ({ "global", "tone" });
    runMessageLoopFor (20);
    EXPECT_EQ (panel->getMode(), 0);
    EXPECT_EQ (value ("eq1Mode"), 0.0f);

    click (panel->modeBox, mods::right);
    EXPECT_TRUE (proc().getRandomizableMap().getFlags().empty());
}

// The panel's reset switches the slot off and resets the shown view only; the mode and the hidden
// view keep their settings. Its randomise reaches the shown view only.
TEST_F (EQSelectorPanel, ResetAndRandomiseReachTheShownViewOnly)
{
    panel->modeBox.setSelectedId (2, juce::sendNotificationSync);
    setParam (tree(), "eq1Enabled", 1.0f);
    setParam (tree(), "geq1Strength", 30.0f);
    setParam (tree(), "peq1Output", 5.0f);
    const auto before = seeds();

    panel->resetToDefaults();
    runMessageLoopFor (20);
    EXPECT_EQ (value ("eq1Enabled"), 0.0f);
    EXPECT_EQ (value ("eq1Mode"), 1.0f);
    EXPECT_NEAR (value ("peq1Output"), 0.0f, 1.0e-4f);
    EXPECT_EQ (value ("geq1Strength"), 30.0f);
    EXPECT_EQ (seeds(), before);

    const auto valuesBefore = parameterValues (tree());
    panel->randomise();
    runMessageLoopFor (20);
    const auto changed = changedIds (valuesBefore, parameterValues (tree()));
    EXPECT_FALSE (changed.isEmpty());

    for (const auto& id : changed)
        EXPECT_FALSE (id.startsWith ("geq") || id.startsWith ("eq2") || id.startsWith ("peq2")) << id << " changed";

    EXPECT_EQ (seeds(), before);
}

// The Tone tab's forwarders act only in their mode.
TEST_F (EQSelectorPanel, ForwardersActOnlyInTheirMode)
{
    setParam (tree(), "peq1NumBands", 3.0f);
    const auto flat = seeds();

    // Graphic mode: the bands stay, the curve changes.
    panel->randomiseParametricBands (1.0f);
    panel->initParametricBands();
    runMessageLoopFor (20);
    EXPECT_EQ (value ("peq1NumBands"), 3.0f);

    panel->randomiseGraphicCurve();
    EXPECT_NE (seeds(), flat);
    panel->initGraphicCurve();
    EXPECT_EQ (seeds(), flat);

    // Parametric mode: the curve stays, the bands change.
    panel->randomiseGraphicCurve();
    const auto curved = seeds();
    panel->modeBox.setSelectedId (2, juce::sendNotificationSync);
    panel->randomiseGraphicCurve();
    panel->initGraphicCurve();
    EXPECT_EQ (seeds(), curved);

    panel->initParametricBands();
    runMessageLoopFor (20);
    EXPECT_EQ (value ("peq1NumBands"), 0.0f);
}

// Switching the slot off shows the overlay over the shown view and greys the parametric view's
// band editor; the meters follow the equaliser of the mode and the signal-level setting.
TEST_F (EQSelectorPanel, EnableOverlayAndMeters)
{
    auto& chain = proc().getEffectChain();
    panel->modeBox.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_TRUE (panel->getParametricView()->isOwnerDisabled()) << "bound while the slot is off";

    panel->enableToggle.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (value ("eq1Enabled"), 1.0f);
    EXPECT_FALSE (panel->getParametricView()->isOwnerDisabled());
    setParam (tree(), "eq1Enabled", 0.0f);
    EXPECT_TRUE (panel->getParametricView()->isOwnerDisabled()) << "automation switched the slot off";

    // Meters: the slot on in parametric mode shows the parametric equaliser's levels.
    setParam (tree(), "eq1Enabled", 1.0f);
    play (8);
    panel->timerCallback();
    EXPECT_GT (panel->outputMeter.getLevelDb(), -10.0f);

    // Graphic mode with its equaliser off: -60 dB, though the parametric one may run.
    setParam (tree(), "eq1Enabled", 0.0f);
    panel->modeBox.setSelectedId (1, juce::sendNotificationSync);
    play (8);

    for (int i = 0; i < 60; ++i)
        panel->timerCallback();

    EXPECT_NEAR (panel->inputMeter.getLevelDb(), -60.0f, 0.01f);
    EXPECT_NEAR (panel->outputMeter.getLevelDb(), -60.0f, 0.01f);

    bo::SettingsManager::getInstance().setDisplaySignalLevels (false);
    panel->timerCallback();
    EXPECT_FALSE (chain.getGraphicEQ (0).meteringEnabled.load());
    EXPECT_FALSE (chain.getParametricEQ (0).meteringEnabled.load()) << "the hidden mode's flag too";
    EXPECT_FALSE (panel->inputMeter.isVisible() || panel->outputMeter.isVisible());
}

// The enable toggle changes the sound: a random curve heard only with the slot on.
TEST_F (EQSelectorPanel, EnableChangesTheSound)
{
    auto reference = makeProcessor (48000.0, 256);
    auto changed = makeProcessor (48000.0, 256);
    auto slot = makeSlot (*lnf, *changed, 0);
    auto referenceSlot = makeSlot (*lnf, *reference, 0);

    const std::vector<float> curve (31, 1.0f);   // every band at full boost
    reference->getEffectChain().getGraphicEQ (0).setSeeds (curve.data(), 31);
    changed->getEffectChain().getGraphicEQ (0).setSeeds (curve.data(), 31);
    slot->enableToggle.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (changed->getParameters().getParameter ("eq1Enabled")->getValue(), 1.0f);
    EXPECT_GT (relativeDifference (*reference, *changed), 1.0e-2);
}

// Pictures: graphic and parametric mode at scale 1, parametric at 0.5, and the slot off.
TEST_F (EQSelectorPanel, Snapshots)
{
    setParam (tree(), "eq1Enabled", 1.0f);
    setParam (tree(), "peq1NumBands", 3.0f);
    panel->setLookAndFeel (lnf.get());
    panel->randomiseGraphicCurve();
    play (8);
    panel->timerCallback();
    snapshot (*panel, "EffectPanel-eq-slot-graphic");

    panel->modeBox.setSelectedId (2, juce::sendNotificationSync);
    panel->timerCallback();
    snapshot (*panel, "EffectPanel-eq-slot-parametric");

    setParam (tree(), "eq1Enabled", 0.0f);
    snapshot (*panel, "EffectPanel-eq-slot-disabled");
    panel->setLookAndFeel (nullptr);

    lnf->uiScale = 0.5f;
    lnf->invalidateFonts();
    auto half = makeSlot (*lnf, proc(), 1);
    half->setLookAndFeel (lnf.get());
    snapshot (*half, "EffectPanel-eq-slot-scale-0.5");
    half->setLookAndFeel (nullptr);
    lnf->uiScale = 1.0f;
    lnf->invalidateFonts();
}
