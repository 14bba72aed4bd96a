#include "platform/named_semaphore.h"

#include <cerrno>
#include <fcntl.h>
#include <semaphore.h>

namespace platform
{

QString SemaphoreSystemName(const QString& name)
{
    QString out = QStringLiteral("/");
    for (QChar c : name) {
        const bool keep = (c.unicode() < 128 && c.isLetterOrNumber()) || c == u'-' || c == u'_' || c == u'.';
        out.append(keep ? c : QChar(u'_'));
    }
    return out;
}

bool NamedSemaphoreExists(const QString& name)
{
    // Opened, not created: a look that leaves nothing behind (the console
    // asks every few seconds).
    const QByteArray sys = SemaphoreSystemName(name).toLatin1();
    sem_t* s = ::sem_open(sys.constData(), 0);
    if (s == SEM_FAILED)
        return errno != ENOENT; // one we may not open exists all the same
    ::sem_close(s);
    return true;
}

NamedSemaphoreHolder::NamedSemaphoreHolder(const QString& name)
    : systemName_(SemaphoreSystemName(name).toLatin1())
{
    sem_t* s = ::sem_open(systemName_.constData(), O_CREAT | O_EXCL, 0600, 0);
    if (s != SEM_FAILED) {
        ::sem_close(s);
        held_ = true;
    }
}

NamedSemaphoreHolder::~NamedSemaphoreHolder()
{
    if (held_)
        ::sem_unlink(systemName_.constData());
}

} // namespace platform
