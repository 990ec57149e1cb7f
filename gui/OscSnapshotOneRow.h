#pragma once

#include "gui/Component.h"
#include "gui/Label.h"
#include "gui/PushButton.h"
#include "gui/TextEditor.h"
#include "osc/OscSnapshotManager.h"

#include <memory>

namespace widgets {

class OscSnapshotRows;

// One snapshot slot: its number, its title (committed at every keystroke),
// and the buttons that store, recall, delete, export and copy it.
class OscSnapshotOneRow : public wimo::Component,
                          private juce::Button::Listener,
                          private juce::TextEditor::Listener {
public:
    explicit OscSnapshotOneRow(OscSnapshotRows& owner);
    ~OscSnapshotOneRow() override;

    // Recall, delete, export and copy are enabled only for a stored snapshot.
    void Set(kvx::OscSnapshotManager::OneSnapshot const& snapshot, bool notify);
    void SetBackground(juce::Colour colour);
    // The position of the snapshot this row shows, or -1 when the manager no
    // longer has it; ask under the manager's lock.
    long GetSnapshotPosition() const;

    void paint(juce::Graphics& g) override;
    void resized() override;

    Label& GetNumberLabel() noexcept { return numberLabel; }
    TextEditor& GetTitleEditor() noexcept { return titleEditor; }
    PushButton& GetStoreButton() noexcept { return storeButton; }
    PushButton& GetRecallButton() noexcept { return recallButton; }
    PushButton& GetDeleteButton() noexcept { return deleteButton; }
    PushButton& GetExportButton() noexcept { return exportButton; }
    PushButton& GetCopyButton() noexcept { return copyButton; }
    // What the export does once its dialog named a file: the shown snapshot's
    // content written there as a text bundle file (".txt" added when the name
    // has none); a failure is reported by the object, never thrown.
    void ExportTo(juce::File const& chosen);
    // The export's file dialog while it is open.
    juce::FileChooser* GetFileChooser() noexcept { return fileChooser.get(); }

private:
    void buttonClicked(juce::Button* button) override;
    void textEditorTextChanged(juce::TextEditor& editor) override;
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;
    void textEditorFocusLost(juce::TextEditor& editor) override;

    // False when telling the listeners deleted this row: the caller must not touch it then.
    bool commitTitle();
    void exportSnapshot();
    void saveExport(juce::File const& chosen, unsigned int index);

    OscSnapshotRows& owner;
    // The number of the snapshot shown, 0 before the first Set.
    unsigned int shownIndex = 0;
    juce::Colour background = juce::Colours::transparentWhite;
    Label numberLabel;
    TextEditor titleEditor;
    PushButton storeButton;
    PushButton recallButton;
    PushButton deleteButton;
    PushButton exportButton;
    PushButton copyButton;
    std::unique_ptr<juce::FileChooser> fileChooser;
};

} // namespace widgets
