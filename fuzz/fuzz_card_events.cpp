// Card events and card replies as the cards area decodes them.
#include "cards/card_event.h"
#include "cards/client_card.h"

#include <cstdint>
#include <cstdlib>

namespace
{

void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // First byte: the options; the rest: the frame as queued.
    const quint8 flags = data[0];
    const QByteArray frame(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    cards::EventOptions options;
    options.showCardId = flags & 1;
    options.lockers = flags & 2;
    options.correctPoints = flags & 4;
    options.verifyIndices = flags & 8;
    options.currentPoints = (flags & 16) ? 65535 : 0;

    const cards::CardInsertion r = cards::DecodeCardInsertion(frame, options);
    if (!cards::FrameData(frame))
        check(r.malformed);
    if (r.malformed) {
        check(!r.readLocker && !r.startPointsCorrection && !r.alertShown);
    } else {
        check(r.points >= 0 && r.points <= 0xFFFF);
        check(r.expectedIndexBytes.isEmpty() || r.expectedIndexBytes.size() == 6);
    }
    (void)cards::CardTypeName(frame);
    (void)cards::FormatCardIndices(frame, cards::FrameStatus(frame));

    // The same bytes as the data of card reads.
    const QByteArray reply = frame.left(64);
    if (const auto page = cards::DecodeAccessPage(reply))
        check(reply.size() == cards::kBlockSize && page->sessions <= 255);
    if (cards::DecodeNameBlock(reply))
        check(reply.size() == cards::kBlockSize);
    if (cards::DecodeLocker(reply))
        check(reply.size() == 3);
    return 0;
}
