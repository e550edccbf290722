/*
 * Checks the update logic first as plain function calls, where classify and describe get a fetch
 * result and the running version, and then through the about panel. LoopbackServer rewrites one
 * small file between checks, and Panel collects the reports the panel would otherwise show.
 * Reports arrive while the message loop runs, so a test starts a check and then pumps the loop
 * until the report count grows. The last tests use the same panel for its links and its layout at
 * two scales.
 */
#include "GuiTestFixture.h"

#include "gui/editor/SiteLinks.h"
#include "gui/editor/boAbout.h"

// The update check: what a version file means, and the whole check against a loopback web server
// serving a version file (python3 -m http.server).

namespace
{
using bo::update::FetchResult;
using bo::update::Outcome;

class UpdateCheck : public testutil::GuiTest {};

/** A web server on 127.0.0.1 serving the files of a temporary folder. */
class LoopbackServer
{
public:
    // Finds a free port, starts the server on it and polls until it answers. An early return
    // leaves running false, which the test turns into a skip.
    LoopbackServer() : folder (makeUniqueTempFolder ("vellicor2-version-server"))
    {
        juce::StreamingSocket probe;

        if (! probe.createListener (0, "127.0.0.1"))
            return;

        // Binding to port 0 lets the system pick a free port. The number is read while the probe
        // still holds it, and the probe is closed before the server has to bind the same port.
        port = probe.getBoundPort();
        probe.close();

        // Stream flags of 0 leave the server's output uncaptured, as nothing here would read its
        // request log.
        if (! server.start (juce::StringArray { "python3", "-m", "http.server", juce::String (port), "--bind", "127.0.0.1",
                                                "--directory", folder.getFullPathName() }, 0))
            return;

        // A started process is not yet listening, so up to 100 connection attempts are made with
        // 50 ms between them, about 5 s of sleeping before giving up.
        for (int i = 0; i < 100 && ! running; ++i)
        {
            juce::StreamingSocket s;
            running = s.connect ("127.0.0.1", port, 100);

            if (! running)
                juce::Thread::sleep (50);
        }
    }

    ~LoopbackServer()
    {
        // The server is stopped before the folder it serves from is deleted.
        server.kill();
        folder.deleteRecursively();
    }

    void serve (const juce::String& text) { folder.getChildFile ("version.txt").replaceWithText (text); }
    void remove() { folder.getChildFile ("version.txt").deleteFile(); }
    juce::URL address() const { return juce::URL ("http://127.0.0.1:" + juce::String (port) + "/version.txt"); }

    bool running = false;
    int port = 0;

private:
    juce::File folder;
    juce::ChildProcess server;
};

/** The about panel with its reports captured instead of shown in boxes. */
struct Panel
{
    explicit Panel (boCustomLookAndFeel* lnf) : about (lnf)
    {
        // The handler captures this, so a Panel must stay where it was built and not be copied or
        // moved.
        about.showReport = [this] (const bo::update::Report& r) { reports.push_back (r); };
        about.setSize (500, 400);
        about.show();
    }

    /** Starts a check and waits for its report. */
    bool check()
    {
        // Comparing with the earlier count keeps reports of previous checks from ending the wait.
        // A timeout gives false.
        const auto before = reports.size();
        about.checkForUpdates();
        return testutil::runMessageLoopUntil ([&] { return reports.size() > before; }, 20000);
    }

    boAbout about;
    std::vector<bo::update::Report> reports;
};
} // namespace

TEST_F (UpdateCheck, AVersionFileIsReadAsADecimalNumberAgainstTwoPointZeroFive)
{
    struct Case { const char* text; Outcome expected; };
    // Versions compare as decimals, not as dotted parts: 2.1 means 2.10 and beats 2.05. The margin
    // is one-sided: 2.0495, lower by 0.0005, still counts as the latest, while 2.0505, higher by
    // the same amount, is newer. Length matters too: 002.05 passes, but 1234.5 and 2.1234567 do
    // not.
    const Case cases[] = {
        { "2.05", Outcome::latest }, { "2.0495", Outcome::latest }, { "002.05", Outcome::latest },
        { "2.0505", Outcome::newer }, { "2.06", Outcome::newer }, { "2.1", Outcome::newer }, { "3", Outcome::newer },
        { "2.04", Outcome::future }, { "1.9", Outcome::future },
        { "0", Outcome::unparsable }, { "0.000", Outcome::unparsable }, { "", Outcome::unparsable },
        { "<html>404</html>", Outcome::unparsable }, { "v2.06", Outcome::unparsable },
        // Only a plain number counts: anything around or inside it is not a version file.
        { "2.06abc", Outcome::unparsable }, { "2.05.1", Outcome::unparsable }, { "-2.1", Outcome::unparsable },
        { "1e3", Outcome::unparsable }, { "2.", Outcome::unparsable }, { ".5", Outcome::unparsable },
        { "2.06 $(reboot)", Outcome::unparsable }, { "1234.5", Outcome::unparsable }, { "2.1234567", Outcome::unparsable },
    };

    for (const auto& c : cases)
        EXPECT_EQ (bo::update::classify ({ true, c.text }, "2.05"), c.expected) << "\"" << c.text << "\"";

    // A failed fetch wins over its text, even when that text would parse as a newer version.
    EXPECT_EQ (bo::update::classify ({ false, "2.06" }, "2.05"), Outcome::noConnection);
}

TEST_F (UpdateCheck, EveryOutcomeHasItsMessage)
{
    const auto newer = bo::update::describe ({ true, "2.1" }, "2.05");
    EXPECT_EQ (newer.title, "Check for Updates");
    EXPECT_EQ (newer.message, "A new version is available (v2.1).\nYou are running v2.05.");
    EXPECT_TRUE (newer.offersWebsite);
    EXPECT_EQ (newer.icon, juce::MessageBoxIconType::InfoIcon);

    EXPECT_EQ (bo::update::describe ({ true, "2.05" }, "2.05").message, "You have the latest version installed (v2.05).");
    EXPECT_EQ (bo::update::describe ({ true, "2.04" }, "2.05").message, "You are living in the future! (v2.05 > v2.04)");

    // The unreadable text itself does not appear in the message.
    const auto parse = bo::update::describe ({ true, "x" }, "2.05");
    EXPECT_EQ (parse.message, "Could not parse remote version information.");
    EXPECT_EQ (parse.icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_FALSE (parse.offersWebsite);

    // A default-constructed result counts as a failed fetch.
    EXPECT_EQ (bo::update::describe ({}, "2.05").message, "Could not connect to the update server.\nPlease check your internet connection.");
}

TEST_F (UpdateCheck, AgainstALoopbackServer)
{
    // Declared before the panels, so it is destroyed after them and outlives their checks.
    LoopbackServer server;

    if (! server.running)
        GTEST_SKIP() << "python3 -m http.server could not be started";

    Panel panel (lnf.get());
    panel.about.versionAddress = server.address();

    struct Case { const char* served; Outcome expected; };
    // Whitespace around the number is accepted, but the padded 2.06 would be newer if it were
    // trimmed before its length was judged.
    const Case cases[] = {
        { "2.05\n", Outcome::latest },
        { "  2.0495 \r\n", Outcome::latest },
        { "2.1", Outcome::newer },
        { "2.04", Outcome::future },
        { "<html><body>Not here</body></html>", Outcome::unparsable },
        { "2.06                                             ", Outcome::unparsable },   // longer than the cap
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.served).quoted().toStdString());
        server.serve (c.served);
        ASSERT_TRUE (panel.check());
        EXPECT_EQ (panel.reports.back().outcome, c.expected);
        EXPECT_TRUE (panel.about.updateButton.isEnabled());
        EXPECT_EQ (panel.about.updateButton.getButtonText(), "Check for Updates");
    }

    // A missing file (status 404 with an error page): the page is not read.
    server.remove();
    // The server did answer, so this is unparsable and not noConnection.
    ASSERT_TRUE (panel.check());
    EXPECT_EQ (panel.reports.back().outcome, Outcome::unparsable);

    // While a check runs the button is disabled, so a second one cannot start.
    server.serve ("2.05");
    // Called directly instead of through check(), because the busy state has to be seen before the
    // loop delivers the report.
    panel.about.checkForUpdates();
    EXPECT_FALSE (panel.about.updateButton.isEnabled());
    EXPECT_EQ (panel.about.updateButton.getButtonText(), "Checking...");
    const auto reportsBefore = panel.reports.size();
    // This bypasses the disabled button, so the method itself must ignore the call.
    panel.about.checkForUpdates();
    testutil::runMessageLoopUntil ([&] { return panel.reports.size() > reportsBefore; }, 20000);
    // The extra time gives an unwanted second report the chance to arrive before the count is
    // compared.
    testutil::runMessageLoopFor (300);
    EXPECT_EQ (panel.reports.size(), reportsBefore + 1) << "one check, one report";

    // Closing the panel during a check drops its result.
    panel.about.checkForUpdates();
    panel.about.hide();
    // Hiding frees the button at once, without waiting for the running fetch.
    EXPECT_TRUE (panel.about.updateButton.isEnabled());
    // Waits for the fetch to end, then runs the loop a little longer so that a late report would
    // be delivered and counted below.
    testutil::runMessageLoopUntil ([] { return bo::update::Service::getInstance()->getNumRunning() == 0; }, 20000);
    testutil::runMessageLoopFor (100);
    EXPECT_EQ (panel.reports.size(), reportsBefore + 1);

    // And a result for a panel that is gone finds nothing.
    {
        // The scope ends while the check is running, which destroys the panel. Nothing is asserted
        // afterwards: the test only has to get through the late result.
        Panel shortLived (lnf.get());
        shortLived.about.versionAddress = server.address();
        shortLived.about.checkForUpdates();
    }
    testutil::runMessageLoopUntil ([] { return bo::update::Service::getInstance()->getNumRunning() == 0; }, 20000);
    testutil::runMessageLoopFor (100);
}

TEST_F (UpdateCheck, NoServerReportsNoConnection)
{
    // Binding and closing yields a port on which nothing listens, so the connection is refused.
    juce::StreamingSocket probe;
    ASSERT_TRUE (probe.createListener (0, "127.0.0.1"));
    const auto port = probe.getBoundPort();
    probe.close();

    Panel panel (lnf.get());
    panel.about.versionAddress = juce::URL ("http://127.0.0.1:" + juce::String (port) + "/version.txt");
    ASSERT_TRUE (panel.check());
    EXPECT_EQ (panel.reports.back().outcome, Outcome::noConnection);
}

TEST_F (UpdateCheck, TheLinksGoOnlyToTheConstantAddresses)
{
    Panel panel (lnf.get());
    juce::StringArray opened;
    // Records the addresses in click order instead of opening them.
    panel.about.openLink = [&opened] (const char* address) { opened.add (address); };

    panel.about.chatButton.triggerClick();
    panel.about.emailButton.triggerClick();
    panel.about.ircButton.triggerClick();
    // triggerClick only posts the click, so the loop must run before the three addresses are
    // there.
    testutil::runMessageLoopUntil ([&] { return opened.size() == 3; });

    EXPECT_EQ (opened, juce::StringArray ({ bo::links::chatInvite, bo::links::email, bo::links::irc }));
    EXPECT_EQ (panel.about.makerLink.getURL().toString (false), bo::links::makerSite);

    // Also covers the product page and the version file, which no button above opens.
    for (const auto* address : { bo::links::makerSite, bo::links::productPage, bo::links::versionFile, bo::links::chatInvite,
                                 bo::links::email, bo::links::irc })
        EXPECT_TRUE (juce::String (address).contains ("brevantolsker.example")) << address;
}

TEST_F (UpdateCheck, TheAboutPanelLayout)
{
    struct Case { float scale; juce::Rectangle<int> title, version, button, description, chat, irc, email; };
    // At 0.75 the expected positions add up from parts truncated one by one, not from the scaled
    // total. The button's top is 75 + 18 + 3 = 96, although 130 * 0.75 is 97.5. The icons are
    // placed from the right and bottom edges: 375 - 18 - 7 = 350.
    const Case cases[] = {
        { 1.0f, { 40, 40, 420, 60 }, { 40, 100, 420, 25 }, { 170, 130, 160, 28 }, { 40, 178, 420, 25 },
          { 466, 366, 24, 24 }, { 430, 366, 24, 24 }, { 394, 366, 24, 24 } },
        { 0.75f, { 30, 30, 315, 45 }, { 30, 75, 315, 18 }, { 127, 96, 120, 21 }, { 30, 132, 315, 18 },
          { 350, 275, 18, 18 }, { 323, 275, 18, 18 }, { 296, 275, 18, 18 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("scale " + juce::String (c.scale));
        // The scale is set before the panel is built and sized.
        lnf->uiScale = c.scale;
        boAbout about (lnf.get());
        about.setLookAndFeel (lnf.get());
        about.setSize ((int) (500.0f * c.scale), (int) (400.0f * c.scale));
        about.setVisible (true);

        EXPECT_EQ (about.titleLabel.getBounds(), c.title);
        EXPECT_EQ (about.versionLabel.getBounds(), c.version);
        EXPECT_EQ (about.updateButton.getBounds(), c.button);
        EXPECT_EQ (about.descriptionLabel.getBounds(), c.description);
        EXPECT_EQ (about.chatButton.getBounds(), c.chat);
        EXPECT_EQ (about.ircButton.getBounds(), c.irc);
        EXPECT_EQ (about.emailButton.getBounds(), c.email);
        EXPECT_EQ (about.byLabel.getRight(), about.makerLink.getX()) << "\"by \" runs into the link";
        EXPECT_EQ (about.byLabel.getY(), c.description.getBottom());

        testutil::snapshot (about, "about-panel-scale-" + juce::String (c.scale));
        about.setLookAndFeel (nullptr);
    }
}
