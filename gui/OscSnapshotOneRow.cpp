/*
 * Shows one snapshot slot of the owner's manager and turns edits and clicks on it into manager
 * calls. Every action first finds the slot again by the number the row shows, under the manager's
 * lock, because the list may have changed since the row was last set. The title is written through
 * at every change. Any manager call that tells the listeners may delete this row, so commitTitle
 * and buttonClicked check for that before touching members, and each action ends in the owner's
 * Update. Export opens an asynchronous file dialog and writes the content outside the lock.
 */
#include "gui/OscSnapshotOneRow.h"

#include "concurrency/ScopedLock.h"
#include "files/File.h"
#include "gui/OscSnapshotRows.h"
#include "gui/WindowToolkit.h"

#include <exception>

namespace widgets {

OscSnapshotOneRow::OscSnapshotOneRow(OscSnapshotRows& rowsOwner)
    : owner(rowsOwner)
    , numberLabel(kvx::String())
    , titleEditor(kvx::String())
    , storeButton("store")
    , recallButton("recall")
    , deleteButton("x")
    , exportButton("export")
    , copyButton("copy")
{
    juce::Font const font = wimo::GetFont("Arial", "plain", 13);
    numberLabel.SetFont(font);
    titleEditor.setFont(font);
    titleEditor.setColour(juce::TextEditor::outlineColourId, juce::Colours::white.withAlpha(0.5f));
    titleEditor.setMultiLine(false, false);
    titleEditor.setReturnKeyStartsNewLine(false);
    titleEditor.setTabKeyUsedAsCharacter(false);
    titleEditor.addListener(this);

    storeButton.SetTooltip("store snapshot in the current slot");
    recallButton.SetTooltip("recall snapshot from the current slot");
    deleteButton.SetTooltip("delete the slot");
    exportButton.SetTooltip("export snapshort (to file)");
    copyButton.SetTooltip("copy to clipboard");
    // The delete button gets no listener here: the owning rows listen to it when they add the row.
    for (PushButton* button : {&storeButton, &recallButton, &exportButton, &copyButton})
        button->addListener(this);

    addAndMakeVisible(numberLabel);
    addAndMakeVisible(titleEditor);
    for (PushButton* button : {&storeButton, &recallButton, &deleteButton, &exportButton, &copyButton})
        addAndMakeVisible(button);
    // The owner's resized later gives the row its real bounds.
    setSize(450, 30);
}

OscSnapshotOneRow::~OscSnapshotOneRow()
{
    titleEditor.removeListener(this);
}

void OscSnapshotOneRow::Set(kvx::OscSnapshotManager::OneSnapshot const& snapshot, bool notify)
{
    shownIndex = snapshot.index;
    // For snapshot number 3 the label reads "/3".
    numberLabel.SetText("/" + kvx::String(snapshot.index), false);
    titleEditor.SetText(snapshot.title, notify);
    // Store stays enabled for an empty slot, while the other four buttons need stored content to
    // act on.
    bool const stored = snapshot.content.IsNotEmpty();
    for (PushButton* button : {&recallButton, &deleteButton, &exportButton, &copyButton})
        button->setEnabled(stored);
}

void OscSnapshotOneRow::SetBackground(juce::Colour colour)
{
    // An unchanged colour skips the repaint.
    if (colour == background)
        return;
    background = colour;
    repaint();
}

void OscSnapshotOneRow::paint(juce::Graphics& g)
{
    g.fillAll(background);
}

void OscSnapshotOneRow::resized()
{
    // A one-pixel margin above and below, so a 22-pixel row gives 20-pixel widgets. Columns run
    // label 1–26, title 28–158, store 160–205, recall 207–252 and delete 254–279, then a 10-pixel
    // gap before export 289–334 and copy 336–381.
    int const h = getHeight() - 2;
    numberLabel.setBounds(1, 1, 25, h);
    titleEditor.setBounds(28, 1, 130, h);
    storeButton.setBounds(160, 1, 45, h);
    recallButton.setBounds(207, 1, 45, h);
    deleteButton.setBounds(254, 1, 25, h);
    exportButton.setBounds(289, 1, 45, h);
    copyButton.setBounds(336, 1, 45, h);
}

long OscSnapshotOneRow::GetSnapshotPosition() const
{
    // The number the row shows names its snapshot even when another thread
    // has added or removed snapshots since the rows were last brought in line.
    int64_t const at = owner.GetManager().GetIndices().IndexOf(shownIndex);
    // Any negative result of IndexOf becomes -1.
    return at < 0 ? -1 : static_cast<long>(at);
}

bool OscSnapshotOneRow::commitTitle()
{
    kvx::OscSnapshotManager& manager = owner.GetManager();
    // The lock is held from the lookup to the use, so the position stays valid while it is used.
    kvx::ScopedLock const hold(manager.GetLock());
    long const at = GetSnapshotPosition();
    if (at < 0)
        return true;
    // This pointer becomes null if the call below deletes the component.
    juce::Component::SafePointer<OscSnapshotOneRow> const self(this);
    manager.SetSnapshotTitle(static_cast<unsigned long>(at), titleEditor.GetText());
    // Telling the listeners may have rebuilt the rows, this one included.
    if (self == nullptr)
        return false;
    // The position is looked up again because the listeners may have changed the list. The editor
    // then shows the title as the manager now holds it, without notifying, so this does not
    // re-enter textEditorTextChanged.
    long const now = GetSnapshotPosition();
    if (now >= 0)
        titleEditor.SetText(manager.GetSnapshotTitle(static_cast<unsigned long>(now)), false);
    return true;
}

void OscSnapshotOneRow::textEditorTextChanged(juce::TextEditor&)
{
    // Keystrokes, Return, Escape and focus loss all commit the same way. The result is ignored
    // because nothing here touches the row afterwards.
    commitTitle();
}

void OscSnapshotOneRow::textEditorReturnKeyPressed(juce::TextEditor&)
{
    commitTitle();
}

void OscSnapshotOneRow::textEditorEscapeKeyPressed(juce::TextEditor&)
{
    commitTitle();
}

void OscSnapshotOneRow::textEditorFocusLost(juce::TextEditor&)
{
    commitTitle();
}

void OscSnapshotOneRow::buttonClicked(juce::Button* button)
{
    // A title change, a store and a recall tell the listeners, which may
    // delete this very row: after each only the owner is used.
    OscSnapshotRows& rows = owner;
    // The title is committed before any button acts, so a click keeps a pending edit. If that
    // commit deleted the row, only the owner is refreshed.
    if (!commitTitle()) {
        rows.Update();
        return;
    }
    if (button == &exportButton) {
        // Export takes no lock here: its dialog answers later, and the content is fetched only
        // once a file is chosen.
        exportSnapshot();
    } else {
        kvx::OscSnapshotManager& manager = rows.GetManager();
        kvx::ScopedLock const hold(manager.GetLock());
        // If the slot was deleted elsewhere meanwhile, the click only refreshes the rows.
        long const at = GetSnapshotPosition();
        if (at >= 0) {
            unsigned long const p = static_cast<unsigned long>(at);
            if (button == &storeButton) {
                manager.StoreSnaphot(p);
            } else if (button == &recallButton) {
                manager.RecallSnaphot(p);
            } else if (button == &copyButton) {
                kvx::OscBundle const& content = manager.GetSnapshotContent(p);
                // With Shift or Ctrl each message goes on its own line in the clipboard; otherwise
                // messages are joined with a comma and a space.
                juce::ModifierKeys const mods = juce::ModifierKeys::currentModifiers;
                if (content.IsNotEmpty())
                    content.CopyToClipboard(mods.isShiftDown() || mods.isCtrlDown() ? "\n" : ", ");
            }
        }
    }
    // Every row and the row count are refreshed, whichever button was clicked.
    rows.Update();
}

void OscSnapshotOneRow::exportSnapshot()
{
    // The chooser is kept as a member so it lives until its callback resets it.
    fileChooser = std::make_unique<juce::FileChooser>(
        "Select a shortcut file...", juce::File::getSpecialLocation(juce::File::userHomeDirectory), "*.txt", true,
        false, this);
    int const flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                      | juce::FileBrowserComponent::warnAboutOverwriting;
    // The dialog answers later; by then the snapshot is found again by its
    // number, which deleting other snapshots does not change.
    unsigned int const index = shownIndex;
    fileChooser->launchAsync(flags, [this, index](juce::FileChooser const& chooser) {
        juce::File const chosen = chooser.getResult();
        // A cancelled dialog gives an empty File, and nothing is written then.
        if (chosen != juce::File())
            saveExport(chosen, index);
        // After this, GetFileChooser returns null again.
        fileChooser.reset();
    });
}

void OscSnapshotOneRow::ExportTo(juce::File const& chosen)
{
    // This takes the same path as the dialog's callback, with the number the row shows now.
    saveExport(chosen, shownIndex);
}

void OscSnapshotOneRow::saveExport(juce::File const& chosen, unsigned int index)
{
    kvx::OscSnapshotManager& manager = owner.GetManager();
    kvx::OscBundle content;
    {
        kvx::ScopedLock const hold(manager.GetLock());
        int64_t const at = manager.GetIndices().IndexOf(index);
        if (at < 0)
            return;
        content = manager.GetSnapshotContent(static_cast<unsigned long>(at));
    }
    // Empty content writes no file and reports nothing.
    if (content.IsEmpty())
        return;
    // A failure goes where every other failure of the object is shown.
    kvx::String const what = "when exporting snapshot " + kvx::String(index);
    try {
        kvx::File const file(wimo::FromJuceString(chosen.getFullPathName()));
        // A file already at that path is moved to the trash. A false result and a thrown exception
        // both become an error message, such as "when exporting snapshot 4. Reason: …".
        if (!content.SaveAsTextFile(file, kvx::Overwrite::MoveOldToTrash, "\n"))
            owner.GetInterface().SendError(what);
    } catch (std::exception const& e) {
        owner.GetInterface().SendError(what + ". Reason: " + e.what());
    }
}

} // namespace widgets
