/*
 * Scrambles and unscrambles payloads with a 16-byte session key and a six-byte seed chosen for
 * each frame. SecureCommand builds a command in place as header, seed and payload. UnsecureCommand
 * undoes it, checking the length byte and the two seed bytes that XOR the payload. SecureReplyData
 * and UnsecureReply handle reply data, which carries four check bytes in place of those XORs. Each
 * keystream is eight bytes, made by enciphering the seed and the 16-bit session under the key and
 * then XORed over the payload in turn. A sync instruction is scrambled under kSyncInitialSession
 * and hands back a new session taken from payload bytes 0 and 7.
 */
#include "link/scrambling.h"

#include <QRandomGenerator>

#include <QSettings>
#include <algorithm>
#include <cstring>

namespace
{

constexpr std::array<quint8, 16> kDefaultKey = {0x3e, 0x8a, 0x51, 0xc0, 0x7b, 0xd2, 0x4f, 0x96,
                                                0xa1, 0xe0, 0x5c, 0x7d, 0x29, 0xb8, 0x4f, 0x13};
constexpr quint32 kDelta = 0x9E3779B9;

quint8 at(const QByteArray& b, qsizetype i)
{
    return static_cast<quint8>(b[i]);
}

} // namespace

SessionKey::SessionKey()
{
    for (std::size_t i = 0; i < 4; ++i) {
        // The default key's four words are read little-endian, so table byte 0 becomes the low
        // byte of word 0.
        k_[i] = quint32(kDefaultKey[i * 4]) | quint32(kDefaultKey[i * 4 + 1]) << 8 |
                quint32(kDefaultKey[i * 4 + 2]) << 16 | quint32(kDefaultKey[i * 4 + 3]) << 24;
    }
}

std::optional<SessionKey> SessionKey::fromHex(const QString& hex32)
{
    const QString t = hex32.trimmed();
    // Exactly 32 characters after trimming. The toHex round trip rejects any character that
    // fromHex would skip, because the re-encoded text would then differ.
    if (t.size() != 32)
        return std::nullopt;
    const QByteArray bytes = QByteArray::fromHex(t.toLatin1());
    if (bytes.size() != 16 || QString::fromLatin1(bytes.toHex()).compare(t, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    SessionKey key;
    for (std::size_t i = 0; i < 4; ++i) {
        const auto j = static_cast<qsizetype>(i * 4);
        key.k_[i] = quint32(at(bytes, j)) | quint32(at(bytes, j + 1)) << 8 | quint32(at(bytes, j + 2)) << 16 |
                    quint32(at(bytes, j + 3)) << 24;
    }
    return key;
}

SessionKey SessionKey::fromSettings(const QSettings& settings, bool* badSetting)
{
    if (badSetting)
        *badSetting = false;
    // A missing setting gives the default key silently. A present but malformed one also gives the
    // default key, with *badSetting set when the caller passed a pointer.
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
    // Words of the system generator drawn a block at a time, each giving a
    // byte below 253 as bounded(253) would.
    return [] {
        thread_local std::array<quint32, 64> words;
        thread_local std::size_t next = words.size();
        if (next == words.size()) {
            QRandomGenerator::global()->fillRange(words.data(), words.size());
            next = 0;
        }
        // Scaling a 32-bit word by 253 and keeping the top 32 bits maps it onto 0..252; for
        // example, 0xFFFFFFFF gives 252. One refill of 64 words serves 64 bytes per thread.
        return static_cast<quint8>((quint64(words[next++]) * 253) >> 32);
    };
}

quint32 MixWord(quint32 v)
{
    // For v = 1 this gives 16, since the right shift drops the bit.
    return (v << 4) ^ (v >> 5);
}

void EncipherBlock(quint32& y, quint32& z, const SessionKey& key)
{
    // MixWord written out: the rounds stay in registers.
    quint32 sum = 0;
    // There are 32 rounds: y is updated from z, then z from y. The key word comes from the low two
    // bits of sum before kDelta is added, and from bits 11 and 12 after.
    for (int round = 0; round < 32; ++round) {
        y += ((z << 4) ^ (z >> 5)) + (z ^ sum) + key.word(static_cast<int>(sum & 3));
        sum += kDelta;
        z += ((y << 4) ^ (y >> 5)) + (y ^ sum) + key.word(static_cast<int>((sum >> 11) & 3));
    }
}

namespace
{

Keystream keystream(const quint8* seed, quint16 session, const SessionKey& key)
{
    // y is seed bytes 0 to 3 big-endian, and z is seed bytes 4 and 5 above the session. The same
    // seed therefore gives a different keystream under another session.
    quint32 y = quint32(seed[0]) << 24 | quint32(seed[1]) << 16 | quint32(seed[2]) << 8 | quint32(seed[3]);
    quint32 z = quint32(seed[4]) << 24 | quint32(seed[5]) << 16 | session;
    EncipherBlock(y, z, key);
    return {quint8(y >> 24), quint8(y >> 16), quint8(y >> 8), quint8(y),
            quint8(z >> 24), quint8(z >> 16), quint8(z >> 8), quint8(z)};
}

// The seed block of a payload of n bytes (at least 8) into seed[6].
void seedBlock(const quint8* payload, qsizetype n, int m, const RandomByte& rnd, quint8* seed)
{
    // At least the first 8 positions are folded in, and m of them when m is larger. Positions at
    // or past n are skipped.
    const int limit = m < 9 ? 8 : m;
    quint8 odd = 0;
    quint8 even = 0;
    // Positions counted from 1: odd ones are indexes 0, 2, ...; even ones 1, 3, ...
    for (int i = 1; i < limit; i += 2) {
        if (i - 1 < n)
            odd ^= payload[i - 1];
        if (i < n)
            even ^= payload[i];
    }
    quint8 len = static_cast<quint8>(m);
    // Only m == 8 is varied: a random multiple of 16 goes into the top nibble, so 8 may travel as
    // anything from 0x08 to 0xF8. UnsecureCommand accepts any such value whose low nibble is 8.
    if (m == 8)
        len = static_cast<quint8>(len + 16 * (rnd() % 16));
    // Seed layout: random, odd XOR, random, even XOR, random, length byte.
    seed[0] = rnd();
    seed[1] = odd;
    seed[2] = rnd();
    seed[3] = even;
    seed[4] = rnd();
    seed[5] = len;
}

quint8* bytes(QByteArray& b)
{
    return reinterpret_cast<quint8*>(b.data());
}

} // namespace

Keystream MakeKeystream(const QByteArray& seed6, quint16 session, const SessionKey& key)
{
    Q_ASSERT(seed6.size() >= 6);
    return keystream(reinterpret_cast<const quint8*>(seed6.constData()), session, key);
}

QByteArray BuildSeedBlock(const QByteArray& payload, int m, const RandomByte& rnd)
{
    QByteArray seed(6, '\0');
    seedBlock(reinterpret_cast<const quint8*>(payload.constData()), payload.size(), m, rnd, bytes(seed));
    return seed;
}

void SecureCommand(QByteArray& body, quint16& session, const RandomByte& rnd, const SessionKey& key)
{
    // Only a body whose first byte has its top bit set is scrambled; an empty body or any other
    // goes out unchanged.
    if (body.isEmpty() || (at(body, 0) & 0x80) == 0)
        return;
    // Built in place: header(4) seed(6) payload, the payload moved up once.
    const bool sync = at(body, 0) == kSyncInstruction;
    // A sync body's own bytes past the header are ignored: its payload is 8 random bytes, and m is
    // 0.
    const qsizetype given = sync ? 0 : std::max<qsizetype>(body.size() - 4, 0);
    if (sync)
        session = kSyncInitialSession;
    // Example: 5 data bytes give even 6, m 6 and size 8. Byte 5 is the zero filler and bytes 6 and
    // 7 are random.
    const qsizetype even = given + given % 2; // an odd payload gets a zero filler
    const int m = static_cast<int>(even % 256);
    const qsizetype size = std::max<qsizetype>(even, 8);
    // A body shorter than 4 bytes keeps what it has, and the rest of its header is zeroed.
    const qsizetype headerSize = std::min<qsizetype>(body.size(), 4);
    body.resize(10 + size);
    // b is taken after resize, which may move the data; memmove then copes with the overlapping
    // ranges.
    quint8* b = bytes(body);
    std::fill(b + headerSize, b + 4, quint8(0));
    quint8* payload = b + 10;
    std::memmove(payload, b + 4, static_cast<std::size_t>(given));
    if (even > given)
        payload[given] = 0;
    for (qsizetype i = even; i < size; ++i)
        payload[i] = rnd();
    seedBlock(payload, size, m, rnd, b + 4);
    const Keystream ks = keystream(b + 4, session, key);
    // For a 256-byte payload, size % 256 is 0, so it stays unscrambled and gets length byte 6, as
    // UnsecureCommand expects.
    const int scrambled = static_cast<int>(size % 256);
    if (sync)
        session = static_cast<quint16>(payload[7] << 8 | payload[0]);
    for (int i = 0; i < scrambled; ++i)
        payload[i] ^= ks[static_cast<std::size_t>(i % 8)];
    b[3] = static_cast<quint8>((scrambled + 6) % 256);
}

bool UnsecureReply(QByteArray& frame, quint16 session, const SessionKey& key)
{
    const qsizetype size = frame.size();
    if (size < 6)
        return false;
    const qsizetype bodySize = size - 6;
    // With fewer than 10 body bytes the frame becomes just its body, without header or tail, and
    // the call fails.
    if (bodySize < 10) {
        frame = frame.mid(4, bodySize);
        return false;
    }
    // In place: header, plain data moved down over the seed, then the tail.
    quint8* f = bytes(frame);
    const quint8* body = f + 4;
    const Keystream ks = keystream(body, session, key);
    // Bytes 6 to 8 must unscramble to kReplyCheckPattern and byte 9 to the session's low byte; a
    // wrong key or session fails here.
    const bool pass =
        (body[6] ^ ks[0]) == kReplyCheckPattern[0] && (body[7] ^ ks[1]) == kReplyCheckPattern[1] &&
        (body[8] ^ ks[2]) == kReplyCheckPattern[2] && (body[9] ^ ks[3]) == quint8(session & 0xFF);
    const quint8 tail[2] = {f[size - 2], f[size - 1]};
    // On failure the data is dropped and the frame shrinks to its header and tail, 6 bytes.
    const qsizetype plain = pass ? bodySize - 10 : 0;
    for (qsizetype i = 0; i < plain; ++i)
        f[4 + i] = body[10 + i] ^ ks[static_cast<std::size_t>(4 + i % 8) % 8];
    f[4 + plain] = tail[0];
    f[5 + plain] = tail[1];
    frame.truncate(6 + plain);
    return pass;
}

bool UnsecureCommand(QByteArray& body, quint16 session, const SessionKey& key, quint16* newSession)
{
    // At least header, seed and 8 payload bytes are needed, with the top bit set on the first
    // byte.
    if (body.size() < 10 + 8 || (at(body, 0) & 0x80) == 0)
        return false;
    const bool sync = at(body, 0) == kSyncInstruction;
    const QByteArray seed = body.mid(4, 6);
    QByteArray payload = body.mid(10);
    // The length byte must equal payload + 6 modulo 256, as SecureCommand writes it.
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
    // The length byte is rewritten to the data length, and the seed and filler are dropped.
    plainBody[3] = static_cast<char>(dataLength % 256);
    plainBody.append(payload.left(dataLength));
    body = plainBody;
    return true;
}

QByteArray SecureReplyData(const QByteArray& data, quint16 session, const RandomByte& rnd,
                           const SessionKey& key)
{
    QByteArray seed(6, '\0');
    // Reply layout: 6 random seed bytes, then 4 scrambled check bytes, then the data scrambled
    // from ks[4] on, just as UnsecureReply reads it.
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
