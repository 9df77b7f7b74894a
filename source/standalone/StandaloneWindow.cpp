#include "StandaloneWindow.h"

#include "JackDeviceType.h"

#include <iostream>

namespace
{
const juce::Colour windowColour { 0xff27374d };

// Keys of this window's own settings, beside the framework's ("audioSetup", "shouldMuteInput",
// "filterState").
const char* const windowXKey = "windowX";
const char* const windowYKey = "windowY";
const char* const editorWidthKey = "editorWidth";
} // namespace

//==============================================================================
// The status bar on top, the editor below at its own size. The window follows this component's
// size, which follows the editor's and the bar's.
class StandaloneWindow::Content : public juce::Component,
                                  private juce::ComponentListener
{
public:
    explicit Content (juce::AudioProcessor& processorToEdit)
        : processor (processorToEdit), editor (processorToEdit.createEditorIfNeeded())
    {
        addAndMakeVisible (bar);

        if (editor != nullptr)
        {
            addAndMakeVisible (editor.get());
            editor->addComponentListener (this);
        }

        fitToEditor();
    }

    ~Content() override
    {
        if (editor != nullptr)
        {
            editor->removeComponentListener (this);
            processor.editorBeingDeleted (editor.get());
        }
    }

    AudioStatusBar& getBar()                     { return bar; }
    juce::AudioProcessorEditor* getEditor() const { return editor.get(); }

    void fitToEditor()
    {
        const juce::ScopedValueSetter<bool> fitting (isFitting, true);
        const auto editorBounds = editor != nullptr ? editor->getBounds() : juce::Rectangle<int> (400, 200);
        setSize (editorBounds.getWidth(), bar.getPreferredHeight() + editorBounds.getHeight());
        layOut();
    }

    void resized() override
    {
        if (! isFitting)
            layOut();
    }

private:
    void layOut()
    {
        auto area = getLocalBounds();
        bar.setBounds (area.removeFromTop (bar.getPreferredHeight()));

        if (editor != nullptr && ! isFitting)
            editor->setBoundsConstrained (area);
        else if (editor != nullptr)
            editor->setTopLeftPosition (area.getTopLeft());
    }

    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override
    {
        if (wasResized && ! isFitting)
            fitToEditor();
    }

    juce::AudioProcessor& processor;
    AudioStatusBar bar;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    bool isFitting = false;
};

//==============================================================================
// Lets the window be resized only to sizes the editor accepts (its limits and its 2:1 shape),
// with the status bar and the window's frame around it.
struct StandaloneWindow::EditorConstrainer : public juce::ComponentBoundsConstrainer
{
    explicit EditorConstrainer (StandaloneWindow& w) : window (w) {}

    void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous, const juce::Rectangle<int>& limits,
                      bool stretchingTop, bool stretchingLeft, bool stretchingBottom, bool stretchingRight) override
    {
        auto* editor = window.content != nullptr ? window.content->getEditor() : nullptr;
        auto* editorConstrainer = editor != nullptr ? editor->getConstrainer() : nullptr;

        if (editorConstrainer == nullptr)
        {
            ComponentBoundsConstrainer::checkBounds (bounds, previous, limits, stretchingTop, stretchingLeft,
                                                     stretchingBottom, stretchingRight);
            return;
        }

        const auto frame = [this]() -> juce::BorderSize<int>
        {
            if (auto* peer = window.getPeer())
                if (const auto size = peer->getFrameSizeIfPresent())
                    return *size;

            return {};
        }();

        const auto border = frame.addedTo (window.getContentComponentBorder())
                                 .addedTo (juce::BorderSize<int> (window.content->getBar().getPreferredHeight(), 0, 0, 0));
        const auto requested = bounds;

        border.subtractFrom (bounds);
        editorConstrainer->checkBounds (bounds, border.subtractedFrom (previous), limits, stretchingTop,
                                        stretchingLeft, stretchingBottom, stretchingRight);
        border.addTo (bounds);
        bounds = bounds.withPosition (requested.getPosition());

        // Keep the edge that is not being dragged where it was.
        if (stretchingTop && ! stretchingBottom)
            bounds = bounds.withBottomY (previous.getBottom());
        if (stretchingLeft && ! stretchingRight)
            bounds = bounds.withRightX (previous.getRight());
    }

    StandaloneWindow& window;
};

//==============================================================================
StandaloneWindow::StandaloneWindow (juce::PropertySet& settingsToUse)
    : DocumentWindow ("Quenfield", windowColour, DocumentWindow::minimiseButton | DocumentWindow::closeButton),
      settings (settingsToUse)
{
    setUsingNativeTitleBar (true);

    // The device chosen before; until there is one, JACK when a server runs and the framework's
    // default (ALSA) otherwise.
    const auto startup = AudioDeviceKeeper::startupSetup (settings.getXmlValue ("audioSetup").get());
    const auto startsOnJack = startup != nullptr && startup->getStringAttribute ("deviceType") == "JACK";

    // The holder opens the device the settings name, but a JACK device only opens once the JACK
    // type is mended (below): until then the holder is given a JACK setup that opens nothing.
    if (startsOnJack)
    {
        juce::XmlElement nothing ("DEVICESETUP");
        nothing.setAttribute ("deviceType", "JACK");
        settings.setValue ("audioSetup", &nothing);
    }

    // The holder keeps the framework's protection against feedback: the input stays muted until
    // the user unmutes it, and that choice is remembered.
    holder = std::make_unique<juce::StandalonePluginHolder> (&settings, false);
    JackDeviceType::installInto (holder->deviceManager);

    if (startsOnJack)
    {
        holder->deviceManager.initialise (holder->getNumInputChannels(), holder->getNumOutputChannels(),
                                          startup.get(), true);
        holder->saveAudioDeviceState();
    }

    keeper = std::make_unique<AudioDeviceKeeper> (holder->deviceManager, holder->getNumInputChannels(),
                                                  holder->getNumOutputChannels());

    auto contentOwned = std::make_unique<Content> (*holder->processor);
    content = contentOwned.get();

    if (auto* editor = content->getEditor())
    {
        const auto width = (int) settings.getIntValue (editorWidthKey, 0);
        if (width > 0)
            editor->setBoundsConstrained (editor->getBounds().withSize (width, width / 2));
    }

    auto& bar = content->getBar();
    bar.onShowSettings = [this] { holder->showAudioSettingsDialog(); };
    bar.onUnmute = [this] { inputMuted.setValue (false); };

    inputMuted.referTo (holder->getMuteInputValue());
    inputMuted.addListener (this);
    valueChanged (inputMuted);

    keeper->onStatusChange = [this] (const AudioDeviceKeeper::Status& status) { showStatus (status); };
    // Not while the audio settings (or a menu) are open: the user is choosing.
    keeper->mayOpenDevices = [] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; };
    keeper->poll();
    keeper->startPolling();

    setContentOwned (contentOwned.release(), true);

    constrainer = std::make_unique<EditorConstrainer> (*this);
    setConstrainer (constrainer.get());
    setResizable (true, false);

    const auto x = settings.getIntValue (windowXKey, -100000), y = settings.getIntValue (windowYKey, -100000);
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();

    if (x != -100000 && y != -100000)
        setTopLeftPosition (x, y);
    else if (display != nullptr)
        setCentrePosition (display->userArea.getCentre());

    // The plug-in's state and a changed audio setup reach the settings file within seconds, so
    // that a crash or a killed session loses little.
    startTimer (2000);
}

StandaloneWindow::~StandaloneWindow()
{
    stopTimer();
    saveState();

    inputMuted.removeListener (this);
    keeper = nullptr;

    holder->stopPlaying();
    clearContentComponent();
    content = nullptr;
    holder = nullptr;
}

void StandaloneWindow::saveState()
{
    holder->savePluginState();
    holder->saveAudioDeviceState();

    settings.setValue (windowXKey, getX());
    settings.setValue (windowYKey, getY());

    if (content != nullptr)
        if (auto* editor = content->getEditor())
            settings.setValue (editorWidthKey, editor->getWidth());
}

void StandaloneWindow::closeButtonPressed()
{
    juce::JUCEApplicationBase::quit();
}

void StandaloneWindow::valueChanged (juce::Value&)
{
    const auto muted = (bool) inputMuted.getValue() && holder->getProcessorHasPotentialFeedbackLoop();

    if (content == nullptr || muted == shownMuted)
        return;

    shownMuted = muted;
    content->getBar().setInputMuted (muted);
    content->fitToEditor();

    std::cerr << (muted ? "Quenfield: the input is muted to prevent feedback; use headphones, then click "
                          "\"Unmute input\" in the window's top bar."
                        : "Quenfield: the input is on.") << std::endl;
}

void StandaloneWindow::showStatus (const AudioDeviceKeeper::Status& status)
{
    std::cerr << "Quenfield: " << status.message << std::endl;

    if (content != nullptr)
    {
        content->getBar().setDeviceStatus (status);
        content->fitToEditor();
    }
}
