/*
 * Keeps the reader window's list as parallel lists of entries and display texts, plus a selected
 * index (-1 for none) and a column count. The methods shown append, replace and remove entries and
 * texts together, so index i of one matches index i of the other.
 */
#include "readers/readers.h"

#include <algorithm>

Readers::AddResult Readers::AddReaderEntry(TReaderLink link, int number, const QString& ip,
                                           const QString& name, const QString& mac, bool mini, bool fmi)
{
    TLecteur r;
    r.Name = CutReaderName(name);
    r.Number = number;
    r.Mini = mini;
    r.Fmi = fmi;
    r.Link = link;
    r.Ip = ip;
    r.Mac = mac;

    const QString text = ReaderItemText(r, true);
    if (text.isEmpty())
        return {AddOutcome::Refused, -1};

    // Duplicates are found by display text, so adding a reader already listed only selects it;
    // changed tells whether the selection moved.
    const qsizetype existing = items_.indexOf(text);
    if (existing >= 0) {
        const bool changed = selected_ != existing;
        selected_ = static_cast<int>(existing);
        return {AddOutcome::Selected, selected_, changed};
    }
    items_.append(text);
    entries_.append(r);
    // Past eight items the list uses two columns; only clear sets one column again.
    if (items_.size() > 8)
        columns_ = 2;
    return {AddOutcome::Added, count() - 1};
}

void Readers::clear()
{
    entries_.clear();
    items_.clear();
    selected_ = -1;
    columns_ = 1;
}

void Readers::select(int index)
{
    selected_ = index >= 0 && index < count() ? index : -1;
}

const TLecteur* Readers::selectedEntry() const
{
    return selected_ >= 0 ? &entries_.at(selected_) : nullptr;
}

int Readers::ensureSelection()
{
    if (isEmpty())
        return -1;
    if (selected_ < 0)
        selected_ = 0;
    return selected_;
}

bool Readers::setSelectedMini(bool mini)
{
    if (selected_ < 0)
        return false;
    entries_[selected_].Mini = mini;
    return true;
}

bool Readers::renameSelectedToMini()
{
    if (selected_ < 0)
        return false;
    TLecteur& r = entries_[selected_];
    r.Name = QStringLiteral("mini");
    r.Mini = true;
    // The text is rebuilt with the fmi mark, as AddReaderEntry builds it.
    items_[selected_] = ReaderItemText(r, true);
    return true;
}

std::optional<int> Readers::modifyIndex() const
{
    if (selected_ < 0)
        return std::nullopt;
    return selected_;
}

int Readers::applyDialog(int index, const ReaderDialogData& data)
{
    if (index < 0)
        return -1;
    // An index at or past the end appends and selects a new entry whose text, unlike
    // AddReaderEntry's, has no fmi mark and no duplicate check.
    if (index >= count()) {
        TLecteur r;
        ApplyReaderDialog(data, r);
        entries_.append(r);
        items_.append(ReaderItemText(r, false));
        selected_ = count() - 1;
        return selected_;
    }
    ApplyReaderDialog(data, entries_[index]);
    items_[index] = ReaderItemText(entries_[index], false);
    return index;
}

void Readers::replaceAddress(const QString& from, const QString& to)
{
    if (selected_ < 0 || selected_ >= count() || from.isEmpty())
        return;
    QString& item = items_[selected_];
    // Only the first case-insensitive match in the selected item's text is replaced, but every
    // entry whose Ip equals from exactly is changed, selected or not.
    const qsizetype at = item.indexOf(from, 0, Qt::CaseInsensitive);
    if (at >= 0)
        item.replace(at, from.size(), to);
    for (TLecteur& entry : entries_)
        if (entry.Ip == from)
            entry.Ip = to;
}

void Readers::removeUsbEntries()
{
    int newSelected = -1;
    QList<TLecteur> entries;
    QStringList items;
    for (int i = 0; i < count(); ++i) {
        if (entries_[i].Link == kLinkUsb)
            continue;
        // The selection follows its entry to its new index, or becomes -1 when the selected entry
        // was a USB one.
        if (i == selected_)
            newSelected = static_cast<int>(entries.size());
        entries.append(entries_[i]);
        items.append(items_[i]);
    }
    entries_ = entries;
    items_ = items;
    selected_ = newSelected;
}

int Readers::GroupHeight(int itemCount, int memoTop, int groupTop)
{
    // The group is as tall as its items need, capped to stop 5 units above the memo.
    return std::min(memoTop - groupTop - 5, ItemsHeight(itemCount));
}
