#include "TemporaryHomeMain.h"

int main (int argc, char** argv)
{
    return testutil::runTestsWithTemporaryHome (argc, argv, "vellicor2-host-tests-config");
}
