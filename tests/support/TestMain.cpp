#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// Every suite runs with JUCE's message manager in place, so components, timers and
// asynchronous callbacks behave as they do in the application.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
