// The standalone program: the plug-in's editor in a window, run on the computer's audio device.
// The framework's plug-in client supplies main(); this file supplies the application.
#include "StandaloneWindow.h"

#if JUCE_LINUX || JUCE_BSD
 #include <csignal>
 #include <dlfcn.h>
 #include <fcntl.h>
 #include <unistd.h>
#endif

namespace
{
#if JUCE_LINUX || JUCE_BSD
// A desktop session ends programs with SIGTERM: it is turned into an ordinary quit on the message
// thread (through a pipe, the one thing a signal handler may safely do), so that the settings are
// saved. Ctrl-C (SIGINT) already quits through the framework.
int quitPipe[2] = { -1, -1 };

void requestQuit (int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write (quitPipe[1], &byte, 1);
}

void quitOnSigterm()
{
    if (::pipe (quitPipe) != 0)
        return;

    ::fcntl (quitPipe[0], F_SETFD, FD_CLOEXEC);
    ::fcntl (quitPipe[1], F_SETFD, FD_CLOEXEC);
    ::fcntl (quitPipe[1], F_SETFL, O_NONBLOCK);

    juce::LinuxEventLoop::registerFdCallback (quitPipe[0], [] (int fd)
    {
        char buffer[16];
        [[maybe_unused]] const auto read = ::read (fd, buffer, sizeof (buffer));

        if (auto* app = juce::JUCEApplicationBase::getInstance())
            app->systemRequestedQuit();
    });

    struct sigaction action {};
    action.sa_handler = requestQuit;
    sigemptyset (&action.sa_mask);
    ::sigaction (SIGTERM, &action, nullptr);
}

// The JACK library reports every failed connection on stderr, several lines each time the program
// looks for a server; the program says itself what matters. The framework loads the same library.
void quietenJackLibrary()
{
    auto* jack = ::dlopen ("libjack.so.0", RTLD_LAZY);

    if (jack == nullptr)
        return;

    using Reporter = void (*) (const char*);
    using SetReporter = void (*) (Reporter);

    for (const auto* name : { "jack_set_error_function", "jack_set_info_function" })
        if (auto setReporter = reinterpret_cast<SetReporter> (::dlsym (jack, name)))
            setReporter ([] (const char*) {});
}
#endif
} // namespace

class QuenfieldStandaloneApp : public juce::JUCEApplication
{
public:
    QuenfieldStandaloneApp()
    {
        // Beside the plug-in's own data, in the maker's folder.
        juce::PropertiesFile::Options options;
        options.applicationName = "Quenfield";
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
       #if JUCE_LINUX || JUCE_BSD
        options.folderName = "~/.config/Marrowgate/Quenfield";
       #else
        options.folderName = "Marrowgate/Quenfield";
       #endif
        options.millisecondsBeforeSaving = 1000;
        properties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override     { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override  { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override           { return true; }

    void initialise (const juce::String&) override
    {
       #if JUCE_LINUX || JUCE_BSD
        quitOnSigterm();
        quietenJackLibrary();
       #endif

        window = std::make_unique<StandaloneWindow> (*properties.getUserSettings());
        window->setVisible (true);
    }

    void shutdown() override
    {
        window = nullptr;
        properties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        // Open menus and dialogs close first.
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100, []
            {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
            return;
        }

        quit();
    }

private:
    juce::ApplicationProperties properties;
    std::unique_ptr<StandaloneWindow> window;
};

juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new QuenfieldStandaloneApp();
}
