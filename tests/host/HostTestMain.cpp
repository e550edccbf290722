#include "TemporaryHomeMain.h"

#include <juce_gui_basics/juce_gui_basics.h>

int main (int argc, char** argv)
{
    // Desktop windows without a window manager need the framework to believe it runs an
    // application, or the first X error (BadAtom) ends the process. Harmless without a display.
    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };

    return testutil::runTestsWithTemporaryHome (argc, argv, "vellicor2-host-tests-config");
}
