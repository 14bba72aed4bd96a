// The reader list: item texts, the duplicate rule, names, columns and the dialog.
#include "readers/readers.h"

#include <gtest/gtest.h>

namespace
{

// A link is either a kLink constant or a serial port number, so reader(3, 3) is on com 3.
TLecteur reader(TReaderLink link, int number, const QString& ip = {}, const QString& name = {},
                bool fmi = false)
{
    TLecteur r;
    r.Link = link;
    r.Number = number;
    r.Ip = ip;
    r.Name = name;
    r.Fmi = fmi;
    return r;
}

// Each link has its own form: IP shows the address, com shows only the port and number, and usb
// shows the name in parentheses. " (fmi)" is added only when withFmi is set, and kLinkNone has no
// text.
TEST(ReaderItemText, EachLinkHasItsForm)
{
    struct Case {
        TLecteur r;
        bool withFmi;
        const char* text;
    };
    const Case cases[] = {
        {reader(kLinkIp, 5, "10.1.2.7"), true, "IP - lecteur 5 (10.1.2.7)"},
        {reader(3, 3), true, "com 3 - lecteur 3"},
        {reader(123, 12), true, "com 123 - lecteur 12"},
        {reader(kLinkUsb, 1, {}, "mini"), true, "usb - lecteur 1 (mini)"},
        {reader(kLinkUsb, 129, {}, "Q6/7", true), true, "usb - lecteur 129 (Q6/7) (fmi)"},
        {reader(kLinkIp, 5, "10.1.2.7", {}, true), true, "IP - lecteur 5 (10.1.2.7) (fmi)"},
        {reader(4, 2, {}, {}, true), true, "com 4 - lecteur 2 (fmi)"},
        // the reader dialog writes its items without the suffix
        {reader(4, 2, {}, {}, true), false, "com 4 - lecteur 2"},
        // no list form for "no link"
        {reader(kLinkNone, 2), true, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReaderItemText(c.r, c.withFmi), QString::fromUtf8(c.text)) << c.text;
}

class ReaderListTest : public ::testing::Test
{
protected:
    Readers list;
};

// Duplicates are judged on item text alone. An existing text selects that item instead of adding
// it and leaves its entry as it was, Mini included. selectionChanged is set only when the
// selection actually moves.
TEST_F(ReaderListTest, SameTextTwiceAddsOnceAndSelectsTheFirst)
{
    const auto first = list.AddReaderEntry(kLinkIp, 5, "10.1.2.7", "Q6/7 IP", {}, false, false);
    list.AddReaderEntry(3, 1, {}, "Q6/7", {}, false, false);
    EXPECT_EQ(first.outcome, Readers::AddOutcome::Added);
    EXPECT_EQ(list.selectedIndex(), -1);

    const auto again = list.AddReaderEntry(kLinkIp, 5, "10.1.2.7", "another name", {}, true, false);
    EXPECT_EQ(again.outcome, Readers::AddOutcome::Selected);
    EXPECT_EQ(again.index, 0);
    EXPECT_TRUE(again.selectionChanged);
    EXPECT_EQ(list.selectedIndex(), 0);
    // the reply of the query that selection starts names the same reader
    EXPECT_FALSE(list.AddReaderEntry(kLinkIp, 5, "10.1.2.7", "Q6/7 IP", {}, false, false).selectionChanged);
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.items().size(), 2);
    EXPECT_EQ(list.entry(0).Name, "Q6/7 IP"); // entry left unchanged
    EXPECT_FALSE(list.entry(0).Mini);

    // The FMI suffix makes another text: that reader is listed once more.
    const auto fmi = list.AddReaderEntry(kLinkIp, 5, "10.1.2.7", "Q6/7 IP", {}, false, true);
    EXPECT_EQ(fmi.outcome, Readers::AddOutcome::Added);
    EXPECT_EQ(list.items().last(), "IP - lecteur 5 (10.1.2.7) (fmi)");
}

// Names are cut to 15 characters, so the 24-letter name keeps ABCDEFGHIJKLMNO; the MAC, Mini and
// Fmi are stored as given.
TEST_F(ReaderListTest, EntryKeepsWhatWasGivenAndCutsTheName)
{
    const QString name24 = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWX");
    list.AddReaderEntry(kLinkUsb, 1, {}, name24, "00:20:4A:01:02:03", true, true);
    ASSERT_EQ(list.count(), 1);
    const TLecteur& e = list.entry(0);
    EXPECT_EQ(e.Name, "ABCDEFGHIJKLMNO");
    EXPECT_EQ(e.Number, 1);
    EXPECT_TRUE(e.Mini);
    EXPECT_TRUE(e.Fmi);
    EXPECT_EQ(e.Link, kLinkUsb);
    EXPECT_EQ(e.Mac, "00:20:4A:01:02:03");
    EXPECT_EQ(list.items().first(), "usb - lecteur 1 (ABCDEFGHIJKLMNO) (fmi)");
}

// Renaming needs a selection and sets the name to mini with Mini on. Only the usb form shows the
// name, so the com and IP items read the same afterwards. The fmi suffix survives the rename.
TEST_F(ReaderListTest, MiniRenameKeepsTheFormOfItsLink)
{
    struct Case {
        TReaderLink link;
        int number;
        const char* ip;
        bool fmi;
        const char* before;
        const char* after;
    } cases[] = {
        {kLinkUsb, 1, "", false, "usb - lecteur 1 (Q6/7)", "usb - lecteur 1 (mini)"},
        {kLinkUsb, 1, "", true, "usb - lecteur 1 (Q6/7) (fmi)", "usb - lecteur 1 (mini) (fmi)"},
        {3, 4, "", false, "com 3 - lecteur 4", "com 3 - lecteur 4"},
        {kLinkIp, 2, "192.168.1.20", false, "IP - lecteur 2 (192.168.1.20)", "IP - lecteur 2 (192.168.1.20)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        Readers list;
        const QString name = c.link == kLinkIp ? QStringLiteral("Q6/7 IP") : QStringLiteral("Q6/7");
        list.AddReaderEntry(c.link, c.number, QString::fromLatin1(c.ip), name, QString(), false, c.fmi);
        ASSERT_EQ(list.items().value(0), QString::fromLatin1(c.before));
        EXPECT_FALSE(list.renameSelectedToMini()); // nothing selected yet
        list.select(0);
        ASSERT_TRUE(list.renameSelectedToMini());
        EXPECT_EQ(list.items().value(0), QString::fromLatin1(c.after));
        EXPECT_EQ(list.selectedEntry()->Name, QStringLiteral("mini"));
        EXPECT_TRUE(list.selectedEntry()->Mini);
        EXPECT_EQ(list.selectedEntry()->Link, c.link);
        EXPECT_EQ(list.selectedEntry()->Number, c.number);
    }
}

// The chosen com reader stays selected although it moves up a place, and the copy taken before
// keeps all three entries.
TEST_F(ReaderListTest, UnpluggingUsbKeepsTheChosenReaderEvenWhenTheListIsShared)
{
    Readers list;
    list.AddReaderEntry(kLinkIp, 5, "10.0.0.5", "Q6/7 IP", QString(), false, false);
    list.AddReaderEntry(kLinkUsb, 1, QString(), "Q6/7", QString(), false, false);
    list.AddReaderEntry(3, 2, QString(), "Q6/7", QString(), false, false);
    list.select(2);
    const Readers copy = list; // a caller still holds the list while it waits
    list.removeUsbEntries();
    ASSERT_NE(list.selectedEntry(), nullptr);
    EXPECT_EQ(list.selectedEntry()->Link, 3);
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(copy.count(), 3);
}

TEST_F(ReaderListTest, NoLinkIsNotListed)
{
    // kLinkNone is refused outright, leaving both entries and items empty.
    const auto r = list.AddReaderEntry(kLinkNone, 1, {}, "Q6/7", {}, false, false);
    EXPECT_EQ(r.outcome, Readers::AddOutcome::Refused);
    EXPECT_TRUE(list.isEmpty());
    EXPECT_TRUE(list.items().isEmpty());
}

// Eight items fit one column and the ninth switches to two. clear empties the list, drops the
// selection and returns to one column.
TEST_F(ReaderListTest, TwoColumnsFromTheNinthItemOneAgainAfterClear)
{
    for (int n = 1; n <= 8; ++n)
        list.AddReaderEntry(n, n, {}, "Q6/7", {}, false, false);
    EXPECT_EQ(list.columns(), 1);
    list.AddReaderEntry(9, 9, {}, "Q6/7", {}, false, false);
    EXPECT_EQ(list.columns(), 2);

    list.select(4);
    list.clear();
    EXPECT_EQ(list.columns(), 1);
    EXPECT_EQ(list.count(), 0);
    EXPECT_TRUE(list.items().isEmpty());
    EXPECT_EQ(list.selectedIndex(), -1);
}

// The height is 22 per item plus 30, capped at memoTop minus groupTop minus 5: twenty items would
// need 470 but get 295.
TEST(ReaderListHeight, NeverAboveTheMemo)
{
    struct Case {
        int items, memoTop, groupTop, height;
    };
    const Case cases[] = {
        {1, 400, 100, 52},  // 22 + 30
        {9, 400, 100, 228}, // 22 * 9 + 30
        {9, 300, 100, 195}, // 300 - 100 - 5
        {20, 400, 100, 295},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Readers::GroupHeight(c.items, c.memoTop, c.groupTop), c.height) << c.items;
    EXPECT_EQ(Readers::ItemsHeight(20), 470); // the dialog's form: not capped
}

// ensureSelection returns -1 on an empty list, selects the first item when none is chosen, and
// otherwise keeps the current choice. Without a selection, modifyIndex is empty, setSelectedMini
// refuses and applyDialog(-1) adds nothing. Selecting past the end clears the selection.
TEST_F(ReaderListTest, SelectionRules)
{
    EXPECT_EQ(list.ensureSelection(), -1);
    EXPECT_EQ(list.selectedEntry(), nullptr);
    EXPECT_FALSE(list.modifyIndex().has_value());
    EXPECT_FALSE(list.setSelectedMini(true)); // "Mini" with nothing selected

    list.AddReaderEntry(2, 1, {}, "Q6/7", {}, false, false);
    list.AddReaderEntry(kLinkIp, 3, "10.0.0.9", "Q6/7 IP", {}, false, false);
    EXPECT_FALSE(list.modifyIndex().has_value()); // "modifier" does nothing without a selection
    EXPECT_EQ(list.applyDialog(-1, ReaderDialogData{}), -1);
    EXPECT_EQ(list.count(), 2);

    EXPECT_EQ(list.ensureSelection(), 0);
    list.select(1);
    EXPECT_EQ(list.ensureSelection(), 1);
    EXPECT_EQ(list.modifyIndex(), 1);
    EXPECT_TRUE(list.setSelectedMini(true));
    EXPECT_TRUE(list.entry(1).Mini);
    EXPECT_FALSE(list.entry(0).Mini);

    list.select(7);
    EXPECT_EQ(list.selectedIndex(), -1);
}

// A serial entry opens as Com with its port. Applying it as Usb turns the link into kLinkUsb, cuts
// the 21-character name to 15 and rebuilds the item text.
TEST_F(ReaderListTest, DialogOnASerialEntrySwitchedToUsb)
{
    list.AddReaderEntry(3, 4, {}, "Q6/7", {}, false, false);
    list.select(0);
    ReaderDialogData d = ReaderDialogFromEntry(list.entry(0));
    EXPECT_EQ(d.Comm, ReaderDialogData::Communication::Com);
    EXPECT_EQ(d.Port, 3);
    EXPECT_EQ(d.Nom, "Q6/7");
    EXPECT_EQ(d.Numero, 4);
    EXPECT_FALSE(DialogShowsIpEdit(d.Comm));
    EXPECT_TRUE(DialogShowsPortEdit(d.Comm));

    d.Comm = ReaderDialogData::Communication::Usb;
    d.Nom = QStringLiteral("Atelier du fond 24 c.");
    EXPECT_EQ(*list.modifyIndex(), 0);
    EXPECT_EQ(list.applyDialog(0, d), 0);
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.entry(0).Link, kLinkUsb);
    EXPECT_EQ(list.entry(0).Name, "Atelier du fond");
    EXPECT_EQ(list.items().first(), "usb - lecteur 4 (Atelier du fond)");
}

// addIndex points past the end, so applying there appends the reader and selects it. The dialog's
// Fmi is stored without a suffix in the item, and reading the entry back gives the same dialog
// data.
TEST_F(ReaderListTest, DialogAddsPastTheEndAndSelectsTheNewReader)
{
    list.AddReaderEntry(kLinkUsb, 1, {}, "mini", {}, true, true);
    ReaderDialogData d;
    d.Nom = "porte";
    d.Numero = 7;
    d.Fmi = true;
    d.Comm = ReaderDialogData::Communication::Ip;
    d.Ip = "192.168.1.50";
    d.Mac = "00:20:4A:01:02:03";
    EXPECT_EQ(list.applyDialog(list.addIndex(), d), 1);
    EXPECT_EQ(list.selectedIndex(), 1);
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.items().at(1), "IP - lecteur 7 (192.168.1.50)"); // no " (fmi)" from the dialog
    EXPECT_EQ(list.entry(1).Mac, "00:20:4A:01:02:03");
    EXPECT_EQ(list.entry(1).Link, kLinkIp);
    EXPECT_EQ(ReaderDialogFromEntry(list.entry(1)), d);

    // an index well past the end also adds
    EXPECT_EQ(list.applyDialog(10, ReaderDialogData{}), 2);
    // A default dialog is USB number 1 with an empty name, hence the empty parentheses.
    EXPECT_EQ(list.items().at(2), "usb - lecteur 1 ()");
}

// Port 0 is raised to 1, and values above the limits are cut to kDialogNumberMax and
// kDialogPortMax. In these rows the dialog opens when the first or the third flag is set.
TEST(ReaderDialog, FieldLimits)
{
    TLecteur e;
    ReaderDialogData d;
    d.Comm = ReaderDialogData::Communication::Com;
    d.Port = 0; // would name the USB link
    d.Numero = 300;
    ApplyReaderDialog(d, e);
    EXPECT_EQ(e.Link, 1);
    EXPECT_EQ(e.Number, kDialogNumberMax);
    d.Port = 999;
    ApplyReaderDialog(d, e);
    EXPECT_EQ(e.Link, kDialogPortMax);

    EXPECT_FALSE(CanOpenReaderDialog(false, false, false));
    EXPECT_TRUE(CanOpenReaderDialog(false, false, true));
    EXPECT_TRUE(CanOpenReaderDialog(true, false, false));

    const ReaderDialogData fresh;
    EXPECT_EQ(fresh.Comm, ReaderDialogData::Communication::Usb);
    EXPECT_EQ(fresh.Numero, 1);
    EXPECT_EQ(fresh.Port, 1);
}

TEST(ReaderDialog, IpEditColourFollowsTheThirdOctet)
{
    struct Case {
        const char* typed;
        const char* own;
        bool warns;
    };
    const Case cases[] = {
        {"192.168.1.50", "192.168.1.20", false}, {"192.168.2.50", "192.168.1.20", true},
        {"10.0.1.1", "192.168.1.20", false},                               // only the third octet is compared
        {"192.168.1", "192.168.1.20", true},                               // unreadable: 255
        {"192.168.255.3", "192.168.1.20", true}, {"1.2.255.3", "", false}, // both unreadable or 255
    };
    for (const auto& c : cases)
        EXPECT_EQ(IpEditWarns(c.typed, c.own), c.warns) << c.typed << " / " << c.own;
}

// Items and entries are removed together, so the IP reader drops from index 3 to 1 and its
// selection follows. When the selected entry is itself USB, the selection is cleared.
TEST_F(ReaderListTest, UsbRemovalKeepsItemsAndEntriesTogether)
{
    list.AddReaderEntry(kLinkUsb, 1, {}, "mini", {}, true, false);
    list.AddReaderEntry(4, 2, {}, "Q6/7", {}, false, false);
    list.AddReaderEntry(kLinkUsb, 129, {}, "Q6/7", {}, false, false);
    list.AddReaderEntry(kLinkIp, 3, "10.0.0.9", "Q6/7 IP", {}, false, false);
    list.select(3);
    list.removeUsbEntries();
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.items(), (QStringList{"com 4 - lecteur 2", "IP - lecteur 3 (10.0.0.9)"}));
    EXPECT_EQ(list.entry(1).Ip, "10.0.0.9");
    EXPECT_EQ(list.selectedIndex(), 1);

    list.AddReaderEntry(kLinkUsb, 1, {}, "mini", {}, true, false);
    list.select(2);
    list.removeUsbEntries();
    EXPECT_EQ(list.selectedIndex(), -1);
}

} // namespace

TEST_F(ReaderListTest, ModuleMovedToANewAddress)
{
    list.AddReaderEntry(kLinkIp, 5, "10.1.2.7", {}, {}, false, false);
    list.AddReaderEntry(kLinkIp, 6, "10.1.2.70", {}, {}, false, false);
    list.AddReaderEntry(kLinkIp, 7, "10.1.2.7", {}, {}, false, true);

    list.replaceAddress("10.1.2.7", "10.1.9.9"); // no reader chosen: nothing moves
    EXPECT_EQ(list.entry(0).Ip, "10.1.2.7");

    list.select(0);
    list.replaceAddress("10.1.2.7", "10.1.9.9");
    EXPECT_EQ(list.items(), (QStringList{"IP - lecteur 5 (10.1.9.9)", "IP - lecteur 6 (10.1.2.70)",
                                         "IP - lecteur 7 (10.1.2.7) (fmi)"}));
    EXPECT_EQ(list.entry(0).Ip, "10.1.9.9");
    EXPECT_EQ(list.entry(1).Ip, "10.1.2.70"); // only the same address
    EXPECT_EQ(list.entry(2).Ip, "10.1.9.9");
}
