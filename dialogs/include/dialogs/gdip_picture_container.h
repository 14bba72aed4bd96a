#pragma once
// Named pictures for the mark-up text and the message dialog.
#include "dialogs/gdip_picture.h"

#include <QObject>
#include <memory>
#include <vector>

namespace dialogs
{

class TGDIPPictureContainer;

class TPictureItem
{
public:
    [[nodiscard]] TGDIPPicture& Picture() { return m_picture; }
    void SetPicture(const TGDIPPicture& p) { m_picture.Assign(&p); }
    QString Name;
    int Tag = 0;
    void Assign(const TPictureItem& other);

private:
    TGDIPPicture m_picture;
};

class TPictureCollection
{
public:
    explicit TPictureCollection(TGDIPPictureContainer* owner) : m_owner(owner) {}
    [[nodiscard]] TGDIPPictureContainer* Owner() const { return m_owner; }
    TPictureItem& Add();
    [[nodiscard]] int Count() const { return static_cast<int>(m_items.size()); }
    [[nodiscard]] TPictureItem& Items(int index) { return *m_items.at(static_cast<size_t>(index)); }
    void Delete(int index);
    void Clear() { m_items.clear(); }

private:
    TGDIPPictureContainer* m_owner;
    std::vector<std::unique_ptr<TPictureItem>> m_items;
};

class TGDIPPictureContainer : public QObject
{
public:
    explicit TGDIPPictureContainer(QObject* owner = nullptr) : QObject(owner) {}
    ~TGDIPPictureContainer() override = default;
    TGDIPPictureContainer(const TGDIPPictureContainer&) = delete;
    TGDIPPictureContainer& operator=(const TGDIPPictureContainer&) = delete;

    [[nodiscard]] TPictureCollection& Items() { return m_items; }
    // "1.0.0.0": the version number one byte at a time, most significant first.
    [[nodiscard]] QString Version() const;
    void SetVersion(const QString&) {} // read-only

    // The first picture whose name equals `name` with the letters a-z folded to
    // upper case; nullptr when there is none.
    [[nodiscard]] virtual TGDIPPicture* FindPicture(const QString& name);

private:
    TPictureCollection m_items{this};
};

// Upper case of the letters a to z only.
[[nodiscard]] QString AsciiUpper(const QString& s);

} // namespace dialogs
