/*
 * Builds, binds and lays out the effect panels of the editor's three tabs. createPanels runs
 * buildPanels once, where each tab makes its panels from one context, passes them one by one
 * through bindPanel and finishes with connectPanels. Only then is panelsCreated set, which lets
 * resized reach layoutPanels and getPanels return something. The base class reaches the panels
 * through panelList, so a panel added to a tab has to appear in its buildPanels, panelList and
 * layoutPanels alike.
 */
#include "TabContents.h"

#include "core/BoEffectAudioProcessor.h"
#include "gui/boCustomLookAndFeel.h"

namespace bo::gui
{

namespace
{
    /** The non-null panels of a list, in its order. */
    std::vector<RandomizableEffectComponent*> existing (std::initializer_list<RandomizableEffectComponent*> panels)
    {
        std::vector<RandomizableEffectComponent*> result;

        for (auto* p : panels)
            if (p != nullptr)
                result.push_back (p);

        return result;
    }

    /** A panel's place, in design units of the content. */
    struct Place
    {
        RandomizableEffectComponent* panel;
        float x, width;
        // Index into the three row positions of placeInRows, so 0, 1 or 2.
        int row;
    };
}

//==================================================================================================
TabContent::TabContent (boCustomLookAndFeel* lookAndFeelToUse)
    : lookAndFeel (lookAndFeelToUse)
{
    setLookAndFeel (lookAndFeel);
    setOpaque (false);
    setInterceptsMouseClicks (false, true);
}

TabContent::~TabContent()
{
    setLookAndFeel (nullptr);
}

void TabContent::createPanels (BoEffectAudioProcessor& processor)
{
    // The look and feel must exist before building, as panelContext and the layouts dereference
    // it.
    if (panelsCreated || lookAndFeel == nullptr)
        return;

    buildPanels (processor);
    // Set after building, so that a resize arriving meanwhile doesn't lay out panels that are
    // still null.
    panelsCreated = true;
    // The content may have got its size before it had panels, and no further resize would come to
    // place them.
    resized();
}

void TabContent::randomiseAll()
{
    for (auto* panel : getPanels())
        panel->randomise();
}

void TabContent::resetAll()
{
    for (auto* panel : getPanels())
        panel->resetToDefaults();
}

std::vector<juce::Rectangle<int>> TabContent::getPanelBounds() const
{
    std::vector<juce::Rectangle<int>> bounds;

    if (panelsCreated)
        for (auto* panel : panelList (true))
            bounds.push_back (panel->getBounds());

    return bounds;
}

void TabContent::resized()
{
    if (panelsCreated)
        layoutPanels();
}

PanelContext TabContent::panelContext (BoEffectAudioProcessor& processor) const
{
    PanelContext context (*lookAndFeel);
    context.tree = &processor.getParameters();
    context.lockMap = &processor.getRandomizableMap();
    context.store = &processor.getParameterRandomizableStore();
    context.registry = &processor.getRandomizationRegistry();
    return context;
}

void TabContent::bindPanel (RandomizableEffectComponent& panel, const std::function<void()>& attach, const juce::String& title)
{
    // attach is called before this method returns, which is why callers can pass lambdas that
    // capture their locals by reference. It comes before configureFromContext, so the panel is
    // configured with its effect already attached.
    addAndMakeVisible (panel);

    if (attach != nullptr)
        attach();

    // An empty title leaves the panel's heading alone, and a panel that isn't an EffectPanel
    // ignores the title.
    if (title.isNotEmpty())
        if (auto* framed = dynamic_cast<EffectPanel*> (&panel))
            framed->group.setText (title);

    panel.configureFromContext();
}

void TabContent::connectPanels (std::initializer_list<RandomizableEffectComponent*> order)
{
    for (auto* panel : order)
        if (panel != nullptr)
            panel->connectFromContext();
}

void TabContent::makeTwinPanels (TwinModulePanels& panels, const PanelContext& context, int twin)
{
    const juce::String suffix = twin == 0 ? "" : "2";
    panels.compressor = std::make_unique<CompressorComponent> (context.withPrefix ("comp" + suffix));
    panels.flanger = std::make_unique<FlangerComponent> (context.withPrefix ("flanger" + suffix));
    panels.phaser = std::make_unique<PhaserComponent> (context.withPrefix ("phaser" + suffix));
    panels.wah = std::make_unique<WahComponent> (context.withPrefix ("wah" + suffix));
}

// twin picks the effect within each pair and the title, and makeTwinPanels derives the parameter
// prefix from it, so both calls need the same number: with 1, the panel made with "comp2" is
// attached to getCompressor (1) and titled "post compressor".
void TabContent::bindTwinPanels (TwinModulePanels& panels, EffectChain& chain, int twin)
{
    const juce::String place = twin == 0 ? "pre " : "post ";
    bindPanel (*panels.compressor, [&] { panels.compressor->attach (chain.getCompressor (twin)); }, place + "compressor");
    bindPanel (*panels.flanger, [&] { panels.flanger->attach (chain.getFlanger (twin)); }, place + "flanger");
    bindPanel (*panels.phaser, [&] { panels.phaser->attach (chain.getPhaser (twin)); }, place + "phaser");
    bindPanel (*panels.wah, [&] { panels.wah->attach (chain.getWah (twin)); }, place + "wah");
}

int TabContent::scaled (float designUnits) const noexcept
{
    // Without a look and feel the scale is 1. The cast drops the fraction: 135 units at scale 1.25
    // are 168.75 and give 168.
    return (int) (designUnits * (lookAndFeel != nullptr ? lookAndFeel->uiScale : 1.0f));
}

//==================================================================================================
// Pre and Post: three rows of 135 units, 145 apart, from y 10.
namespace
{
    void placeInRows (std::initializer_list<Place> places, float scale)
    {
        const auto t = [scale] (float v) { return (int) (v * scale); };
        const auto h = t (135.0f);
        // Each row adds the truncated step to the one before, so the rows stay equally spaced at
        // every scale. At scale 1.25 the tops are 12, 12 + 181 = 193 and 193 + 181 = 374, where
        // truncating 300 units at once would give 375.
        const int rows[] = { t (10.0f), t (10.0f) + t (145.0f), t (10.0f) + t (145.0f) + t (145.0f) };

        for (const auto& p : places)
            if (p.panel != nullptr)
                p.panel->setBounds (t (p.x), rows[p.row], t (p.width), h);
    }
}

PreTabContent::~PreTabContent()
{
    // Done here as well as in the base class, because the panels are still alive at this point and
    // stop inheriting the shared look and feel before they are destroyed. They are gone when the
    // base destructor runs.
    setLookAndFeel (nullptr);
}

void PreTabContent::buildPanels (BoEffectAudioProcessor& processor)
{
    auto& chain = processor.getEffectChain();
    const auto context = panelContext (processor);

    noiseGate = std::make_unique<NoiseGateComponent> (context);
    makeTwinPanels (*this, context, 0);
    pitchShifter = std::make_unique<PitchShifterComponent> (context);
    testPlayer = std::make_unique<TestAudioPlayerComponent> (context);
    testGenerator = std::make_unique<TestAudioGeneratorComponent> (context);

    bindPanel (*noiseGate, [&] { noiseGate->attach (chain.getNoiseGate()); });
    bindTwinPanels (*this, chain, 0);
    bindPanel (*pitchShifter, [&] { pitchShifter->attach (chain.getPitchShifter()); });
    bindPanel (*testPlayer, [&] { testPlayer->attach (&chain.getTestPlayer(), context.tree); });

    // A menu callback set before the panels existed was only stored, so it is handed over here.
    if (playerParameterMenuCallback != nullptr)
        testPlayer->setParameterMenuCallback (playerParameterMenuCallback);

    bindPanel (*testGenerator, [&] { testGenerator->attach (chain.getTestGenerator()); });

    connectPanels ({ noiseGate.get(), compressor.get(), flanger.get(), phaser.get(), wah.get(), pitchShifter.get(),
                     testPlayer.get(), testGenerator.get() });
}

std::vector<RandomizableEffectComponent*> PreTabContent::panelList (bool boundsOrder) const
{
    // Bounds are listed as the panels appear on screen, row by row from the left: test player and
    // generator, then noise gate, compressor and pitch shifter, then flanger, phaser and wah. Keep
    // this in step with layoutPanels.
    if (boundsOrder)
        return existing ({ testPlayer.get(), testGenerator.get(), noiseGate.get(), compressor.get(), pitchShifter.get(), flanger.get(),
                           phaser.get(), wah.get() });

    return existing ({ noiseGate.get(), compressor.get(), flanger.get(), phaser.get(), wah.get(), pitchShifter.get(), testPlayer.get(),
                       testGenerator.get() });
}

void PreTabContent::layoutPanels()
{
    // Each entry is panel, x, width and row. The noise gate at x 20 and 125 wide ends at 145, and
    // the compressor starts 10 units further at 155.
    placeInRows ({ { testPlayer.get(), 20, 480, 0 }, { testGenerator.get(), 510, 250, 0 },
                   { noiseGate.get(), 20, 125, 1 }, { compressor.get(), 155, 350, 1 }, { pitchShifter.get(), 510, 475, 1 },
                   { flanger.get(), 20, 370, 2 }, { phaser.get(), 400, 415, 2 }, { wah.get(), 825, 320, 2 } },
                 lookAndFeel->uiScale);
}

void PreTabContent::setModulationManager (boModulationManager* manager)
{
    // The manager isn't stored: before createPanels the list is empty and the call has no effect,
    // so it must come after the panels are made.
    for (auto* panel : panelList (false))
        panel->setModulationManager (manager);
}

void PreTabContent::setPlayerParameterMenuCallback (std::function<void (juce::RangedAudioParameter*, juce::Point<int>)> callback)
{
    // Kept as well as forwarded, because buildPanels needs it if the player panel is made later.
    playerParameterMenuCallback = std::move (callback);

    if (testPlayer != nullptr)
        testPlayer->setParameterMenuCallback (playerParameterMenuCallback);
}

//==================================================================================================
ToneTabContent::ToneTabContent (boCustomLookAndFeel* lookAndFeelToUse)
    : TabContent (lookAndFeelToUse),
      strip (std::make_unique<bo::boRandomizationControlStrip>())
{
    // The strip is made and shown with the tab, before any panels; its registry and callbacks
    // follow in buildPanels.
    addAndMakeVisible (*strip);
    strip->setCustomLookAndFeel (lookAndFeel);
    strip->setTags ({ "tone" });
}

ToneTabContent::~ToneTabContent()
{
    setLookAndFeel (nullptr);
    // The strip's callbacks capture this and reach into the equaliser slots, so it is destroyed
    // while those still exist.
    strip.reset();
}

void ToneTabContent::buildPanels (BoEffectAudioProcessor& processor)
{
    auto& chain = processor.getEffectChain();
    const auto context = panelContext (processor);

    equaliserSlot1 = std::make_unique<EQSelectorComponent> (context);
    filter1 = std::make_unique<HpLpComponent> (context.withPrefix ("flt1"));
    equaliserSlot2 = std::make_unique<EQSelectorComponent> (context);
    filter2 = std::make_unique<HpLpComponent> (context.withPrefix ("flt2"));
    saturator = std::make_unique<MultibandSaturatorComponent> (context);
    cabinet = std::make_unique<CabSimulator2Component> (context);

    bindPanel (*equaliserSlot1, [&] {
        equaliserSlot1->attachToEqualisers (processor, "eq1", "geq1", "peq1", chain.getGraphicEQ (0), chain.getParametricEQ (0)); });
    bindPanel (*filter1, [&] { filter1->attach (chain.getFilter1()); });
    bindPanel (*saturator, [&] { saturator->attach (chain.getSaturator()); });
    bindPanel (*equaliserSlot2, [&] { equaliserSlot2->attach (processor, "eq2", "geq2", "peq2"); });
    bindPanel (*filter2, [&] { filter2->attach (chain.getFilter2()); });
    bindPanel (*cabinet, [&] { cabinet->attach (chain.getCabinet()); });

    connectPanels ({ equaliserSlot1.get(), filter1.get(), equaliserSlot2.get(), filter2.get(), saturator.get(), cabinet.get() });

    // The strip randomises or resets the group "tone" through the registry, then the curve and the
    // bands of the equaliser view each slot shows.
    strip->setRegistry (&processor.getRandomizationRegistry());
    strip->setOnRandomize ([this] (float amount) { randomiseEqualiserViews (amount); });
    strip->setOnReset ([this] { resetEqualiserViews(); });
    addAndMakeVisible (*strip);
}

std::vector<RandomizableEffectComponent*> ToneTabContent::panelList (bool) const
{
    return existing ({ equaliserSlot1.get(), filter1.get(), equaliserSlot2.get(), filter2.get(), saturator.get(), cabinet.get() });
}

void ToneTabContent::resized()
{
    // The strip sits in the bottom right corner, with or without panels.
    const auto w = strip->getPreferredWidth();
    // A height of 24 pixels is used when there is no look and feel to ask for the button size.
    const auto hs = lookAndFeel != nullptr ? scaled (lookAndFeel->buttonSize) : 24;
    strip->setBounds (getWidth() - scaled (15.0f) - w, getHeight() - scaled (10.0f) - hs, w, hs);

    TabContent::resized();
}

void ToneTabContent::layoutPanels()
{
    const auto a = scaled (10.0f), x0 = scaled (20.0f), W = scaled (1355.0f), wf = scaled (175.0f), hp = scaled (140.0f);
    // The equaliser takes what the filter and the gap leave of the width W, computed from scaled
    // values so that the filter ends exactly at x0 + W at every scale. At scale 1 the equaliser is
    // 1355 - 175 - 10 = 1170 wide, and the filter starts at 20 + 10 + 1170 = 1200 and ends at
    // 1375.
    const auto we = W - wf - a;
    const auto xf = x0 + a + we;
    const auto y1 = a, y2 = y1 + scaled (150.0f), y3 = y2 + scaled (145.0f);

    equaliserSlot1->setBounds (x0, y1, we, hp);
    filter1->setBounds (xf, y1, wf, hp);
    saturator->setBounds (x0, y2, W - scaled (55.0f), scaled (135.0f));
    equaliserSlot2->setBounds (x0, y3, we, hp);
    filter2->setBounds (xf, y3, wf, hp);
    // The cabinet chooses its own size; only its position is set here.
    cabinet->setBounds (cabinet->getPreferredBounds().withPosition (x0, y3 + scaled (150.0f)));
}

void ToneTabContent::setModulationManager (boModulationManager* manager)
{
    for (auto* panel : existing ({ filter1.get(), filter2.get(), saturator.get(), cabinet.get() }))
        panel->setModulationManager (manager);
}

void ToneTabContent::randomiseEqualiserBands (float amount)
{
    // The slots are null until createPanels, so an earlier call from outside must stop here.
    if (! panelsCreated)
        return;

    equaliserSlot1->randomiseParametricBands (amount);
    equaliserSlot2->randomiseParametricBands (amount);
}

void ToneTabContent::resetEqualiserBands()
{
    if (! panelsCreated)
        return;

    equaliserSlot1->initParametricBands();
    equaliserSlot2->initParametricBands();
}

void ToneTabContent::randomiseEqualiserViews (float amount)
{
    if (! panelsCreated)
        return;

    // The curves are randomised without the amount, which reaches only the parametric bands. Both
    // slots get both calls, whichever view they show.
    equaliserSlot1->randomiseGraphicCurve();
    equaliserSlot2->randomiseGraphicCurve();
    randomiseEqualiserBands (amount);
}

void ToneTabContent::resetEqualiserViews()
{
    if (! panelsCreated)
        return;

    equaliserSlot1->initGraphicCurve();
    equaliserSlot2->initGraphicCurve();
    resetEqualiserBands();
}

//==================================================================================================
PostTabContent::~PostTabContent()
{
    setLookAndFeel (nullptr);
}

void PostTabContent::buildPanels (BoEffectAudioProcessor& processor)
{
    auto& chain = processor.getEffectChain();
    const auto context = panelContext (processor);

    makeTwinPanels (*this, context, 1);
    tremolo = std::make_unique<TremoloComponent> (context);
    reverb = std::make_unique<ReverbComponent> (context);
    delay = std::make_unique<DelayComponent> (context);
    output = std::make_unique<OutputComponent> (context);

    bindTwinPanels (*this, chain, 1);
    bindPanel (*tremolo, [&] { tremolo->attach (chain.getTremolo()); });
    bindPanel (*reverb, [&] { reverb->attach (chain.getReverb()); });
    bindPanel (*delay, [&] { delay->attach (chain.getDelay()); });
    bindPanel (*output, [&] { output->attach(); });
    // The output panel attaches to no effect of the chain; its levels come from these two
    // functions. They hold the processor by reference, so it has to outlive their use.
    output->setLevelSources ([&processor] { return processor.getPreOutputStageLevel(); },
                             [&processor] { return processor.getOutputLevel(); });

    connectPanels ({ reverb.get(), tremolo.get(), delay.get(), output.get(), compressor.get(), flanger.get(), phaser.get(), wah.get() });
}

std::vector<RandomizableEffectComponent*> PostTabContent::panelList (bool) const
{
    // This order already matches the rows on screen from left to right, so the flag isn't needed.
    return existing ({ compressor.get(), flanger.get(), phaser.get(), wah.get(), tremolo.get(), reverb.get(), delay.get(), output.get() });
}

void PostTabContent::layoutPanels()
{
    placeInRows ({ { compressor.get(), 20, 350, 0 }, { flanger.get(), 380, 370, 0 },
                   { phaser.get(), 20, 415, 1 }, { wah.get(), 450, 320, 1 },
                   { tremolo.get(), 20, 210, 2 }, { reverb.get(), 240, 440, 2 }, { delay.get(), 690, 435, 2 }, { output.get(), 1130, 205, 2 } },
                 lookAndFeel->uiScale);
}

} // namespace bo::gui
