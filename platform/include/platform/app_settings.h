#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class QSettings;

namespace platform
{

// The application's own settings, those QSettings() gives for its
// organisation and application names, read afresh and bounded: each file
// QSettings() would read (the user's before the system's, the
// application's before the organisation's) is taken only when it is a
// regular file of at most kMaxFileBytes, read without blocking into a
// private copy, and the values come from those copies in the same order. A
// file that is not taken is set aside alone, with its reason; the others
// are read. A value that Qt would decode ("@Variant(...)", ...) is no value
// of ours: it is left out of the copy and set aside, the rest of its file
// read.
class AppSettings
{
public:
    static constexpr qint64 kMaxFileBytes = qint64(1) << 20;

    struct SetAside {
        QString file;
        QString why; // "pas un fichier ordinaire", "fichier trop grand (plus de 1 Mio)", ...
        friend bool operator==(const SetAside&, const SetAside&) = default;
    };
    // A line for the log and one for the status line.
    struct Note {
        QString log;
        QString status;
    };

    // Reads the files now.
    AppSettings();
    ~AppSettings();
    AppSettings(const AppSettings&) = delete;
    AppSettings& operator=(const AppSettings&) = delete;

    // The values read (an empty set when no file was taken).
    [[nodiscard]] const QSettings& values() const { return *values_; }
    [[nodiscard]] const QList<SetAside>& setAside() const { return setAside_; }
    // The files whose values were taken, in QSettings' order.
    [[nodiscard]] const QStringList& filesRead() const { return filesRead_; }
    // What to tell the user when files were set aside: each one and why,
    // then the files the settings were taken from (or that the defaults
    // stand). Empty when none was set aside.
    [[nodiscard]] QList<Note> notes() const;

    // The files QSettings() reads for this application, in its order.
    [[nodiscard]] static QStringList files();

private:
    QTemporaryDir copies_;
    std::unique_ptr<QSettings> values_;
    QList<SetAside> setAside_;
    QStringList filesRead_;
};

// Qt's own settings (QtProject.conf, which its file dialogs read whole when
// they open and write back when they close), bounded as the application's
// are: while this object lives, Qt's settings folders are private ones
// holding a copy of the user's and the system's file, each taken only when
// it is a regular file of at most AppSettings::kMaxFileBytes, read without
// blocking; an odd one is set aside, and said. A value that Qt would decode
// beyond a few levels and a few thousand items, or to a type its dialogs do
// not write, is left out of the copy and set aside too. When it finishes,
// the folders are the real ones again, and what the dialogs wrote goes to
// the user's file through SaveFileSafely (never through a link to something
// that is not a regular file), unless that file was set aside whole. One
// lives at a time: one made while another lives does nothing.
class QtDialogSettings
{
public:
    QtDialogSettings();
    ~QtDialogSettings();
    QtDialogSettings(const QtDialogSettings&) = delete;
    QtDialogSettings& operator=(const QtDialogSettings&) = delete;

    [[nodiscard]] const QList<AppSettings::SetAside>& setAside() const { return setAside_; }
    // One note for each file set aside.
    [[nodiscard]] QList<AppSettings::Note> notes() const;
    // Puts Qt's folders back and writes what the dialogs changed; a note
    // when that write failed. Done once (by the destructor when not before).
    [[nodiscard]] QList<AppSettings::Note> finish();

private:
    bool active_ = false;
    QTemporaryDir private_;
    QString userFolder_; // the real folders
    QString systemFolder_;
    QByteArray userGiven_;   // the user's file as Qt was given it
    bool userTaken_ = false; // read, or missing: the dialogs' changes go back to it
    QList<AppSettings::SetAside> setAside_;
};

// Says what each settings read set aside, once: a read that sets aside the
// same files for the same reasons as the last one said says nothing again.
class AppSettingsNotes
{
public:
    // The notes of this read not said yet.
    [[nodiscard]] QList<AppSettings::Note> fresh(const AppSettings& read);
    [[nodiscard]] QList<AppSettings::Note> fresh(const QtDialogSettings& read);

private:
    [[nodiscard]] bool saidAlready(const QList<AppSettings::SetAside>& setAside);
    QList<AppSettings::SetAside> said_;
};

} // namespace platform
