/*
 * Keeps a table of panel cases, each with a name, a size at scale 1 and a function that builds the
 * panel on a given look-and-feel and processor, with a lookup by name and a fixture on top. A test
 * asks the fixture for a panel by name: the lookup finds the case, its function binds the panel,
 * and the fixture gives it the table's size. A test that needs another scale or processor calls
 * the case's function directly and sets the size itself.
 */
#pragma once

#include "PanelTestHelpers.h"
#include "gui/panels/CabSimulator2Component.h"
#include "gui/panels/DelayComponent.h"
#include "gui/panels/LimiterComponent.h"
#include "gui/panels/OutputComponent.h"
#include "gui/panels/ReverbComponent.h"
#include "gui/panels/TremoloComponent.h"

/** The panels of the tremolo, reverb, delay, output stage, limiter and cabinet, bound to a real
    processor the way the Post tab, the bottom section and the Tone tab build them (construct,
    attach, configureControls, level sources, setRandomization). */
namespace testutil
{

inline const std::vector<PanelCase>& outputStagePanels()
{
    using namespace bo::gui;
    using Chain = bo::EffectChain;
    using Tree = juce::AudioProcessorValueTreeState;

    // Built once, on the first call, and kept for the rest of the run, so the references that the
    // lookup below hands out stay valid.
    static const std::vector<PanelCase> cases {
        { "tremolo", 210, 135, [] (auto& lnf, auto& p) {
              return makePanel<TremoloComponent> (lnf, p, {}, [] (auto& panel, Chain& c, Tree& t) { panel.attach (c.getTremolo(), t); }); } },
        { "reverb", 440, 135, [] (auto& lnf, auto& p) {
              return makePanel<ReverbComponent> (lnf, p, {}, [] (auto& panel, Chain& c, Tree& t) { panel.attach (c.getReverb(), t); }); } },
        { "delay", 435, 135, [] (auto& lnf, auto& p) {
              return makePanel<DelayComponent> (lnf, p, {}, [] (auto& panel, Chain& c, Tree& t) { panel.attach (c.getDelay(), t); }); } },
        { "output", 205, 135, [] (auto& lnf, BoEffectAudioProcessor& p) {
              auto panel = std::make_unique<OutputComponent> (lnf);
              panel->attach (p.getParameters());
              panel->parameterStore = &p.getParameterRandomizableStore();
              panel->configureControls();
              // Both lambdas hold the processor by reference, so it must outlive the panel.
              panel->setLevelSources ([&p] { return p.getPreOutputStageLevel(); }, [&p] { return p.getOutputLevel(); });
              panel->setRandomization (&p.getRandomizableMap(), &p.getRandomizationRegistry());
              panel->setModulationManager (&p.getModulationManager());
              return std::unique_ptr<EffectPanel> (std::move (panel)); } },
        { "limiter", 270, 110, [] (auto& lnf, auto& p) {
              return makePanel<LimiterComponent> (lnf, p, {}, [] (auto& panel, Chain& c, Tree& t) { panel.attach (c.getLimiter(), t); }); } },
        { "cabinet", 515, 105, [] (auto& lnf, auto& p) {
              return makePanel<CabSimulator2Component> (lnf, p, {}, [] (auto& panel, Chain& c, Tree& t) { panel.attach (c.getCabinet(), t); }); } },
    };

    return cases;
}

inline const PanelCase& outputStagePanel (const juce::String& name)
{
    for (const auto& c : outputStagePanels())
        if (c.name == name)
            return c;

    // A misspelt name ends the test here with the name in the message, as there is no case to
    // return a reference to.
    throw std::runtime_error ("no panel case " + name.toStdString());
}

/** PanelTest with the panels above. */
class OutputStagePanelTest : public PanelTest
{
protected:
    std::unique_ptr<bo::gui::EffectPanel> buildPanel (const juce::String& name)
    {
        const auto& c = outputStagePanel (name);
        auto panel = c.bind (*lnf, proc());
        panel->setSize (c.width, c.height);
        return panel;
    }

    template <typename Panel>
    static Panel& as (bo::gui::EffectPanel& panel)
    {
        auto* p = dynamic_cast<Panel*> (&panel);
        EXPECT_NE (p, nullptr);
        return *p;
    }

    // Reads the tree afresh at each call, so a value taken after a change is the new one.
    float value (const juce::String& id) { return parameterValues (tree())[id]; }
};

} // namespace testutil
