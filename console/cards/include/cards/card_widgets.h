#pragma once

// Small widget helpers the card controllers share: check groups, radio
// boxes, the centre code on its LED label and the progress bars.

#include <QString>

class QObject;
class QProgressBar;
class QWidget;
class TCTLCheckGroup;

namespace Ui
{
class CardsPage;
}

namespace cards
{

// Item i of a check group; a missing group reads every item unchecked.
class CheckGroupAccess
{
public:
    explicit CheckGroupAccess(TCTLCheckGroup* group = nullptr) : group_(group) {}
    [[nodiscard]] bool itemChecked(int item) const;
    void setItemChecked(int item, bool checked);

private:
    TCTLCheckGroup* group_;
};

// The i of a widget named <group>_<i>; -1 when its name ends otherwise.
[[nodiscard]] int ItemIndex(const QObject* item);

// Index of the checked radio button <group>_<i> of a box; -1 when none.
[[nodiscard]] int RadioIndex(const QWidget* group);
void SetRadioIndex(QWidget* group, int index);

// The centre code shown on the tab's LED label, the LED coloured after it.
[[nodiscard]] QString CentreCode(const Ui::CardsPage& page);
void SetCentreCode(Ui::CardsPage& page, const QString& code);
// The LED coloured after the code shown.
void ColourCentreLed(Ui::CardsPage& page);

// One step more on a progress bar, never past its maximum.
void StepProgress(QProgressBar* bar);

} // namespace cards
