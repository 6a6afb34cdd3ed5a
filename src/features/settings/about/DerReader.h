#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

// A strict reader of DER (the distinguished encoding of ASN.1) for the few
// element types of a public key: one-byte tags, definite and minimal
// lengths. Anything else is an error, so that one key has one encoding.
class DerReader
{
public:
    enum Tag : quint8 {
        Integer = 0x02,
        BitString = 0x03,
        Null = 0x05,
        ObjectIdentifier = 0x06,
        Sequence = 0x30,
    };

    explicit DerReader(QByteArrayView data) : m_rest(data) {}

    // The contents of the next element, which must have `tag`; nothing on a
    // different tag or a malformed element (error() then says why).
    std::optional<QByteArrayView> read(Tag tag);
    bool atEnd() const { return m_rest.isEmpty(); }
    const QString &error() const { return m_error; }

    // "1.2.840.113549.1.1.1" for the contents of an OBJECT IDENTIFIER, or
    // empty when they are malformed.
    static QString objectIdentifierText(QByteArrayView contents);

private:
    std::optional<QByteArrayView> fail(const QString &why);

    QByteArrayView m_rest;
    QString m_error;
};
