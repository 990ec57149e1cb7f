/*
 * Implements the searchable panel: a search field, sort toggle, reset button and counter sit in a
 * 28-pixel strip above a list. While the panel is visible a RefreshThread timer calls refresh
 * every 300 ms. refresh rebuilds the content through the virtual updateContent, where subclasses
 * build their lines and pass them to showLines. showLines filters the lines by the search words
 * and sets the counter. Typing in the search field rebuilds at once.
 */
#include "gui/OscInformationComponent.h"

#include "gui/ShortCuts.h"
#include "gui/WindowToolkit.h"

#include <algorithm>

namespace widgets {

namespace {

constexpr int refreshMilliseconds = 300;
constexpr int stripHeight = 28;

// Example: shown 3 of 10 while filtering gives "3 / 10 elements"; a total of 1 gives the singular.
kvx::String countText(unsigned long shown, unsigned long total, bool filtered)
{
    kvx::String text;
    if (filtered)
        text << kvx::String(shown) << " / ";
    text << kvx::String(total) << (total < 2 ? " element" : " elements");
    return text;
}

} // namespace

OscInformationComponent::RefreshThread::RefreshThread(OscInformationComponent& owner)
    : panel(owner)
{
    startTimer(refreshMilliseconds);
}

// Stopping the timer here keeps a callback from reaching a panel that is being destroyed.
OscInformationComponent::RefreshThread::~RefreshThread()
{
    stopTimer();
}

void OscInformationComponent::RefreshThread::timerCallback()
{
    panel.refresh();
}

OscInformationComponent::OscInformationComponent(kvx::OscInterface& anInterface)
    : oscInterface(anInterface)
    , countLabel(kvx::String())
    , sortToggle("sort")
    , resetButton("x")
{
    list.SetHeaderVisible(false);
    list.SetMultipleSelectionEnabled(true);
    list.SetClickingTogglesRowSelection(false);

    juce::Font const font = wimo::GetFont("Arial", "plain", 11);
    searchField.AddListener(this);
    searchField.SetFont(font);
    countLabel.SetFont(font);
    countLabel.JustifyRight();
    resetButton.SetFont(font);
    resetButton.SetTooltip("reset search field");
    resetButton.onClick = [this] { searchField.Reset(true); };
    sortToggle.SetFont(font);
    sortToggle.SetTooltip("sort alphabetically");
    sortToggle.onClick = [this] { updateContent(); };

    addAndMakeVisible(list);
    addAndMakeVisible(searchField);
    addAndMakeVisible(countLabel);
    addAndMakeVisible(resetButton);
    // Hidden until a subclass shows it; resized then gives it a width of 0.
    addChildComponent(sortToggle);

    // A virtual call during construction runs only this class's empty version, so subclasses must
    // call it again.
    updateContent();
    resetButton.setEnabled(!searchField.IsEmpty());
    setSize(600, 600);
}

OscInformationComponent::~OscInformationComponent()
{
    // The timer goes first, so no refresh runs during teardown.
    refreshThread.reset();
    searchField.GetEditor().removeListener(this);
}

void OscInformationComponent::SetFontSize(float size)
{
    list.SetFontSize(size);
}

void OscInformationComponent::visibilityChanged()
{
    // The timer exists only while the panel is visible, so hidden panels cost no refreshes.
    if (isVisible()) {
        if (refreshThread == nullptr)
            refreshThread = std::make_unique<RefreshThread>(*this);
    } else {
        refreshThread.reset();
    }
}

void OscInformationComponent::refresh()
{
    // A visible panel inside a hidden window is not showing, so nothing is rebuilt.
    if (!isShowing())
        return;
    resetButton.setEnabled(!searchField.IsEmpty());
    updateContent();
}

void OscInformationComponent::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::white.withAlpha(0.5f));
}

bool OscInformationComponent::keyPressed(juce::KeyPress const& key)
{
    if (wimo::ShortCuts::CorrespondsTo(key, wimo::ShortCuts::copy)) {
        kvx::StringArray const selected = list.GetSelected();
        // False lets the key go on to other handlers when nothing is selected.
        if (selected.IsEmpty())
            return false;
        juce::ModifierKeys const mods = juce::ModifierKeys::currentModifiers;
        // Shift or Ctrl puts one line per row; otherwise the rows are joined with commas.
        wimo::CopyTextToClipboard(selected.Flattened(mods.isShiftDown() || mods.isCtrlDown() ? "\n" : ", "));
        return true;
    }
    if (wimo::ShortCuts::CorrespondsTo(key, wimo::ShortCuts::increaseFontSize)) {
        list.IncrementFontSize();
        return true;
    }
    if (wimo::ShortCuts::CorrespondsTo(key, wimo::ShortCuts::decreaseFontSize)) {
        list.DecrementFontSize();
        return true;
    }
    return false;
}

void OscInformationComponent::resized()
{
    int const w = getWidth();
    int const h = getHeight();
    // Example: at width 600 the search field is 300 wide; with the sort toggle shown it sits at x
    // 320, the reset button at 382, and the counter from 400 to the right edge.
    int const searchWidth = std::min(w / 2, 300);
    int const sortWidth = sortToggle.isVisible() ? 50 : 0;
    searchField.setBounds(8, 4, searchWidth, 22);
    sortToggle.setBounds(searchWidth + 20, 6, sortWidth, 18);
    resetButton.setBounds(searchWidth + 32 + sortWidth, 6, 18, 18);
    int const labelX = searchWidth + 50 + sortWidth;
    countLabel.setBounds(labelX, 6, std::max(0, w - labelX), 18);
    list.setBounds(0, stripHeight, w, std::max(0, h - stripHeight));
}

void OscInformationComponent::updateContent()
{
}

void OscInformationComponent::showLines(kvx::StringArray const& lines)
{
    // Empty strings from repeated spaces are removed next, so "  " counts as no search.
    kvx::StringArray words = searchField.GetAllText(" ");
    words.RemoveEmptyStrings(true);
    unsigned long const total = lines.Size();
    if (words.IsEmpty()) {
        list.SetItems(lines);
        countLabel.SetText(countText(total, total, false), false);
        return;
    }
    // A line stays only when it contains every word, ignoring case: "foo bar" keeps lines holding
    // both.
    list.SetItems(lines.RetainItemsContainingEach(words, kvx::Case::insensitive));
    countLabel.SetText(countText(list.GetNumRows(), total, true), false);
}

// Each edit rebuilds at once rather than waiting for the next timer tick.
void OscInformationComponent::textEditorTextChanged(juce::TextEditor&)
{
    updateContent();
}

} // namespace widgets
