// The Telnet stream of the module's set-up menu, cut into chunks as TCP may
// deliver it, answered from the set-up table; and the texts the IP
// configuration reads.
#include "module/address_fields.h"
#include "module/ip_config.h"
#include "module/setup_dialogue.h"
#include "module/setup_session.h"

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
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (bytes.isEmpty())
        return 0;

    // First byte: the operator's choices; the rest: chunks cut at 0xFF.
    const auto flags = static_cast<quint8>(bytes.at(0));
    module::SetupChoices choices;
    choices.configureNetwork = flags & 1;
    choices.configureSerial = flags & 2;
    choices.fixed = flags & 4;
    choices.newOctets = {flags, quint8(flags ^ 0x5A), 0, quint8(~flags)};
    choices.hostBits = module::HostBitsForClass(flags >> 6);
    module::SetupDialogue dialogue(choices);
    const QList<module::ScriptEntry> table = module::DefaultScript();
    for (const QByteArray& chunk : bytes.mid(1).split(char(0xFF))) {
        (void)module::SetupDialogue::LogText(chunk);
        (void)module::AsksForPassword(chunk);
        const QByteArray before = dialogue.pending() + chunk;
        const std::optional<module::ScriptAnswer> answer = dialogue.feed(chunk);
        check(dialogue.pending().size() <= module::SetupDialogue::kMaxPending);
        if (!answer)
            continue;
        // Only a prompt of the table that was received is answered, and then
        // the text is spent.
        check(answer->index >= 0 && answer->index < table.size());
        check(answer->prompt == table.at(answer->index).prompt);
        check(module::SetupDialogue::LogText(before).contains(answer->prompt));
        check(dialogue.pending().isEmpty());
        check(!answer->reply.contains('\n'));
    }

    // Texts typed in the fields.
    const QString text = QString::fromLatin1(bytes.mid(1));
    const module::ParsedAddress a = module::ParseDottedAddress(text);
    check(a.octets.has_value() == a.error.isEmpty());
    const QString hex = module::IPToHexText(text);
    check(hex.isEmpty() || hex.size() == 12);
    const module::FrameFields f = module::FrameTextToFields(text);
    (void)module::FieldsToFrameText(f);
    (void)module::FrameTextToCommand(text);
    (void)module::ConnectionInfoText(bytes);
    const QString mac = module::NormaliseMacText(text);
    check(!module::IsValidMacText(mac) || module::MacBytes(mac)->size() == 6);
    return 0;
}
