/*
 * Builds whole tabs the way the editor would and compares what they hold with the processor behind
 * them. The template build() sets the scale, sizes the content and then creates its panels; the
 * tests check bounds, compare addresses with the processor's own objects, or take parameter values
 * before and after an action and look at the ids that differ. The contents in a test share one
 * processor, so an action on one tab could show up in the parameters of another, and some tests
 * look for just that. Controls pass changes on through the message loop, which must run before
 * values are compared.
 */
#include "EditorTestHelpers.h"
#include "PanelTestHelpers.h"

#include "gui/editor/TabContents.h"

// The Pre, Tone and Post tab contents on their own, bound to a real processor: when panels exist,
// where they are at several scales, how each panel is bound, and what the fan-outs reach.

namespace
{
using bo::gui::PostTabContent;
using bo::gui::PreTabContent;
using bo::gui::RandomizableEffectComponent;
using bo::gui::TabContent;
using bo::gui::ToneTabContent;

class TabContents : public testutil::PanelTest
{
protected:
    /** Sizes a content as the editor does (editor width, 580 units high) and builds its panels. */
    template <typename Content>
    std::unique_ptr<Content> build (float scale, bool create = true)
    {
        // The scale belongs to the shared look and feel, not to the content, so contents that
        // exist side by side must be built at the same scale. It is set first so that construction
        // and sizing already see it.
        lnf->uiScale = scale;
        auto content = std::make_unique<Content> (lnf.get());
        // Sizes are truncated to whole pixels; scale 0.5 gives 700 x 290.
        content->setSize ((int) (1400.0f * scale), (int) (580.0f * scale));

        // With create set to false the content stays as it is before it has met a processor.
        if (create)
            content->createPanels (proc());

        return content;
    }
};

// The name serves only the failure message. Rectangles are matched by their order in the list, so
// a change in the order of a content's panels needs the same change here.
struct Placement
{
    const char* name;
    juce::Rectangle<int> bounds;
};

/** The panels of a content by name, at its declared place. */
void expectPlacements (const std::vector<juce::Rectangle<int>>& actual, std::initializer_list<Placement> expected)
{
    // A differing count ends this helper before actual is indexed past its end. It leaves only the
    // helper, so the calling test goes on with its next content.
    ASSERT_EQ (actual.size(), expected.size());
    size_t i = 0;

    for (const auto& p : expected)
        EXPECT_EQ (actual[i++], p.bounds) << p.name;
}
} // namespace

TEST_F (TabContents, NothingExistsBeforeCreatePanelsExceptTheToneStrip)
{
    auto pre = build<PreTabContent> (1.0f, false);
    auto tone = build<ToneTabContent> (1.0f, false);
    auto post = build<PostTabContent> (1.0f, false);

    for (auto* c : std::initializer_list<TabContent*> { pre.get(), tone.get(), post.get() })
    {
        EXPECT_TRUE (c->getPanelBounds().empty());
        EXPECT_TRUE (c->getPanels().empty());
        c->randomiseAll(); // nothing to reach, nothing to crash on
        c->resetAll();
    }

    EXPECT_EQ (pre->getNumChildComponents(), 0);
    EXPECT_EQ (post->getNumChildComponents(), 0);
    // The strip is made together with the content, not by createPanels, so it has to be laid out
    // already. This is an ASSERT because the lines below reach through it.
    ASSERT_EQ (tone->getNumChildComponents(), 1);

    // The strip in the bottom right corner: 15 units from the right, 10 from the bottom.
    const auto strip = tone->strip->getBounds();
    EXPECT_EQ (strip.getRight(), 1400 - 15);
    EXPECT_EQ (strip.getBottom(), 580 - 10);
    EXPECT_EQ (strip.getHeight(), 22);
    EXPECT_EQ (strip.getWidth(), tone->strip->getPreferredWidth());
    EXPECT_EQ (tone->strip->tags, juce::StringArray ({ "tone" }));
    EXPECT_EQ (tone->strip->registry, nullptr) << "a press changes nothing before the panels exist";
}

TEST_F (TabContents, ThePanelsSitAtTheirPlacesWithEveryTermTruncatedOnItsOwn)
{
    // The lists refer to arrays that live as long as the local cases array, because it is
    // initialised with braces on the spot. Copying a Case to somewhere longer-lived would leave
    // its lists dangling.
    struct Case
    {
        float scale;
        std::initializer_list<Placement> pre, tone, post;
    };

    // At 0.5: the Pre compressor at int (77.5) = 77, 175 wide, the rows at 5, 77 and 149.
    const Case cases[] = {
        { 1.0f,
          { { "test player", { 20, 10, 480, 135 } }, { "generator", { 510, 10, 250, 135 } }, { "gate", { 20, 155, 125, 135 } },
            { "compressor", { 155, 155, 350, 135 } }, { "pitch shifter", { 510, 155, 475, 135 } }, { "flanger", { 20, 300, 370, 135 } },
            { "phaser", { 400, 300, 415, 135 } }, { "wah", { 825, 300, 320, 135 } } },
          { { "slot 1", { 20, 10, 1170, 140 } }, { "filter 1", { 1200, 10, 175, 140 } }, { "slot 2", { 20, 305, 1170, 140 } },
            { "filter 2", { 1200, 305, 175, 140 } }, { "saturator", { 20, 160, 1300, 135 } }, { "cabinet", { 20, 455, 515, 105 } } },
          { { "compressor", { 20, 10, 350, 135 } }, { "flanger", { 380, 10, 370, 135 } }, { "phaser", { 20, 155, 415, 135 } },
            { "wah", { 450, 155, 320, 135 } }, { "tremolo", { 20, 300, 210, 135 } }, { "reverb", { 240, 300, 440, 135 } },
            { "delay", { 690, 300, 435, 135 } }, { "output", { 1130, 300, 205, 135 } } } },
        { 0.5f,
          { { "test player", { 10, 5, 240, 67 } }, { "generator", { 255, 5, 125, 67 } }, { "gate", { 10, 77, 62, 67 } },
            { "compressor", { 77, 77, 175, 67 } }, { "pitch shifter", { 255, 77, 237, 67 } }, { "flanger", { 10, 149, 185, 67 } },
            { "phaser", { 200, 149, 207, 67 } }, { "wah", { 412, 149, 160, 67 } } },
          // a = 5, W = 677, wf = 87, we = 585, xf = 600; y2 = 80, y3 = 152
          { { "slot 1", { 10, 5, 585, 70 } }, { "filter 1", { 600, 5, 87, 70 } }, { "slot 2", { 10, 152, 585, 70 } },
            { "filter 2", { 600, 152, 87, 70 } }, { "saturator", { 10, 80, 650, 67 } }, { "cabinet", { 10, 227, 278, 52 } } },
          { { "compressor", { 10, 5, 175, 67 } }, { "flanger", { 190, 5, 185, 67 } }, { "phaser", { 10, 77, 207, 67 } },
            { "wah", { 225, 77, 160, 67 } }, { "tremolo", { 10, 149, 105, 67 } }, { "reverb", { 120, 149, 220, 67 } },
            { "delay", { 345, 149, 217, 67 } }, { "output", { 565, 149, 102, 67 } } } },
    };

    for (const auto& c : cases)
    {
        // Panel names repeat at both scales, so the trace tells which pass a failure belongs to.
        SCOPED_TRACE ("scale " + juce::String (c.scale));
        auto pre = build<PreTabContent> (c.scale);
        auto tone = build<ToneTabContent> (c.scale);
        auto post = build<PostTabContent> (c.scale);

        expectPlacements (pre->getPanelBounds(), c.pre);
        expectPlacements (tone->getPanelBounds(), c.tone);
        expectPlacements (post->getPanelBounds(), c.post);

        // The full-size pictures have no suffix; those at 0.5 get "-50", so the two passes do not
        // overwrite each other.
        const auto suffix = c.scale == 1.0f ? juce::String() : "-" + juce::String ((int) (c.scale * 100.0f));
        testutil::snapshot (*pre, "tab-pre" + suffix);
        testutil::snapshot (*tone, "tab-tone" + suffix);
        testutil::snapshot (*post, "tab-post" + suffix);
    }
}

TEST_F (TabContents, EveryPanelIsBoundToItsEffectTitledAndRegistered)
{
    auto& registry = proc().getRandomizationRegistry();
    // Counted before any content is built, so that controls which are already registered do not
    // blur the comparison at the end.
    const auto registeredBefore = registry.getNumRegistered();

    auto pre = build<PreTabContent> (1.0f);
    auto tone = build<ToneTabContent> (1.0f);
    auto post = build<PostTabContent> (1.0f);

    // An empty title means the title is not checked. An empty prefix is checked: the panel must
    // really report none.
    struct Case
    {
        bo::gui::EffectPanel* panel;
        juce::String title, prefix;
    };

    // The Pre and Post tabs use the same kinds of effect, and the prefix tells them apart: "comp"
    // leads to parameters such as compThreshold, "comp2" to comp2Ratio. A mix-up would make one
    // tab control the other's effect.
    const Case cases[] = {
        { pre->noiseGate.get(), {}, {} },
        { pre->compressor.get(), "pre compressor", "comp" },
        { pre->flanger.get(), "pre flanger", "flanger" },
        { pre->phaser.get(), "pre phaser", "phaser" },
        { pre->wah.get(), "pre wah", "wah" },
        { pre->pitchShifter.get(), {}, {} },
        { pre->testGenerator.get(), {}, {} },
        { tone->filter1.get(), {}, "flt1" },
        { tone->filter2.get(), {}, "flt2" },
        { tone->saturator.get(), {}, {} },
        { post->compressor.get(), "post compressor", "comp2" },
        { post->flanger.get(), "post flanger", "flanger2" },
        { post->phaser.get(), "post phaser", "phaser2" },
        { post->wah.get(), "post wah", "wah2" },
    };

    for (const auto& c : cases)
    {
        // Stops the test on a null panel, since the trace on the next line already dereferences
        // it.
        ASSERT_NE (c.panel, nullptr);
        SCOPED_TRACE (c.panel->group.getText());
        EXPECT_TRUE (c.panel->getTap().isBound());
        EXPECT_EQ (c.panel->getParameters(), &tree());
        EXPECT_EQ (c.panel->getPrefix(), c.prefix);

        if (c.title.isNotEmpty())
            EXPECT_EQ (c.panel->group.getText(), c.title);

        // Addresses are compared, not contents: a panel has to work on the processor's own store
        // and maps, because a copy would not see later changes.
        EXPECT_EQ (c.panel->parameterStore, &proc().getParameterRandomizableStore());
        EXPECT_EQ (c.panel->lockMap, &proc().getRandomizableMap());
        EXPECT_EQ (c.panel->registry, &registry);
        EXPECT_TRUE (c.panel->isVisible());
        EXPECT_EQ (c.panel->getParentComponent() != nullptr, true);
    }

    // Every panel of every tab, whatever its kind, takes part in randomisation.
    for (auto* content : std::initializer_list<TabContent*> { pre.get(), tone.get(), post.get() })
    {
        // The Tone tab has six panels and the other two have eight each, the same numbers as in
        // the placement lists above.
        EXPECT_EQ (content->getPanels().size(), content == tone.get() ? 6u : 8u);

        for (auto* panel : content->getPanels())
        {
            EXPECT_EQ (panel->parameterStore, &proc().getParameterRandomizableStore()) << panel->getName();
            EXPECT_EQ (panel->lockMap, &proc().getRandomizableMap()) << panel->getName();
            EXPECT_EQ (panel->registry, &registry) << panel->getName();
            EXPECT_EQ (panel->getParentComponent(), content) << panel->getName();
        }
    }

    // 14 is the number of rows in cases, so the contents together must have added more than one
    // registration per listed panel.
    EXPECT_GT (registry.getNumRegistered(), registeredBefore + 14) << "the panels' controls are registered";

    // The Tone strip acts on the group "tone" through the processor's registry once the panels exist.
    EXPECT_EQ (tone->strip->registry, &registry);
    // In the test without panels this strip had no registry; createPanels is what connects it.
    EXPECT_EQ (tone->strip->modulationManager, registry.getModulationManager());
}

TEST_F (TabContents, ASecondCreatePanelsMakesNothingNew)
{
    auto pre = build<PreTabContent> (1.0f);
    // The state after the first build. The same address shows that the panel was kept rather than
    // replaced, and the two counts show that nothing was added or registered twice.
    auto* gate = pre->noiseGate.get();
    const auto children = pre->getNumChildComponents();
    const auto registered = proc().getRandomizationRegistry().getNumRegistered();

    pre->createPanels (proc());
    EXPECT_EQ (pre->noiseGate.get(), gate);
    EXPECT_EQ (pre->getNumChildComponents(), children);
    EXPECT_EQ (proc().getRandomizationRegistry().getNumRegistered(), registered);
}

TEST_F (TabContents, TheModulationManagerReachesThePreAndTonePanelsButNotTheEqualiserSlots)
{
    auto pre = build<PreTabContent> (1.0f);
    auto tone = build<ToneTabContent> (1.0f);
    auto& manager = proc().getModulationManager();

    // The manager is handed to the content, which passes it on. For the Tone tab that leaves out
    // the two equaliser slots, whose pointers must stay null.
    pre->setModulationManager (&manager);
    tone->setModulationManager (&manager);

    for (auto* panel : pre->getPanels())
        EXPECT_EQ (panel->modulationManager, &manager);

    // These four are listed by hand because getPanels() of the Tone tab also returns the equaliser
    // slots.
    for (auto* panel : std::initializer_list<RandomizableEffectComponent*> { tone->filter1.get(), tone->filter2.get(), tone->saturator.get(),
                                                                              tone->cabinet.get() })
        EXPECT_EQ (panel->modulationManager, &manager);

    EXPECT_EQ (tone->equaliserSlot1->modulationManager, nullptr);
    EXPECT_EQ (tone->equaliserSlot2->modulationManager, nullptr);
}

TEST_F (TabContents, ResetAllPutsEveryPanelsParametersBackToTheirDefaults)
{
    auto pre = build<PreTabContent> (1.0f);
    auto tone = build<ToneTabContent> (1.0f);
    auto post = build<PostTabContent> (1.0f);
    // Taken after the panels are built, so anything that building them might do to a parameter is
    // already part of the baseline.
    const auto defaults = testutil::parameterValues (tree());

    // The ids come from all three tabs. Each value moves at least 0.4 away from its default on the
    // 0 to 1 scale: a default of 0.5 becomes 0.9, one of 0.6 becomes 0.1. An id the tree does not
    // know is skipped.
    for (const auto* id : { "compThreshold", "flangerMix", "flt1HPFFreq", "ampLowSaturation", "comp2Ratio", "wah2Mix" })
        if (auto* p = tree().getParameter (id))
            p->setValueNotifyingHost (p->getDefaultValue() > 0.5f ? 0.1f : 0.9f);

    // Without at least one changed parameter the comparison at the end would pass without testing
    // anything.
    ASSERT_FALSE (testutil::changedIds (defaults, testutil::parameterValues (tree())).isEmpty());
    testutil::runMessageLoopFor (50); // the two-value knobs take parameter changes through the message loop

    for (auto* c : std::initializer_list<TabContent*> { pre.get(), tone.get(), post.get() })
        c->resetAll();

    // Knobs and boxes tell their attachments through the message loop.
    testutil::runMessageLoopFor (50);
    // Joining the ids makes a failure name the parameters that did not return.
    EXPECT_EQ (testutil::changedIds (defaults, testutil::parameterValues (tree())).joinIntoString (", "), "");
}

TEST_F (TabContents, TheToneStripActsOnTheToneSectionOnly)
{
    auto pre = build<PreTabContent> (1.0f);
    auto tone = build<ToneTabContent> (1.0f);
    // The Pre and Post tabs are built as well so that their controls are registered too; otherwise
    // a strip that ignored its group would have nothing wrong to hit.
    auto post = build<PostTabContent> (1.0f);
    const auto defaults = testutil::parameterValues (tree());

    // Calls the strip's action directly instead of simulating a click on it.
    tone->strip->randomiseAction (1.0f, false);
    testutil::runMessageLoopFor (50);
    const auto changed = testutil::changedIds (defaults, testutil::parameterValues (tree()));
    ASSERT_FALSE (changed.isEmpty());

    // Parameter ids are assigned to the section by their beginning: "flt1HPFFreq" matches "flt1",
    // while "comp2Ratio" matches none of these and would be reported.
    const juce::StringArray toneModules { "flt1", "flt2", "amp", "cab", "eq1", "eq2", "geq1", "geq2", "peq1", "peq2" };

    for (const auto& id : changed)
    {
        bool inTone = false;

        for (const auto& module : toneModules)
            inTone = inTone || id.startsWith (module);

        EXPECT_TRUE (inTone) << id << " is not in the tone section";
    }

    // The reset has to undo the whole randomisation, so the comparison covers all parameters and
    // not only those of the Tone section.
    tone->strip->resetAction();
    testutil::runMessageLoopFor (50);
    EXPECT_EQ (testutil::changedIds (defaults, testutil::parameterValues (tree())).joinIntoString (", "), "");
}

TEST_F (TabContents, TheToneStripAndTheEqualiserFanOutReachTheViewEachSlotShows)
{
    auto tone = build<ToneTabContent> (1.0f);

    // Slot 1 shows its parametric view, slot 2 its graphic one.
    testutil::setParam (tree(), bo::ids::eq1Mode, 1.0f);
    testutil::setParam (tree(), bo::ids::eq2Mode, 0.0f);
    // Both slots get three parametric bands, including slot 2, which hides them. Its bands could
    // therefore change if the fan-out reached them by mistake.
    testutil::setParam (tree(), "peq1NumBands", 3.0f);
    testutil::setParam (tree(), "peq2NumBands", 3.0f);
    testutil::runMessageLoopFor (50);
    // The slots follow their mode parameters only once the loop has run. If a view did not switch,
    // the checks below would say nothing, so the test stops here.
    ASSERT_EQ (tone->equaliserSlot1->getMode(), 1);
    ASSERT_EQ (tone->equaliserSlot2->getMode(), 0);

    // The graphic curve is kept as seeds in the effect chain, so the check reads them there
    // instead of comparing parameters. The slot number counts from 0: seedsText (1) is slot 2.
    const auto seedsText = [this] (int slot) { return proc().getEffectChain().getGraphicEQ (slot).seedsToBase64(); };
    const auto bandsOf = [] (const juce::StringArray& ids, const char* prefix)
    {
        juce::StringArray matching;

        for (const auto& id : ids)
            if (id.startsWith (prefix))
                matching.add (id);

        return matching;
    };

    // The header's fan-out: parametric bands only.
    auto before = testutil::parameterValues (tree());
    const auto seeds2 = seedsText (1);
    tone->randomiseEqualiserBands (1.0f);
    testutil::runMessageLoopFor (50);
    auto changed = testutil::changedIds (before, testutil::parameterValues (tree()));
    EXPECT_FALSE (bandsOf (changed, "peq1").isEmpty()) << "the parametric slot's bands were not randomised";
    EXPECT_TRUE (bandsOf (changed, "peq2").isEmpty()) << "the graphic slot's hidden parametric bands changed";
    EXPECT_EQ (seedsText (1), seeds2) << "the header's fan-out does not draw curves";

    // The Tone strip: the graphic slot's curve too.
    tone->strip->randomiseAction (1.0f, false);
    testutil::runMessageLoopFor (50);
    // Compared with the same text as before the fan-out. That step left the curve alone, so a
    // difference here can only stem from the strip.
    EXPECT_NE (seedsText (1), seeds2) << "the graphic slot's curve was not randomised";
}
