// GoogleTest entry for every test program: JUCE is initialised for the whole run, any JUCE
// assertion (logged in Debug builds) fails the test that hit it, and the program gets a home folder
// of its own, so that no test ever touches the real user's presets.
#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <sys/stat.h>

#include "XErrorHandler.h"

namespace
{
class AssertionToFailure : public juce::Logger
{
    void logMessage (const juce::String& message) override
    {
        if (message.contains ("JUCE Assertion failure"))
            ADD_FAILURE() << message;
    }
};

juce::File makeTemporaryHome()
{
    // Picked and created in one step: test programs that CTest starts together never share one,
    // which they could when one looked for a free name and then created it.
    auto path = juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getChildFile ("quenfield-test-home-XXXXXX").getFullPathName().toStdString();

    if (::mkdtemp (path.data()) == nullptr)
        std::abort();

    const juce::File home (path);
    // Open to others, for tests that drop privileges to check a read-only folder.
    ::chmod (home.getFullPathName().toRawUTF8(), 0755);
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    ::unsetenv ("XDG_CONFIG_HOME");
    return home;
}
} // namespace

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    const auto home = makeTemporaryHome();

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        installTolerantXErrorHandler();
        AssertionToFailure logger;
        juce::Logger::setCurrentLogger (&logger);

        result = RUN_ALL_TESTS();

        juce::Logger::setCurrentLogger (nullptr);
    }

    home.deleteRecursively();
    return result;
}
