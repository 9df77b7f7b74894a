/*
 * Records editor edits as undoable steps. Each step holds the values before and after, which
 * parameters changed, and the settings slots' state before and after. Gesture callbacks from the
 * parameters open and close steps: the first gesture to open snapshots a Start, and the last to
 * close calls finish. An Action does the same through nesting depth. forget() only bumps an atomic
 * generation. The message thread notices it in catchUp, which drops both stacks, and finish
 * discards any step whose Start came from an older generation. Undo and redo move steps between
 * the two deques and replay them as gestures, while the applying flag keeps those gestures from
 * being recorded.
 */
#include "EditHistory.h"

#include "dsp/ExactlyEqual.h"

#include <algorithm>
#include <iterator>

EditHistory::EditHistory (juce::AudioProcessorValueTreeState& tree, SettingsSlots& s)
    : parameters (tree), slots (s)
{
    for (const auto& row : Parameters::table)
    {
        // Both arrays are indexed by the table's index, so position i in params, rawValues and
        // every Values array names the same parameter.
        params[(size_t) row.index] = parameters.getParameter (row.id);
        rawValues[(size_t) row.index] = parameters.getRawParameterValue (row.id);
        jassert (params[(size_t) row.index] != nullptr);
        params[(size_t) row.index]->addListener (this);
    }
}

EditHistory::~EditHistory()
{
    // The listener must come off before the parameters go, so this object has to be destroyed
    // before the parameter tree.
    for (auto* p : params)
        p->removeListener (this);
}

EditHistory::Values EditHistory::currentValues() const
{
    Values values {};

    for (size_t i = 0; i < values.size(); ++i)
        values[i] = rawValues[i]->load();

    return values;
}

//==============================================================================
void EditHistory::forget() noexcept
{
    // This is the only member touched off the message thread. The stacks are cleared later, by
    // catchUp on the message thread.
    generation.fetch_add (1);
}

void EditHistory::catchUp()
{
    const auto now = generation.load();

    if (now == seenGeneration)
        return;

    seenGeneration = now;
    undoSteps.clear();
    redoSteps.clear();
}

EditHistory::Start EditHistory::startHere() const
{
    // The generation is captured with the values, so finish can tell whether a forget() came in
    // between.
    return { currentValues(), slots.getState(), generation.load() };
}

void EditHistory::finish (const Start& start, const std::array<bool, Parameters::count>& candidates)
{
    // Runs first so that seenGeneration is current before it is compared with the step's start.
    catchUp();

    // Begun before the parameters were replaced: what it started from is gone.
    if (start.generation != seenGeneration)
        return;

    Step step;
    step.before = start.values;
    step.after = currentValues();
    step.slotsBefore = start.slots;
    step.slotsAfter = slots.getState();

    // A change to the slots alone is still a step, even when no parameter moved.
    bool changed = step.slotsBefore != step.slotsAfter;

    for (size_t i = 0; i < step.touched.size(); ++i)
    {
        // Only parameters that were candidates and actually moved count. For example, if a drag
        // moves index 2 from 0.5 to 0.7 while automation moves index 5, only touched[2] is set,
        // and undo leaves index 5 alone.
        step.touched[i] = candidates[i] && ! exactlyEqual (step.before[i], step.after[i]);
        changed = changed || step.touched[i];
    }

    if (! changed)
        return;

    undoSteps.push_back (step);
    redoSteps.clear();

    // The deque caps the history at 200 steps, dropping the oldest.
    while ((int) undoSteps.size() > maxSteps)
        undoSteps.pop_front();
}

//==============================================================================
void EditHistory::parameterGestureChanged (int parameterIndex, bool starting)
{
    // Only the editor makes gestures, on the message thread; the history's own are not steps.
    if (! juce::MessageManager::existsAndIsCurrentThread() || applying || actionDepth > 0)
        return;

    // The listener gets the host's parameter index, which this maps to the table position.
    const auto it = std::find_if (params.begin(), params.end(), [parameterIndex] (auto* p) { return p->getParameterIndex() == parameterIndex; });

    if (it == params.end())
        return;

    const auto i = (size_t) std::distance (params.begin(), it);

    if (starting)
    {
        // Overlapping gestures on several knobs share one Start and close as a single step.
        if (openGestures == 0)
        {
            gestureStart = startHere();
            gestured.fill (false);
        }

        ++openGestures;
        // The per-parameter depth lets an end with no recorded start be ignored below.
        ++gestureDepth[i];
        gestured[i] = true;
        return;
    }

    // An end without a beginning (one begun inside an action, say) closes nothing.
    if (gestureDepth[i] == 0)
        return;

    --gestureDepth[i];

    if (--openGestures == 0)
        finish (gestureStart, gestured);
}

//==============================================================================
EditHistory::Action::Action (EditHistory& h)
    : history (h)
{
    // The post-increment means only the outermost Action snapshots.
    if (history.actionDepth++ == 0)
        history.actionStart = history.startHere();
}

EditHistory::Action::~Action()
{
    if (--history.actionDepth == 0)
    {
        // An Action can set any parameter, so every one is a candidate.
        std::array<bool, Parameters::count> all;
        all.fill (true);
        history.finish (history.actionStart, all);
    }
}

//==============================================================================
bool EditHistory::canUndo()
{
    catchUp();
    return ! undoSteps.empty();
}

bool EditHistory::canRedo()
{
    catchUp();
    return ! redoSteps.empty();
}

void EditHistory::undo()
{
    // Undoing inside an open Action would rewrite values the Action is about to record.
    if (! canUndo() || actionDepth > 0)
        return;

    const auto step = undoSteps.back();
    undoSteps.pop_back();
    apply (step, true);
    redoSteps.push_back (step);
}

void EditHistory::redo()
{
    if (! canRedo() || actionDepth > 0)
        return;

    const auto step = redoSteps.back();
    redoSteps.pop_back();
    apply (step, false);
    undoSteps.push_back (step);
}

void EditHistory::apply (const Step& step, bool backwards)
{
    const juce::ScopedValueSetter<bool> guard (applying, true);

    // The replay starts from the present values, so parameters the step never touched keep what
    // they hold now.
    auto target = currentValues();

    for (size_t i = 0; i < target.size(); ++i)
        if (step.touched[i])
            target[i] = backwards ? step.before[i] : step.after[i];

    setAsGestures (target);
    // The slots are restored after the parameters, still under the applying guard.
    slots.setState (backwards ? step.slotsBefore : step.slotsAfter);
}

void EditHistory::setAsGestures (const Values& target)
{
    for (size_t i = 0; i < params.size(); ++i)
    {
        auto* p = params[i];
        const auto normalised = p->convertTo0to1 (target[i]);

        // Equal values are skipped, so an unchanged parameter sends the host no gesture.
        if (exactlyEqual (normalised, p->getValue()))
            continue;

        p->beginChangeGesture();
        p->setValueNotifyingHost (normalised);
        p->endChangeGesture();
    }
}
