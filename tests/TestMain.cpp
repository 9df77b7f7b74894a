// GoogleTest entry for every test program: JUCE is initialised for the whole run, and any JUCE
// assertion (logged in Debug builds) fails the test that hit it.
#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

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
} // namespace

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    juce::ScopedJuceInitialiser_GUI juce;
    installTolerantXErrorHandler();
    AssertionToFailure logger;
    juce::Logger::setCurrentLogger (&logger);

    const int result = RUN_ALL_TESTS();

    juce::Logger::setCurrentLogger (nullptr);
    return result;
}
