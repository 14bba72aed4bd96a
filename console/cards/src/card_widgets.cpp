// Widget helpers of the card controllers.
#include "cards/card_widgets.h"

#include "cards/client_card.h"

#include "controls/ctl_check_group.h"
#include "controls/ctl_led.h"

#include "ui_cards_page.h"

#include <QProgressBar>
#include <QRadioButton>

namespace cards
{

bool CheckGroupAccess::itemChecked(int item) const
{
    // A null group reads as unchecked, and the setter then does nothing.
    return group_ && group_->GetItemChecked(item);
}

void CheckGroupAccess::setItemChecked(int item, bool checked)
{
    if (group_)
        group_->SetItemChecked(item, checked);
}

int ItemIndex(const QObject* item)
{
    // Returns the number after the last '_' of the object name, so "rb_3" gives 3. A name without
    // a trailing number gives -1.
    bool ok = false;
    const int i = item->objectName().section(QLatin1Char('_'), -1).toInt(&ok);
    return ok ? i : -1;
}

int RadioIndex(const QWidget* group)
{
    if (!group)
        return -1;
    // Returns the index of the first checked radio button found anywhere under the group.
    for (const QRadioButton* b : group->findChildren<QRadioButton*>())
        if (b->isChecked())
            return ItemIndex(b);
    return -1;
}

void SetRadioIndex(QWidget* group, int index)
{
    if (!group)
        return;
    // Every button whose index matches is checked; with no match, the selection is left as it was.
    for (QRadioButton* b : group->findChildren<QRadioButton*>())
        if (ItemIndex(b) == index)
            b->setChecked(true);
}

QString CentreCode(const Ui::CardsPage& page)
{
    return page.eCentre->Caption();
}

void SetCentreCode(Ui::CardsPage& page, const QString& code)
{
    page.eCentre->SetCaption(code);
    ColourCentreLed(page);
}

void ColourCentreLed(Ui::CardsPage& page)
{
    page.eCentre->LED()->SetActiveColor(CentreLedColour(CentreCode(page)));
}

void StepProgress(QProgressBar* bar)
{
    // The value is clamped, so extra ticks past the maximum leave the bar full.
    bar->setValue(std::min(bar->value() + 1, bar->maximum()));
}

} // namespace cards
