#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>
#include <stdexcept>

// Value ciphers of the settings store.
namespace ctl
{

// Keyed stream cipher: each byte is XORed with the high byte of a 16-bit
// running value that starts at key and moves on with every enciphered byte.
// The output keeps the input length; DecodeWithKey undoes EncodeWithKey for
// the same key.
[[nodiscard]] QByteArray EncodeWithKey(const QByteArray& data, quint16 key);
[[nodiscard]] QByteArray DecodeWithKey(const QByteArray& data, quint16 key);

// Printable form: "<length>:" and four characters "0".."o" per three bytes
// (the bytes padded with blanks; an empty text is written as two blanks and
// a zero byte). "abc" gives "3:HF9S", "" gives "0:8200".
[[nodiscard]] QByteArray EncodeSixBitText(const QByteArray& data);
// The bytes back, cut to the stated length. No value when the text has no
// ":" or its length part is not a decimal number. A last group shorter than
// four characters is ignored.
[[nodiscard]] std::optional<QByteArray> DecodeSixBitText(const QByteArray& text);

} // namespace ctl

// Conversion error of a stored value that cannot be read back.
class ECTLConvertError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};
