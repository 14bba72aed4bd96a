#include "link/scrambling.h"

#include <QRandomGenerator>
#include <QSettings>

namespace {

constexpr std::array<quint8, 16> kDefaultKey = {0x3e, 0x8a, 0x51, 0xc0, 0x7b, 0xd2, 0x4f, 0x96,
                                                0xa1, 0xe0, 0x5c, 0x7d, 0x29, 0xb8, 0x4f, 0x13};
constexpr quint32 kDelta = 0x9E3779B9;

quint8 at(const QByteArray& b, qsizetype i) { return static_cast<quint8>(b[i]); }

} // namespace

SessionKey::SessionKey()
{
    for (std::size_t i = 0; i < 4; ++i) {
        k_[i] = quint32(kDefaultKey[i * 4]) | quint32(kDefaultKey[i * 4 + 1]) << 8
            | quint32(kDefaultKey[i * 4 + 2]) << 16 | quint32(kDefaultKey[i * 4 + 3]) << 24;
    }
}

std::optional<SessionKey> SessionKey::fromHex(const QString& hex32)
{
    const QString t = hex32.trimmed();
    if (t.size() != 32)
        return std::nullopt;
    const QByteArray bytes = QByteArray::fromHex(t.toLatin1());
    if (bytes.size() != 16 || QString::fromLatin1(bytes.toHex()).compare(t, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    SessionKey key;
    for (std::size_t i = 0; i < 4; ++i) {
        const auto j = static_cast<qsizetype>(i * 4);
        key.k_[i] = quint32(at(bytes, j)) | quint32(at(bytes, j + 1)) << 8 | quint32(at(bytes, j + 2)) << 16
            | quint32(at(bytes, j + 3)) << 24;
    }
    return key;
}

SessionKey SessionKey::fromSettings(const QSettings& settings, bool* badSetting)
{
    if (badSetting)
        *badSetting = false;
    const QVariant v = settings.value(QStringLiteral("link/sessionKey"));
    if (!v.isValid())
        return SessionKey();
    if (auto key = fromHex(v.toString()))
        return *key;
    if (badSetting)
        *badSetting = true;
    return SessionKey();
}

RandomByte SystemRandomByte()
{
    return [] { return static_cast<quint8>(QRandomGenerator::global()->bounded(253)); };
}

quint32 MixWord(quint32 v) { return (v << 4) ^ (v >> 5); }

void EncipherBlock(quint32& y, quint32& z, const SessionKey& key)
{
    quint32 sum = 0;
    for (int round = 0; round < 32; ++round) {
        y += MixWord(z) + (z ^ sum) + key.word(static_cast<int>(sum & 3));
        sum += kDelta;
        z += MixWord(y) + (y ^ sum) + key.word(static_cast<int>((sum >> 11) & 3));
    }
}

Keystream MakeKeystream(const QByteArray& seed6, quint16 session, const SessionKey& key)
{
    Q_ASSERT(seed6.size() >= 6);
    quint32 y = quint32(at(seed6, 0)) << 24 | quint32(at(seed6, 1)) << 16 | quint32(at(seed6, 2)) << 8
        | quint32(at(seed6, 3));
    quint32 z = quint32(at(seed6, 4)) << 24 | quint32(at(seed6, 5)) << 16 | session;
    EncipherBlock(y, z, key);
    return {quint8(y >> 24), quint8(y >> 16), quint8(y >> 8), quint8(y),
            quint8(z >> 24), quint8(z >> 16), quint8(z >> 8), quint8(z)};
}

QByteArray BuildSeedBlock(const QByteArray& payload, int m, const RandomByte& rnd)
{
    const int limit = m < 9 ? 8 : m;
    quint8 odd = 0;
    quint8 even = 0;
    // Positions counted from 1: odd ones are indexes 0, 2, ...; even ones 1, 3, ...
    for (int i = 1; i < limit; i += 2) {
        if (i - 1 < payload.size())
            odd ^= at(payload, i - 1);
        if (i < payload.size())
            even ^= at(payload, i);
    }
    quint8 len = static_cast<quint8>(m);
    if (m == 8)
        len = static_cast<quint8>(len + 16 * (rnd() % 16));
    QByteArray seed(6, '\0');
    seed[0] = static_cast<char>(rnd());
    seed[1] = static_cast<char>(odd);
    seed[2] = static_cast<char>(rnd());
    seed[3] = static_cast<char>(even);
    seed[4] = static_cast<char>(rnd());
    seed[5] = static_cast<char>(len);
    return seed;
}

void SecureCommand(QByteArray& body, quint16& session, const RandomByte& rnd, const SessionKey& key)
{
    if (body.isEmpty() || (at(body, 0) & 0x80) == 0)
        return;
    QByteArray header = body.left(4);
    header.resize(4, '\0');
    const bool sync = at(body, 0) == kSyncInstruction;
    QByteArray payload;
    if (sync) {
        session = kSyncInitialSession;
    } else {
        payload = body.mid(4);
        if (payload.size() % 2 != 0)
            payload.append('\0');
    }
    const int m = static_cast<int>(payload.size() % 256);
    while (payload.size() < 8)
        payload.append(static_cast<char>(rnd()));
    const QByteArray seed = BuildSeedBlock(payload, m, rnd);
    const Keystream ks = MakeKeystream(seed, session, key);
    const int scrambled = static_cast<int>(payload.size() % 256);
    if (sync)
        session = static_cast<quint16>(at(payload, 7) << 8 | at(payload, 0));
    for (int i = 0; i < scrambled; ++i)
        payload[i] = static_cast<char>(at(payload, i) ^ ks[static_cast<std::size_t>(i % 8)]);
    header[3] = static_cast<char>((scrambled + 6) % 256);
    body = header + seed + payload;
}

bool UnsecureReply(QByteArray& frame, quint16 session, const SessionKey& key)
{
    if (frame.size() < 6)
        return false;
    const QByteArray header = frame.left(4);
    const QByteArray tail = frame.right(2);
    const QByteArray body = frame.mid(4, frame.size() - 6);
    if (body.size() < 10) {
        frame = body;
        return false;
    }
    const Keystream ks = MakeKeystream(body.left(6), session, key);
    const bool pass = (at(body, 6) ^ ks[0]) == kReplyCheckPattern[0] && (at(body, 7) ^ ks[1]) == kReplyCheckPattern[1]
        && (at(body, 8) ^ ks[2]) == kReplyCheckPattern[2] && (at(body, 9) ^ ks[3]) == quint8(session & 0xFF);
    QByteArray plain;
    if (pass) {
        plain.reserve(body.size() - 10);
        for (qsizetype i = 10; i < body.size(); ++i)
            plain.append(static_cast<char>(at(body, i) ^ ks[static_cast<std::size_t>(4 + (i - 10) % 8) % 8]));
    }
    frame = header + plain + tail;
    return pass;
}

bool UnsecureCommand(QByteArray& body, quint16 session, const SessionKey& key, quint16* newSession)
{
    if (body.size() < 10 + 8 || (at(body, 0) & 0x80) == 0)
        return false;
    const bool sync = at(body, 0) == kSyncInstruction;
    const QByteArray seed = body.mid(4, 6);
    QByteArray payload = body.mid(10);
    if (static_cast<int>((payload.size() + 6) % 256) != at(body, 3))
        return false;
    const Keystream ks = MakeKeystream(seed, sync ? kSyncInitialSession : session, key);
    // The length byte wraps: a 256-byte payload travels unscrambled.
    const qsizetype span = payload.size() % 256;
    for (qsizetype i = 0; i < span; ++i)
        payload[i] = static_cast<char>(at(payload, i) ^ ks[static_cast<std::size_t>(i % 8)]);

    // m as the sender counted it (one byte), and the data length it stands for.
    // Only a payload of 8 bytes may carry filler; its m (0..8) may then have a
    // multiple of 16 added.
    int m = static_cast<int>(span);
    qsizetype dataLength = payload.size();
    if (payload.size() == 8) {
        m = at(seed, 5);
        if (m > 8)
            m = (m & 0x0F) == 8 ? 8 : -1;
        dataLength = m;
    }
    if (m < 0 || (sync && m != 0))
        return false;
    // The seed carries XORs of the payload: a wrong key or session shows here.
    const int limit = m < 9 ? 8 : m;
    quint8 odd = 0;
    quint8 even = 0;
    for (int i = 1; i < limit; i += 2) {
        odd ^= at(payload, i - 1);
        even ^= at(payload, i);
    }
    if (odd != at(seed, 1) || even != at(seed, 3))
        return false;

    if (sync && newSession)
        *newSession = static_cast<quint16>(at(payload, 7) << 8 | at(payload, 0));
    QByteArray plainBody = body.left(4);
    plainBody[3] = static_cast<char>(dataLength % 256);
    plainBody.append(payload.left(dataLength));
    body = plainBody;
    return true;
}

QByteArray SecureReplyData(const QByteArray& data, quint16 session, const RandomByte& rnd, const SessionKey& key)
{
    QByteArray seed(6, '\0');
    for (auto& c : seed)
        c = static_cast<char>(rnd());
    const Keystream ks = MakeKeystream(seed, session, key);
    QByteArray out = seed;
    out.append(static_cast<char>(kReplyCheckPattern[0] ^ ks[0]));
    out.append(static_cast<char>(kReplyCheckPattern[1] ^ ks[1]));
    out.append(static_cast<char>(kReplyCheckPattern[2] ^ ks[2]));
    out.append(static_cast<char>(quint8(session & 0xFF) ^ ks[3]));
    for (qsizetype i = 0; i < data.size(); ++i)
        out.append(static_cast<char>(at(data, i) ^ ks[static_cast<std::size_t>(4 + i % 8) % 8]));
    return out;
}
