#include "controls/ctl_global_container.h"

namespace
{

TCTLContainer* gContainer = nullptr;

} // namespace

TCTLContainer::TCTLContainer(QObject* owner)
    : QObject(owner), bitmapList_(new TCTLBitmapList(this)), imageList_(new TCTLImageList(this)),
      stringList_(new TCTLStringList(this)), waveList_(new TCTLWaveList(this))
{
    const auto changed = [this](QObject* sender) {
        if (onChange_)
            onChange_(sender);
    };
    bitmapList_->SetOnChange(changed);
    imageList_->SetOnChange(changed);
    stringList_->SetOnChange(changed);
    waveList_->SetOnChange(changed);
}

TCTLContainer::~TCTLContainer()
{
    for (TCTLCustomContainer* list :
         std::initializer_list<TCTLCustomContainer*>{bitmapList_, imageList_, stringList_, waveList_}) {
        list->SetOnChange({});
        delete list;
    }
}

void CreateGlobalContainer()
{
    if (!gContainer)
        gContainer = new TCTLContainer;
}

void FreeGlobalContainer()
{
    delete std::exchange(gContainer, nullptr);
}

TCTLContainer* GlobalContainer()
{
    return gContainer;
}

bool IsInternalList(const TCTLCustomImageList* list)
{
    return list && gContainer && (list == gContainer->BitmapList() || list == gContainer->ImageList());
}

QString WriteInternalList(const TCTLCustomImageList* list)
{
    if (!IsInternalList(list))
        return {};
    return QString::fromLatin1(ctl::ContainerMagic(list->ContainerType()));
}

TCTLCustomImageList* ReadInternalList(const QString& text)
{
    if (!gContainer)
        return nullptr;
    if (text == QLatin1String(ctl::ContainerMagic(ctBitmapList)))
        return gContainer->BitmapList();
    if (text == QLatin1String(ctl::ContainerMagic(ctImageList)))
        return gContainer->ImageList();
    return nullptr;
}
