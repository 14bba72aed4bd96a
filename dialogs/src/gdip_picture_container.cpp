/*
 * Keeps named pictures in an owning list and finds them by name. TPictureCollection holds each
 * item through a unique pointer, so the reference Add returns stays valid until that item is
 * deleted. FindPicture upper-cases only ASCII letters before comparing, so "Logo" matches "LOGO"
 * but accented letters must match exactly.
 */
#include "dialogs/gdip_picture_container.h"

#include <QStringList>

namespace dialogs
{

void TPictureItem::Assign(const TPictureItem& other)
{
    if (&other == this)
        return;
    Name = other.Name;
    Tag = other.Tag;
    m_picture.Assign(&other.m_picture);
}

TPictureItem& TPictureCollection::Add()
{
    m_items.push_back(std::make_unique<TPictureItem>());
    return *m_items.back();
}

void TPictureCollection::Delete(int index)
{
    // Out-of-range indices, including negative ones, are ignored.
    if (index >= 0 && index < Count())
        m_items.erase(m_items.begin() + index);
}

QString TGDIPPictureContainer::Version() const
{
    constexpr quint32 number = 0x01000000;
    QStringList parts;
    for (int shift = 24; shift >= 0; shift -= 8)
        parts << QString::number((number >> shift) & 0xFF);
    return parts.join(QLatin1Char('.'));
}

QString AsciiUpper(const QString& s)
{
    QString out = s;
    for (QChar& c : out)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - ('a' - 'A'));
    return out;
}

TGDIPPicture* TGDIPPictureContainer::FindPicture(const QString& name)
{
    const QString wanted = AsciiUpper(name);
    for (int i = 0; i < m_items.Count(); ++i) {
        TPictureItem& item = m_items.Items(i);
        if (AsciiUpper(item.Name) == wanted)
            return &item.Picture();
    }
    return nullptr;
}

} // namespace dialogs
