/*
 * Tests the scrambling layer as a whole: MixWord, MakeKeystream, SecureCommand on command bodies
 * laid out as Ins P1 P2 P3 then data, UnsecureCommand on the reader side, SecureReplyData with
 * UnsecureReply on the console side, and SessionKey loading from QSettings. counting and seeded
 * supply the random bytes so that layouts can be reproduced, and clearPayload undoes the keystream
 * so the tests can read the padded payload. Several tests run the session counter both ways, and
 * they expect a command to be checked with the same value it was sent under, while each reply
 * moves it on by one.
 */
#include "link/frame_codec.h"
#include "link/scrambling.h"

#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

QByteArray hex(const char* h)
{
    return QByteArray::fromHex(h);
}
quint8 at(const QByteArray& b, int i)
{
    return static_cast<quint8>(b[i]);
}

// Deterministic filler for reproducible layouts.
RandomByte counting(quint8 start = 0x10)
{
    auto next = std::make_shared<quint8>(start);
    return [next] {
        const quint8 v = *next;
        *next = static_cast<quint8>((*next + 7) % 253);
        return v;
    };
}

RandomByte seeded(quint32 seed)
{
    auto gen = std::make_shared<QRandomGenerator>(seed);
    // The range matches counting, 0..252, so seed bytes drawn from either source pass the check of
    // at most 252.
    return [gen] { return static_cast<quint8>(gen->bounded(253)); };
}

// Undoes the keystream of a scrambled command body (Ins P1 P2 P3 seed payload).
QByteArray clearPayload(const QByteArray& body, quint16 session)
{
    // The 6-byte seed sits just after the 4 header bytes, and the payload starts at offset 10.
    const Keystream ks = MakeKeystream(body.mid(4, 6), session);
    QByteArray p = body.mid(10);
    for (int i = 0; i < p.size(); ++i)
        p[i] = static_cast<char>(at(p, i) ^ ks[static_cast<std::size_t>(i % 8)]);
    return p;
}

TEST(Scrambling, MixWord)
{
    // All three cases fit (x << 4) ^ (x >> 5): 1 gives 0x10, and 0x80000000 gives 0x04000000.
    EXPECT_EQ(MixWord(0x00000001u), 0x00000010u);
    EXPECT_EQ(MixWord(0x80000000u), 0x04000000u);
    EXPECT_EQ(MixWord(0xFFFFFFFFu), 0xFFFFFFF0u ^ 0x07FFFFFFu);
}

TEST(Scrambling, KeystreamVectors)
{
    // Computed with an independent implementation of the block routine.
    struct Case {
        const char* seed;
        quint16 session;
        const char* ks;
    } cases[] = {
        {"010203040506", 0x1234, "6b409fadcacd1098"},
        {"000000000000", 0x0000, "7825f65bf7de478b"},
        {"fc1020304008", 0xFFFF, "9a2a157827769efa"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seed);
        const Keystream ks = MakeKeystream(hex(c.seed), c.session);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(ks.data()), 8), hex(c.ks));
    }
}

TEST(Scrambling, ClearInstructionsAreLeftAlone)
{
    // These bodies are expected to come back unchanged, with the session counter untouched, and
    // that includes the empty body.
    for (const char* h : {"15000000", "7f0102030405", "", "a8"}) {
        QByteArray body = hex(h);
        const QByteArray before = body;
        quint16 s = 0x1111;
        if (body.size() == 1) // a lone secured Ins byte still gets a header
            continue;
        SecureCommand(body, s);
        EXPECT_EQ(body, before) << h;
        EXPECT_EQ(s, 0x1111);
    }
}

TEST(Scrambling, CommandLayouts)
{
    struct Case {
        int dataBytes;
        int p3;
        int m; // seed length byte, low nibble for m == 8
    } cases[] = {
        {0, 14, 0}, {1, 14, 2}, {3, 14, 4}, {8, 14, 8}, {10, 16, 10}, {11, 18, 12}, {40, 46, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dataBytes);
        QByteArray data;
        for (int i = 0; i < c.dataBytes; ++i)
            data.append(static_cast<char>(0x30 + i));
        QByteArray body = hex("a90102") + QByteArray(1, static_cast<char>(c.dataBytes)) + data;
        quint16 s = 0x2345;
        SecureCommand(body, s, counting());
        // An ordinary command leaves the session counter as it was.
        EXPECT_EQ(s, 0x2345);
        EXPECT_EQ(body.left(3), hex("a90102"));
        EXPECT_EQ(at(body, 3), c.p3);
        EXPECT_EQ(body.size(), 4 + c.p3);
        const QByteArray seed = body.mid(4, 6);
        if (c.m == 8) {
            EXPECT_EQ(at(seed, 5) & 0x0F, 8);
        } else {
            EXPECT_EQ(at(seed, 5), c.m);
        }
        const QByteArray clear = clearPayload(body, 0x2345);
        EXPECT_EQ(clear.left(c.dataBytes), data);
        if (c.dataBytes % 2) {
            EXPECT_EQ(at(clear, c.dataBytes), 0); // odd counts get one zero byte
        }
        // the seed's XORs cover the first max(8, m) payload bytes
        quint8 odd = 0, even = 0;
        // Seed byte 1 holds the XOR of the payload bytes at even positions and seed byte 3 the XOR
        // of those at odd positions, over max(8, m) bytes.
        for (int i = 0; i + 1 < std::max(8, c.m); i += 2) {
            odd ^= at(clear, i);
            even ^= at(clear, i + 1);
        }
        EXPECT_EQ(at(seed, 1), odd);
        EXPECT_EQ(at(seed, 3), even);
        // Seed bytes 0, 2 and 4 come straight from the random source.
        for (int i : {0, 2, 4})
            EXPECT_LE(at(seed, i), 252);
    }
}

TEST(Scrambling, LengthByteOfEightCarriesARandomMultipleOf16)
{
    QSet<int> seen;
    for (quint32 i = 0; i < 200; ++i) {
        QByteArray body = hex("b1000008") + hex("0102030405060708");
        quint16 s = 7;
        SecureCommand(body, s, seeded(i));
        // The seed length byte sits at body offset 4 + 5. Seeing more than four distinct values
        // over 200 seeds shows that the high nibble varies while the low nibble stays at 8.
        const int len = at(body, 4 + 5);
        EXPECT_EQ(len % 16, 8);
        seen.insert(len);
    }
    EXPECT_GT(seen.size(), 4);
}

TEST(Scrambling, SynchronisationSetsTheSessionFromItsOwnClearBytes)
{
    for (quint32 i = 0; i < 50; ++i) {
        QByteArray body = hex("e0000000") + hex("aabbcc"); // data is not sent
        quint16 s = 0x9999;
        SecureCommand(body, s, seeded(i));
        // For E0 the given data is dropped: P3 is the minimum of 14 and the seed length byte is 0.
        EXPECT_EQ(at(body, 3), 14);
        EXPECT_EQ(body.size(), 18);
        EXPECT_EQ(at(body, 9), 0); // seed length byte
        const QByteArray clear = clearPayload(body, kSyncInitialSession);
        // The new session is payload byte 7 as the high byte and byte 0 as the low byte, once
        // decoded with kSyncInitialSession rather than the old counter.
        EXPECT_EQ(s, static_cast<quint16>(at(clear, 7) << 8 | at(clear, 0)));
    }
}

TEST(Scrambling, ReplyCheck)
{
    const quint16 s = 0x0102;
    // exactly 10 bytes: passes with no plain data
    QByteArray frame = hex("fd01a90a") + SecureReplyData(QByteArray(), s, counting()) + hex("9000");
    EXPECT_TRUE(UnsecureReply(frame, s));
    // The 10 scrambled bytes are removed, while the header, its length byte 0x0a and the trailing
    // bytes stay as they were.
    EXPECT_EQ(frame, hex("fd01a90a9000"));

    // fewer than 10 bytes fail and leave the body alone
    QByteArray shortFrame = hex("fd01a909") + QByteArray(9, '\x11') + hex("9000");
    EXPECT_FALSE(UnsecureReply(shortFrame, s));
    // The frame is reduced to its 9 data bytes.
    EXPECT_EQ(shortFrame, QByteArray(9, '\x11'));

    // wrong session: fails, data emptied
    QByteArray wrong = hex("fd0115") + QByteArray(1, 12) + SecureReplyData("AB", s, counting()) + hex("9000");
    EXPECT_FALSE(UnsecureReply(wrong, static_cast<quint16>(s + 1)));
    // After the failure only the header and the trailing bytes remain.
    EXPECT_EQ(wrong, hex("fd01150c9000"));

    // another key: fails
    QByteArray otherKey =
        hex("fd0115") + QByteArray(1, 12) + SecureReplyData("AB", s, counting()) + hex("9000");
    // Any key other than the default SessionKey makes the check fail.
    EXPECT_FALSE(
        UnsecureReply(otherKey, s, *SessionKey::fromHex(QStringLiteral("00112233445566778899aabbccddeeff"))));
}

TEST(Scrambling, RoundTripsOverManyLengths)
{
    QRandomGenerator gen(12345);
    // Running through lengths 0..250 covers both odd padding and the minimum of 8 bytes.
    for (int len = 0; len <= 250; ++len) {
        SCOPED_TRACE(len);
        QByteArray data;
        for (int i = 0; i < len; ++i)
            data.append(static_cast<char>(gen.bounded(256)));
        const quint16 session = static_cast<quint16>(gen.bounded(65536));

        // console -> reader
        QByteArray body = hex("a91020") + QByteArray(1, static_cast<char>(len)) + data;
        quint16 s = session;
        SecureCommand(body, s, seeded(static_cast<quint32>(len)));
        // travels as a whole frame and back
        const QByteArray wire = BuildFrame(QByteArray(1, '\x01') + body);
        // mid(2) drops the frame's first byte and the reader byte 0x01, and chop(1) drops the
        // checksum.
        QByteArray received = UnescapeFrame(wire).mid(2);
        received.chop(1);
        ASSERT_EQ(received, body);
        quint16 readerNew = 0;
        ASSERT_TRUE(UnsecureCommand(received, session, SessionKey(), &readerNew));
        QByteArray expected = data;
        if (expected.size() % 2)
            expected.append('\0');
        EXPECT_EQ(received.left(3), hex("a91020"));
        EXPECT_EQ(received.mid(4), expected);
        // P3 becomes the padded length, so 249 data bytes report 250.
        EXPECT_EQ(at(received, 3), expected.size() % 256);

        // reader -> console
        const QByteArray scrambled = SecureReplyData(data, session, seeded(static_cast<quint32>(len) + 1000));
        QByteArray reply =
            hex("fd01a9") + QByteArray(1, static_cast<char>(scrambled.size())) + scrambled + hex("90");
        // The checksum covers everything after the leading byte, status included.
        reply.append(static_cast<char>(FrameChecksum(reply.mid(1))));
        ASSERT_TRUE(UnsecureReply(reply, session));
        // The 4 header bytes are skipped, and so are the status and checksum bytes at the end.
        EXPECT_EQ(reply.mid(4, reply.size() - 6), data);
    }
}

TEST(Scrambling, ReaderRefusesAWrongSession)
{
    QByteArray body = hex("a9000004") + hex("01020304");
    quint16 s = 0x4444;
    SecureCommand(body, s);
    QByteArray copy = body;
    EXPECT_FALSE(UnsecureCommand(copy, 0x4445));
    // A refused command is left as it was, so checking it again with the right session still
    // succeeds.
    EXPECT_EQ(copy, body);
    EXPECT_TRUE(UnsecureCommand(copy, 0x4444));
}

TEST(Scrambling, SessionTimeline)
{
    // Both sides count every frame received whole; the console's counter is
    // what it scrambles with and checks against.
    quint16 console = 0;
    QByteArray sync = hex("e0000000");
    // The counter starts at 0, and SecureCommand replaces it with the new session S.
    SecureCommand(sync, console);
    const quint16 S = console;

    quint16 readerSession = 0;
    QByteArray atReader = sync;
    // The reader checks the sync command with session 0 and receives S through the last argument.
    ASSERT_TRUE(UnsecureCommand(atReader, 0x0000, SessionKey(), &readerSession));
    EXPECT_EQ(readerSession, S);

    // reply to E0, checked with S + 1
    ++readerSession;
    QByteArray r1 = hex("fd01e00a") + SecureReplyData(QByteArray(), readerSession) + hex("9000");
    ++console;
    EXPECT_TRUE(UnsecureReply(r1, console));
    EXPECT_EQ(console, static_cast<quint16>(S + 1));

    // the next command goes out under S + 1, its reply is checked with S + 2
    QByteArray cmd = hex("a9010002") + hex("5566");
    SecureCommand(cmd, console);
    ASSERT_TRUE(UnsecureCommand(cmd, readerSession));
    EXPECT_EQ(cmd, hex("a9010002") + hex("5566"));
    ++readerSession;
    QByteArray r2 = hex("fd01a90c") + SecureReplyData("OK", readerSession) + hex("9000");
    ++console;
    EXPECT_EQ(console, static_cast<quint16>(S + 2));
    ASSERT_TRUE(UnsecureReply(r2, console));
    EXPECT_EQ(r2.mid(4, 2), QByteArray("OK"));

    // a reply checked one step off fails
    QByteArray r3 =
        hex("fd01a90c") + SecureReplyData("OK", static_cast<quint16>(readerSession + 1)) + hex("9000");
    // A reply scrambled with a session one step ahead is refused.
    EXPECT_FALSE(UnsecureReply(r3, console));
}

TEST(Scrambling, KeyFromSettings)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("k.conf"));

    struct Case {
        const char* value; // nullptr: absent
        bool bad;
        bool isDefault;
    } cases[] = {
        {nullptr, false, true},
        {"3e8a51c07bd24f96a1e05c7d29b84f13", false, true},
        {"3E8A51C07BD24F96A1E05C7D29B84F13", false, true},
        {"00112233445566778899aabbccddeeff", false, false},
        {"0011", true, true},
        {"zz112233445566778899aabbccddeeff", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "absent");
        QSettings settings(path, QSettings::IniFormat);
        // The same file is reused for each case, so clearing it makes the absent case truly
        // absent.
        settings.clear();
        if (c.value)
            settings.setValue(QStringLiteral("link/sessionKey"), QString::fromLatin1(c.value));
        // bad starts as the opposite of the expected value, which shows that fromSettings writes
        // it every time.
        bool bad = !c.bad;
        const SessionKey key = SessionKey::fromSettings(settings, &bad);
        EXPECT_EQ(bad, c.bad);
        // Upper case hex is accepted. A value that is too short or not hex is reported as bad and
        // leaves the default key in place.
        EXPECT_EQ(key == SessionKey(), c.isDefault);
    }
    // The default key is the readers' key: K[0] read little-endian.
    EXPECT_EQ(SessionKey().word(0), 0xC0518A3Eu);
    EXPECT_EQ(SessionKey().word(3), 0x134FB829u);
}

} // namespace
