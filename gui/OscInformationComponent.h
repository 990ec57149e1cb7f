#pragma once

#include "common/StringArray.h"
#include "gui/Component.h"
#include "gui/Label.h"
#include "gui/PushButton.h"
#include "gui/SearchField.h"
#include "gui/TableListBox.h"
#include "gui/ToggleTextButton.h"
#include "gui/TooltipWindow.h"
#include "osc/OscInterface.h"

#include <memory>

namespace widgets {

// A searchable list of text lines about an OSC interface that rebuilds itself
// every 300 ms while it is on screen. Subclasses decide which lines. The
// interface is only read, never changed, and must outlive the panel.
class OscInformationComponent : public wimo::Component, private juce::TextEditor::Listener {
public:
    explicit OscInformationComponent(kvx::OscInterface& oscInterface);
    ~OscInformationComponent() override;

    void SetFontSize(float size);

    void visibilityChanged() override;
    void paint(juce::Graphics& g) override;
    // Copy of the selected lines, larger and smaller list font.
    bool keyPressed(juce::KeyPress const& key) override;
    void resized() override;

    // Recomputes the lines and the counter; empty here.
    virtual void updateContent();

    kvx::OscInterface& GetInterface() noexcept { return oscInterface; }
    TableListBox& GetList() noexcept { return list; }
    SearchField& GetSearchField() noexcept { return searchField; }
    Label& GetCountLabel() noexcept { return countLabel; }
    ToggleTextButton& GetSortToggle() noexcept { return sortToggle; }
    PushButton& GetResetButton() noexcept { return resetButton; }
    bool IsRefreshing() const noexcept { return refreshThread != nullptr; }

protected:
    // The lines matching every search word, and the counter.
    void showLines(kvx::StringArray const& lines);

    kvx::OscInterface& oscInterface;

private:
    // A timer of the message loop, despite its name.
    class RefreshThread : private juce::Timer {
    public:
        explicit RefreshThread(OscInformationComponent& panel);
        ~RefreshThread() override;

    private:
        void timerCallback() override;
        OscInformationComponent& panel;
    };

    void textEditorTextChanged(juce::TextEditor& editor) override;
    void refresh();

    TableListBox list;
    SearchField searchField;
    Label countLabel;
    ToggleTextButton sortToggle;
    juce::SharedResourcePointer<TooltipWindow> tooltipWindow;
    PushButton resetButton;
    std::unique_ptr<RefreshThread> refreshThread;
};

} // namespace widgets
