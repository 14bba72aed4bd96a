// Outside settings texts made fit for QSettings: whatever the bytes, Qt
// reads the filtered text without decoding beyond its bounds, and never a
// value set aside. Input: a rule byte (even: the console's, odd: the
// dialogs'), then the INI text.
#include "platform/settings_text.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace
{

void check(bool ok)
{
    if (!ok)
        std::abort();
}

void ensureApp()
{
    static int argc = 1;
    static char name[] = "fuzz_settings_text";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
}

QString settingsFile()
{
    static QTemporaryDir dir;
    return dir.filePath(QStringLiteral("s.conf"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    ensureApp();
    const auto rule =
        (data[0] & 1) != 0 ? platform::SerialisedValues::Bounded : platform::SerialisedValues::Refused;
    const QByteArray text(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    const platform::SettingsText filtered = platform::FilterSettingsText(text, rule);
    // The text given to Qt stays within a few times the input.
    check(filtered.text.size() <= 8 * text.size() + 64);
    {
        QFile f(settingsFile());
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(filtered.text);
    }
    const QSettings settings(settingsFile(), QSettings::IniFormat);
    for (const QString& key : settings.allKeys()) {
        const QVariant value = settings.value(key);
        // The console's settings hold texts only.
        if (rule == platform::SerialisedValues::Refused)
            check(value.metaType().id() == QMetaType::QString ||
                  value.metaType().id() == QMetaType::QStringList);
    }
    return 0;
}
