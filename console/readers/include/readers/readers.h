#pragma once

// The reader list: the entries of Readers and the items of the radio group
// rgReader, kept together so that item i always belongs to entry i.

#include "readers/lecteur.h"
#include "readers/reader_dialog.h"

#include <QList>
#include <QStringList>

#include <optional>

class Readers
{
public:
    enum class AddOutcome {
        Added,    // item and entry appended: show the item, set height and columns
        Selected, // the item text was already there: it is selected
        Refused,  // a link without a list form (-2): nothing changes
    };
    struct AddResult {
        AddOutcome outcome = AddOutcome::Refused;
        int index = -1;
        // Selected moved the selection: the selection handler runs. Selecting
        // the item already selected runs nothing, as a click on it would not;
        // otherwise a listing reply for the selected reader would query it
        // again, and its reply again, without end.
        bool selectionChanged = false;
    };

    // TfPrincipale.AddReaderEntry: the item text carries " (fmi)" when fmi is
    // set; the name is cut to 15 characters. A text already listed selects
    // that item and leaves the entries unchanged. More than 8 items switch the
    // group to two columns.
    AddResult AddReaderEntry(TReaderLink link, int number, const QString& ip, const QString& name,
                             const QString& mac, bool mini, bool fmi);

    // Discovery start: entries and items emptied together, one column, no selection.
    void clear();

    [[nodiscard]] int count() const { return static_cast<int>(entries_.size()); }
    [[nodiscard]] bool isEmpty() const { return entries_.isEmpty(); }
    [[nodiscard]] const TLecteur& entry(int index) const { return entries_.at(index); }
    [[nodiscard]] const QList<TLecteur>& entries() const { return entries_; }
    [[nodiscard]] const QStringList& items() const { return items_; }
    [[nodiscard]] int columns() const { return columns_; }

    // The selected item, -1 for none. select() ignores indexes out of range
    // (they select nothing).
    [[nodiscard]] int selectedIndex() const { return selected_; }
    void select(int index);
    [[nodiscard]] const TLecteur* selectedEntry() const;
    // Selecting a reader: with items but none selected, the first is selected.
    // Returns the selected index, -1 when the list is empty.
    int ensureSelection();

    // "Mini" clicked: the selected entry's Mini; false when none is selected.
    bool setSelectedMini(bool mini);
    // The selected reader said it is a mini reader: it is named "mini" with its
    // Mini flag, and its item text is written again in the form of its own
    // link (only USB items show the name). False when none is selected.
    bool renameSelectedToMini();

    // Reader dialog targets: "ajouter" edits index count() (a new reader);
    // "modifier" edits the selected reader and does nothing without one.
    [[nodiscard]] int addIndex() const { return count(); }
    [[nodiscard]] std::optional<int> modifyIndex() const;

    // "OK" of the reader dialog for index: an index at or past the end appends
    // a new entry and item and selects it; an existing index is rewritten and
    // its item text replaced in place (without the " (fmi)" suffix). Returns
    // the entry's index, -1 for a negative index (nothing changes).
    int applyDialog(int index, const ReaderDialogData& data);

    // A module moved to another address: the selected item's text gets `to`
    // in place of the first `from` (case ignored), and every entry at `from`
    // gets `to`. Nothing changes without a selection.
    void replaceAddress(const QString& from, const QString& to);

    // USB reader removed: drops every USB entry with its item. The selection
    // follows its entry, or is cleared when that entry went.
    void removeUsbEntries();

    // Height of the group for itemCount items.
    [[nodiscard]] static int ItemsHeight(int itemCount) { return 22 * itemCount + 30; }
    // AddReaderEntry's height: never more than the space above the main memo less 5.
    [[nodiscard]] static int GroupHeight(int itemCount, int memoTop, int groupTop);

private:
    QList<TLecteur> entries_;
    QStringList items_;
    int selected_ = -1;
    int columns_ = 1;
};
