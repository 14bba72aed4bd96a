#pragma once

#include "controls/ctl_image_list.h"
#include "controls/ctl_lists.h"

#include <QObject>
#include <QString>

#include <array>

// One list of each kind (bitmaps, images, texts, sounds). The program holds
// one global instance; controls refer to its bitmap list or image list by
// the magic text of the list's container type.
class TCTLContainer : public TCTLBaseController
{
    Q_OBJECT

public:
    explicit TCTLContainer(QObject* owner = nullptr);
    ~TCTLContainer() override;

    [[nodiscard]] TCTLBitmapList* BitmapList() const { return bitmapList_; }
    [[nodiscard]] TCTLImageList* ImageList() const { return imageList_; }
    [[nodiscard]] TCTLStringList* StringList() const { return stringList_; }
    [[nodiscard]] TCTLWaveList* WaveList() const { return waveList_; }

private:
    void listChanged(TCTLCustomContainer* list);
    [[nodiscard]] std::array<TCTLCustomContainer*, 4> lists() const
    {
        return {bitmapList_, imageList_, stringList_, waveList_};
    }

    TCTLBitmapList* bitmapList_;
    TCTLImageList* imageList_;
    TCTLStringList* stringList_;
    TCTLWaveList* waveList_;
};

// The global container: created empty at start-up, freed at shutdown.
void CreateGlobalContainer();
void FreeGlobalContainer();
[[nodiscard]] TCTLContainer* GlobalContainer();

// A control's image list is stored by reference when it is the global bitmap
// list ("CTLBML30") or the global image list ("CTLIML30").
[[nodiscard]] bool IsInternalList(const TCTLCustomImageList* list);
// The reference text of the list; empty for any other list.
[[nodiscard]] QString WriteInternalList(const TCTLCustomImageList* list);
// The global list a reference text names; nullptr for any other text.
[[nodiscard]] TCTLCustomImageList* ReadInternalList(const QString& text);
