// Outside bytes as a string-list stream of the control library, with and
// without its offset table: whatever loads stays within the string-list
// bound (lines and text of one read), and a refused stream leaves nothing.
#include "controls/ctl_lists.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>

namespace
{

// Lines and characters the list holds, with the memory they take.
struct Held {
    qint64 lines = 0;
    qint64 chars = 0;
    qint64 bytes = 0;
};

Held held(const TCTLStringList& list)
{
    Held h;
    for (int i = 0; i < list.ItemCount(); ++i) {
        for (const QString& line : list.Item(i)->Items()) {
            ++h.lines;
            h.chars += line.size();
            h.bytes += qint64(sizeof(QString)) + line.capacity() * 2;
        }
    }
    return h;
}

void load(const QByteArray& bytes, bool withOffsets)
{
    QBuffer in;
    in.setData(bytes);
    in.open(QIODevice::ReadOnly);
    TCTLStringList list;
    try {
        list.LoadFromStream(in, withOffsets);
    } catch (const ECTLDataError&) {
        if (list.ItemCount() != 0)
            std::abort();
        return;
    }
    const Held h = held(list);
    if (h.lines > ctl::kMaxStringListLines || h.chars > ctl::kMaxStringListText)
        std::abort();
    if (h.bytes > ctl::kMaxStringListLines * qint64(sizeof(QString)) + 2 * ctl::kMaxStringListText)
        std::abort();

    // What loads saves, and reads back the same when it loads again (checked
    // on small lists: the bound is what the big ones are here for).
    if (h.chars > 256 * 1024)
        return;
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    list.SaveToStream(out, withOffsets);
    QBuffer again;
    again.setData(out.data());
    again.open(QIODevice::ReadOnly);
    TCTLStringList back;
    try {
        back.LoadFromStream(again, withOffsets);
    } catch (const ECTLDataError&) {
        return; // a CR or LF line end saved as CR LF may pass the bound
    }
    if (back.ItemCount() != list.ItemCount())
        std::abort();
    for (int i = 0; i < list.ItemCount(); ++i)
        if (back.Item(i)->Items() != list.Item(i)->Items())
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    load(bytes, true);
    load(bytes, false);
    return 0;
}
