/*
 * Keeps one process-wide TCTLContainer, which owns a bitmap list, an image list, a string list and
 * a wave list. CreateGlobalContainer and FreeGlobalContainer manage its lifetime. While designing,
 * changes in another container's lists are copied into the global lists of the same type. The
 * internal image lists are also written and read back as ContainerMagic strings, so a reference to
 * one of them can be stored as text.
 */
#include "controls/ctl_global_container.h"

namespace
{

TCTLContainer* gContainer = nullptr;

} // namespace

TCTLContainer::TCTLContainer(QObject* owner)
    : TCTLBaseController(owner), bitmapList_(new TCTLBitmapList(this)), imageList_(new TCTLImageList(this)),
      stringList_(new TCTLStringList(this)), waveList_(new TCTLWaveList(this))
{
    // Each list's OnChange captures the list itself, so listChanged knows which of the four
    // changed.
    for (TCTLCustomContainer* list : lists())
        list->OnChange = [this, list](QObject*) { listChanged(list); };
}

void TCTLContainer::listChanged(TCTLCustomContainer* list)
{
    // While designing, another container's lists are copied into the global one.
    if (IsDesigning() && gContainer && gContainer != this) {
        // Lists are matched by ContainerType, so each changed list is copied only into the global
        // list of the same type.
        for (TCTLCustomContainer* global : gContainer->lists())
            if (global->ContainerType() == list->ContainerType())
                global->Assign(*list);
    }
    ChangeFromLink(list);
}

TCTLContainer::~TCTLContainer()
{
    // OnChange is cleared before each delete, so tearing down a list cannot call listChanged on a
    // container that is half destroyed.
    for (TCTLCustomContainer* list : lists()) {
        list->OnChange = {};
        delete list;
    }
}

void CreateGlobalContainer()
{
    // Calling this again while a container exists keeps the existing one.
    if (!gContainer)
        gContainer = new TCTLContainer;
}

void FreeGlobalContainer()
{
    // The pointer is set to null before the delete runs, so code reached during the teardown sees
    // no global container.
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

// Returns an empty string for null or for any list other than the two global image lists.
// ReadInternalList turns the result back into the same list.
QString WriteInternalList(const TCTLCustomImageList* list)
{
    if (!IsInternalList(list))
        return {};
    return QString::fromLatin1(ctl::ContainerMagic(list->ContainerType()));
}

// Returns null when there is no global container or when the text matches neither magic string.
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
