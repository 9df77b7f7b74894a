// quenfield-render: runs audio files through the Quenfield chain from the command line.
#include "QuenfieldRenderer.h"

#include <atomic>
#include <csignal>
#include <iostream>

#if JUCE_WINDOWS
 #include <io.h>
 #define QUENFIELD_ISATTY _isatty
 #define QUENFIELD_FILENO _fileno
#else
 #include <unistd.h>
 #define QUENFIELD_ISATTY isatty
 #define QUENFIELD_FILENO fileno
#endif

namespace
{
std::atomic<bool> cancelled { false };

extern "C" void onInterrupt (int)
{
    cancelled.store (true);
}
} // namespace

int main (int argc, char* argv[])
{
    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    RenderOptions options;

    if (const auto parsed = RenderOptions::parse (arguments, options); parsed.failed())
    {
        std::cerr << "quenfield-render: error: " << parsed.getErrorMessage() << "\n"
                  << "Try quenfield-render --help." << std::endl;
        return 2;
    }

    if (options.showHelp)
    {
        std::cout << RenderOptions::getUsage();
        return 0;
    }

    // The processor's parameter tree needs the framework's message loop machinery, even with no
    // window anywhere.
    juce::ScopedJuceInitialiser_GUI juce;

    // Ctrl-C stops between blocks, so the unfinished output can be removed.
    std::signal (SIGINT, onInterrupt);
    std::signal (SIGTERM, onInterrupt);

    QuenfieldRenderer renderer (options, std::cout, std::cerr,
                                QUENFIELD_ISATTY (QUENFIELD_FILENO (stdout)) != 0);
    renderer.setCancelFlag (&cancelled);

    const int status = renderer.run();
    return cancelled.load() ? 130 : status;
}
