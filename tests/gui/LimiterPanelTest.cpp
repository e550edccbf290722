#include "OutputStagePanelCases.h"
#include "core/SettingsManager.h"

using namespace testutil;
using namespace bo::gui;

/** The limiter panel with its message boxes answered by the test: each box shown is recorded, and
    the answer is given when the test calls answer (1 for the first button). */
class LimiterPanel : public OutputStagePanelTest
{
protected:
    LimiterPanel()
    {
        panel = buildPanel ("limiter");
        limiter = &as<LimiterComponent> (*panel);
        limiter->showMessageBox = [this] (const juce::MessageBoxOptions& options, std::function<void (int)> callback)
        {
            shown.push_back (options);
            pending = std::move (callback);
        };
    }

    ~LimiterPanel() override { bo::SettingsManager::getInstance().setDisplaySignalLevels (true); }

    void answer (int result)
    {
        ASSERT_TRUE (pending != nullptr) << "no message box is waiting";
        auto callback = std::move (pending);
        pending = nullptr;
        callback (result);
    }

    void clickToggle() { click (limiter->enableToggle, mods::left, { 5.0f, 5.0f }); }

    std::unique_ptr<EffectPanel> panel;
    LimiterComponent* limiter = nullptr;
    std::vector<juce::MessageBoxOptions> shown;
    std::function<void (int)> pending;
};

// A click on the enabled toggle asks twice; only "Yes" then "Yes, disable it" switches the limiter
// off, and until then the limiter never stops limiting (the parameter never goes off).
TEST_F (LimiterPanel, SwitchingOffAsksTwice)
{
    struct Row { std::vector<int> answers; bool off; };

    const Row rows[] {
        { { 0 }, false },      // "No"
        { { 1, 0 }, false },   // "Yes", "No, keep it on"
        { { 1, 1 }, true },    // "Yes", "Yes, disable it"
    };

    for (const auto& row : rows)
    {
        setParam (tree(), "limiterEnabled", 1.0f);
        shown.clear();
        int offWrites = 0;
        auto* enabled = tree().getParameter ("limiterEnabled");

        struct Watch : juce::AudioProcessorParameter::Listener
        {
            int& offs;
            explicit Watch (int& o) : offs (o) {}
            void parameterValueChanged (int, float v) override { if (v < 0.5f) ++offs; }
            void parameterGestureChanged (int, bool) override {}
        } watch (offWrites);

        enabled->addListener (&watch);
        clickToggle();
        EXPECT_TRUE (limiter->enableToggle.getToggleState()) << "the toggle went off before the answers";
        ASSERT_EQ (shown.size(), 1u);
        EXPECT_EQ (shown[0].getTitle(), "Disable Output Limiter?");
        EXPECT_EQ (shown[0].getMessage(), "Are you sure you want to disable the output limiter?\n\n"
                                          "The limiter protects your speakers, headphones, and ears from dangerously loud signals.");
        EXPECT_EQ (shown[0].getButtonText (0), "Yes");
        EXPECT_EQ (shown[0].getButtonText (1), "No");

        for (auto result : row.answers)
            answer (result);

        if (row.answers.size() > 1)
        {
            ASSERT_EQ (shown.size(), 2u);
            EXPECT_EQ (shown[1].getTitle(), "Final Confirmation");
            EXPECT_EQ (shown[1].getMessage(), "Are you definitely sure about this?");
            EXPECT_EQ (shown[1].getButtonText (0), "Yes, disable it");
            EXPECT_EQ (shown[1].getButtonText (1), "No, keep it on");
        }
        else
        {
            EXPECT_EQ (shown.size(), 1u);
        }

        enabled->removeListener (&watch);
        EXPECT_EQ (limiter->enableToggle.getToggleState(), ! row.off);
        EXPECT_EQ (tree().getParameter ("limiterEnabled")->getValue() < 0.5f, row.off);
        EXPECT_EQ (offWrites, row.off ? 1 : 0) << "the limiter was switched off on the way";
        EXPECT_EQ (pending, nullptr);
    }

    // Off: the overlay shows and the meters fall to -60 dB.
    play (8);
    limiter->timerCallback();
    EXPECT_EQ (limiter->inputMeter.getLevelDb(), -60.0f);
    EXPECT_EQ (limiter->outputMeter.getLevelDb(), -60.0f);
    limiter->setLookAndFeel (lnf.get());
    snapshot (*limiter, "EffectPanel-limiter-confirmed-off");
    limiter->setLookAndFeel (nullptr);

    // A click on the disabled toggle switches it on at once.
    clickToggle();
    EXPECT_EQ (shown.size(), 2u);
    EXPECT_EQ (value ("limiterEnabled"), 1.0f);
}

// The answers may come after the panel has gone: nothing happens.
TEST_F (LimiterPanel, AnswersAfterThePanelIsGone)
{
    clickToggle();
    auto first = std::move (pending);
    panel.reset();
    first (1);
    EXPECT_EQ (value ("limiterEnabled"), 1.0f);
}

// "i" and resetToDefaults set the four knobs to their defaults and switch the limiter on without a
// question; they never switch it off.
TEST_F (LimiterPanel, ResetSwitchesOnWithoutAsking)
{
    setParam (tree(), "limiterThreshold", -30.0f);
    setParam (tree(), "limiterAttack", 5.0f);
    setParam (tree(), "limiterRelease", 700.0f);
    setParam (tree(), "limiterMakeup", 6.0f);
    setParam (tree(), "limiterEnabled", 0.0f);
    EXPECT_FALSE (limiter->enableToggle.getToggleState());
    EXPECT_TRUE (shown.empty()) << "an outside change is not a click";

    limiter->resetButton.onClick();
    runMessageLoopFor (20);
    EXPECT_NEAR (value ("limiterThreshold"), -1.0f, 1.0e-4f);
    EXPECT_NEAR (value ("limiterAttack"), 0.5f, 1.0e-4f);
    EXPECT_NEAR (value ("limiterRelease"), 100.0f, 1.0e-3f);
    EXPECT_NEAR (value ("limiterMakeup"), 0.0f, 1.0e-4f);
    EXPECT_EQ (value ("limiterEnabled"), 1.0f);
    EXPECT_TRUE (limiter->enableToggle.getToggleState());
    EXPECT_TRUE (shown.empty());

    limiter->resetToDefaults();
    EXPECT_EQ (value ("limiterEnabled"), 1.0f);
    EXPECT_TRUE (shown.empty());
}

// The limiter's controls take part in neither locks, randomisation nor modulation: a right click
// neither locks nor switches, an Alt+click opens no menu, randomise leaves the knobs; a double
// click still gives a knob its default.
TEST_F (LimiterPanel, ControlsStayOutOfRandomisation)
{
    int menus = 0;
    panel->setParameterMenuCallback ([&menus] (const juce::String&, juce::Point<int>) { ++menus; });
    setParam (tree(), "limiterThreshold", -20.0f);

    auto& knob = limiter->thresholdKnob;
    click (knob, mods::right);
    click (knob, mods::altLeft);
    click (limiter->enableToggle, mods::right, { 5.0f, 5.0f });
    click (limiter->enableToggle, mods::altLeft, { 5.0f, 5.0f });
    EXPECT_EQ (menus, 0);
    EXPECT_TRUE (proc().getRandomizableMap().getFlags().empty()) << "a lock was set";
    EXPECT_TRUE (limiter->enableToggle.getToggleState());
    EXPECT_TRUE (shown.empty());

    proc().getRandomizationRegistry().randomise ({ "global", "limiter" }, 1.0f);
    panel->randomise();
    runMessageLoopFor (20);
    EXPECT_EQ (value ("limiterThreshold"), -20.0f);
    EXPECT_EQ (value ("limiterEnabled"), 1.0f);
    EXPECT_TRUE (knob.parameterId.isEmpty() && knob.tags.isEmpty());

    knob.mouseDoubleClick (mouseEvent (knob, { 30.0f, 30.0f }));
    runMessageLoopFor (20);
    EXPECT_NEAR (value ("limiterThreshold"), -1.0f, 1.0e-4f);
}

// The meter timer writes the signal-level flag into the limiter; off hides both meters.
TEST_F (LimiterPanel, MetersFollowTheSignalLevelFlag)
{
    auto& effect = proc().getEffectChain().getLimiter();
    play (8);
    limiter->timerCallback();
    EXPECT_TRUE (effect.meteringEnabled.load());
    EXPECT_GT (limiter->outputMeter.getLevelDb(), -10.0f);

    bo::SettingsManager::getInstance().setDisplaySignalLevels (false);
    limiter->timerCallback();
    EXPECT_FALSE (effect.meteringEnabled.load());
    EXPECT_FALSE (limiter->inputMeter.isVisible() || limiter->outputMeter.isVisible());
}
