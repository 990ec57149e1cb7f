/*
 * Routes OSC window messages to the help, status and snapshot windows. A table of nine suffixes is
 * joined once with each of the three words to give the addresses a message can match. Each matched
 * entry whose argument condition holds becomes a Step, and apply carries out the steps in table
 * order on the window named by the address's first word. Off the message thread, ProcessMessage
 * only checks WouldHandle and posts the message to the message thread, guarded by a weak token
 * that expires with the object. The two copy entries apply to the status word alone.
 */
#include "gui/MaxMspOscHelpAndStatus.h"

#include "common/String.h"
#include "osc/OscAddress.h"

#include <array>
#include <vector>

namespace wimo {

namespace {

using Word = MaxMspOscHelpAndStatus::Word;

// What the arguments must be: none at all, or exactly one number, toggle or string.
enum class Condition { none, number, toggle, text };

enum class Action { open, close, openOrClose, fontSize, floating, hidesOnDeactivate, copy, copyJoinedWith };

// The suffix is appended to each word; statusOnly entries are skipped for help and snapshot.
struct Entry {
    char const* suffix;
    Condition condition;
    Action action = Action::open;
    bool statusOnly;
};

// Tried in this order within the group of the address's first word.
constexpr std::array<Entry, 9> entries {{
    {"", Condition::none, Action::open, false},
    {"/open", Condition::none, Action::open, false},
    {"/close", Condition::none, Action::close, false},
    {"/openorclose", Condition::none, Action::openOrClose, false},
    {"/font/size", Condition::number, Action::fontSize, false},
    {"/floating", Condition::toggle, Action::floating, false},
    {"/hidesondeactivate", Condition::toggle, Action::hidesOnDeactivate, false},
    {"/copytoclipboard", Condition::none, Action::copy, true},
    {"/copytoclipboard", Condition::text, Action::copyJoinedWith, true},
}};

// The order must follow Word's values, since a word's index in this array is cast to Word.
constexpr std::array<char const*, 3> words {{"/help", "/status", "/snapshot"}};

struct Addresses {
    std::vector<kvx::OscAddress> groups;
    std::vector<std::vector<kvx::OscAddress>> entries;
};

// Built once on first use. groups[i] is the bare word of Word i, and entries[i][j] is that word
// plus the suffix of entries[j], so the indices run parallel to the table.
Addresses const& addresses()
{
    static Addresses const all = [] {
        Addresses built;
        for (char const* word : words) {
            built.groups.emplace_back(word);
            std::vector<kvx::OscAddress> group;
            for (Entry const& entry : entries)
                group.emplace_back(kvx::String(word) + entry.suffix);
            built.entries.push_back(std::move(group));
        }
        return built;
    }();
    return all;
}

// One entry that applies, with its argument read.
struct Step {
    Action action = Action::open;
    float number = 0.0f;
    bool toggle = false;
    kvx::String text;
};

bool isNumber(char type)
{
    return type == 'i' || type == 'h' || type == 'f' || type == 'd';
}

// Only called on the four number types; 'd' falls through to the default case.
float numberOf(kvx::OscArgument const& argument)
{
    switch (argument.GetType()) {
    case 'i':
        return static_cast<float>(argument.GetInt32());
    case 'h':
        return static_cast<float>(argument.GetInt64());
    case 'f':
        return argument.GetFloat32();
    default:
        return static_cast<float>(argument.GetFloat64());
    }
}

// False when the arguments do not meet the condition.
bool readArguments(kvx::OscMessage const& message, Condition condition, Step& step)
{
    unsigned long const count = message.GetNumArguments();
    // An entry without a condition needs zero arguments, so "/help/open 1" matches nothing.
    if (condition == Condition::none)
        return count == 0;
    if (count != 1)
        return false;
    kvx::OscArgument const& argument = message[0];
    char const type = argument.GetType();
    switch (condition) {
    case Condition::number:
        if (!isNumber(type))
            return false;
        step.number = numberOf(argument);
        return true;
    case Condition::toggle:
        // Example: T gives on, 'i' 2 gives on, 'f' 0.5 gives off, 'd' 1.0 gives on.
        if (type == 'T' || type == 'F') {
            step.toggle = type == 'T';
            return true;
        }
        if (!isNumber(type))
            return false;
        // Whole numbers count when not zero; others from 1.0 up, so 0.5 is off.
        if (type == 'i' || type == 'h')
            step.toggle = (type == 'i' ? argument.GetInt32() != 0 : argument.GetInt64() != 0);
        else
            step.toggle = numberOf(argument) >= 1.0f;
        return true;
    case Condition::text:
        if (type != 's')
            return false;
        step.text = argument.GetString();
        return true;
    default:
        return false;
    }
}

// Every entry is tried, so one message can yield several steps. Example: "/status/copytoclipboard"
// with no argument matches both copy entries, but only the first passes its condition and yields a
// copy step.
std::vector<Step> stepsFor(kvx::OscMessage const& message, Word word)
{
    std::vector<Step> steps;
    if (word == Word::none)
        return steps;
    auto const group = static_cast<size_t>(word);
    for (size_t i = 0; i < entries.size(); ++i) {
        Entry const& entry = entries[i];
        if (entry.statusOnly && word != Word::status)
            continue;
        // The message's pattern may hold wildcards, so one message can match more than one entry.
        if (!message.PatternMatches(addresses().entries[group][i]))
            continue;
        Step step;
        step.action = entry.action;
        if (readArguments(message, entry.condition, step))
            steps.push_back(std::move(step));
    }
    return steps;
}

} // namespace

MaxMspOscHelpAndStatus::MaxMspOscHelpAndStatus(kvx::OscInterface& oscInterface)
    : helpWindow(oscInterface)
    , statusWindow(oscInterface)
    , snapshotWindow(oscInterface)
{
}

MaxMspOscHelpAndStatus::~MaxMspOscHelpAndStatus() = default;

// The first word whose address the message's pattern starts with wins.
MaxMspOscHelpAndStatus::Word MaxMspOscHelpAndStatus::GetWord(kvx::OscMessage const& message)
{
    Addresses const& all = addresses();
    for (size_t i = 0; i < all.groups.size(); ++i)
        if (message.GetAddressPattern().StartsWith(all.groups[i]))
            return static_cast<Word>(i);
    return Word::none;
}

bool MaxMspOscHelpAndStatus::WouldHandle(kvx::OscMessage const& message)
{
    return !stepsFor(message, GetWord(message)).empty();
}

bool MaxMspOscHelpAndStatus::ProcessMessage(kvx::OscMessage const& message, kvx::MessageFlag const&)
{
    // On the message thread the windows change at once, so the answer comes from what apply did.
    if (juce::MessageManager::existsAndIsCurrentThread())
        return apply(message);
    if (!WouldHandle(message))
        return false;
    // The weak copy stops posted work from touching a destroyed object: the shared flag dies with
    // the object, and lock then yields null.
    std::weak_ptr<bool> const token = alive;
    juce::MessageManager::callAsync([this, token, message] {
        // The group dies on this thread, so the check cannot race with it.
        if (token.lock() != nullptr)
            apply(message);
    });
    return true;
}

void MaxMspOscHelpAndStatus::SetTitles(kvx::String const& help, kvx::String const& status, kvx::String const& snapshot)
{
    helpWindow.SetTitle(help);
    statusWindow.SetTitle(status);
    snapshotWindow.SetTitle(snapshot);
}

bool MaxMspOscHelpAndStatus::apply(kvx::OscMessage const& message)
{
    Word const word = GetWord(message);
    std::vector<Step> const steps = stepsFor(message, word);
    // With Word::none there are no steps, so the help fallback only gives the reference a target.
    DocumentWindow& target = window(word == Word::none ? Word::help : word);
    for (Step const& step : steps) {
        switch (step.action) {
        case Action::open:
            target.SetVisibleAndToFront();
            break;
        case Action::close:
            target.Close();
            break;
        // Toggles on visibility: a shown window closes and a hidden one opens.
        case Action::openOrClose:
            if (target.isVisible())
                target.Close();
            else
                target.SetVisibleAndToFront();
            break;
        case Action::fontSize:
            setFontSize(word, step.number);
            break;
        case Action::floating:
            target.setAlwaysOnTop(step.toggle);
            break;
        case Action::hidesOnDeactivate:
            target.SetHidesOnDeactivate(step.toggle);
            break;
        case Action::copy:
            // Copies the status interface's state; without an argument the joining text is a new
            // line.
            statusWindow.GetPanel().GetInterface().GetStateAsOscBundle().CopyToClipboard(kvx::String::NewLine());
            break;
        case Action::copyJoinedWith:
            statusWindow.GetPanel().GetInterface().GetStateAsOscBundle().CopyToClipboard(step.text);
            break;
        }
    }
    // False when no entry matched, so the caller may pass the message on.
    return !steps.empty();
}

void MaxMspOscHelpAndStatus::OpenStatusWinwdow()
{
    statusWindow.SetVisibleAndToFront();
}

DocumentWindow& MaxMspOscHelpAndStatus::window(Word word) noexcept
{
    switch (word) {
    case Word::status:
        return statusWindow;
    case Word::snapshot:
        return snapshotWindow;
    default:
        return helpWindow;
    }
}

// Goes through each window's own panel type, which DocumentWindow does not expose.
void MaxMspOscHelpAndStatus::setFontSize(Word word, float size)
{
    switch (word) {
    case Word::status:
        statusWindow.GetPanel().SetFontSize(size);
        break;
    case Word::snapshot:
        snapshotWindow.GetPanel().SetFontSize(size);
        break;
    default:
        helpWindow.GetPanel().SetFontSize(size);
        break;
    }
}

} // namespace wimo
