#pragma once

// Session scrambling of secured instructions (Ins with bit 7 set, and the
// synchronisation 0xE0). Both sides are here: the console scrambles commands
// and checks replies; the reader (simulator) does the opposite.

#include <QByteArray>
#include <QString>

#include <array>
#include <functional>
#include <optional>

class QSettings;

// The 128-bit key shared with the readers. The built-in value is only the
// default of the "link/sessionKey" setting; the key is never logged.
class SessionKey
{
public:
    SessionKey(); // the readers' default key
    [[nodiscard]] static std::optional<SessionKey> fromHex(const QString& hex32);
    // The "link/sessionKey" setting (32 hex digits), or the default when it is
    // absent or malformed; badSetting is set when it was malformed.
    [[nodiscard]] static SessionKey fromSettings(const QSettings& settings, bool* badSetting = nullptr);
    [[nodiscard]] quint32 word(int i) const { return k_[static_cast<std::size_t>(i & 3)]; }
    bool operator==(const SessionKey&) const = default;

private:
    std::array<quint32, 4> k_{};
};

inline constexpr quint16 kSyncInitialSession = 0x4D1B;
inline constexpr quint8 kSyncInstruction = 0xE0;
inline constexpr std::array<quint8, 3> kReplyCheckPattern = {0xA6, 0x5B, 0x94};

using Keystream = std::array<quint8, 8>;
// Source of the random filler bytes (0..252). Defaults to the system generator.
using RandomByte = std::function<quint8()>;
[[nodiscard]] RandomByte SystemRandomByte();

[[nodiscard]] quint32 MixWord(quint32 v);
void EncipherBlock(quint32& y, quint32& z, const SessionKey& key = SessionKey());
[[nodiscard]] Keystream MakeKeystream(const QByteArray& seed6, quint16 session,
                                      const SessionKey& key = SessionKey());
// 6 bytes: rnd, XOR of odd payload bytes, rnd, XOR of even ones, rnd, m (+16k when m == 8).
[[nodiscard]] QByteArray BuildSeedBlock(const QByteArray& payload, int m,
                                        const RandomByte& rnd = SystemRandomByte());

// Console side. body = Ins P1 P2 P3 data (no reader number). Ins below 0x80 is
// left alone. For 0xE0 the session value is replaced by the new one carried.
void SecureCommand(QByteArray& body, quint16& session, const RandomByte& rnd = SystemRandomByte(),
                   const SessionKey& key = SessionKey());
// frame = unescaped reply with checksum. On success the data is replaced by
// the plain data (the length byte is left for the caller); on failure the data
// is emptied. Bodies under 10 bytes fail and leave the body alone.
[[nodiscard]] bool UnsecureReply(QByteArray& frame, quint16 session, const SessionKey& key = SessionKey());

// Reader side. body = Ins P1 P2 P3 seed payload as received (no reader number).
// Replaces the payload with the plain data (its first m bytes, m from the seed)
// and P3 with its length. For 0xE0, *newSession receives the session it sets.
// Fails (body untouched) when the body is too short or the seed's XOR checks
// do not match the unscrambled payload.
[[nodiscard]] bool UnsecureCommand(QByteArray& body, quint16 session, const SessionKey& key = SessionKey(),
                                   quint16* newSession = nullptr);
// The scrambled data part of a reply: seed(6) + check pattern + data, under session.
[[nodiscard]] QByteArray SecureReplyData(const QByteArray& data, quint16 session,
                                         const RandomByte& rnd = SystemRandomByte(),
                                         const SessionKey& key = SessionKey());
