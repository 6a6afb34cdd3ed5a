/*
 * Walks DER data one element at a time. A successful read() checks the tag and length at the front
 * of m_rest, cuts the element off and returns its contents as a view; a nested element is entered
 * by making another reader over those contents. The views point into the caller's bytes, which
 * must outlive them. The first error sticks: later reads return nothing and keep its text.
 */
#include "DerReader.h"

#include <QStringList>

#include <limits>

std::optional<QByteArrayView> DerReader::fail(const QString &why)
{
    m_error = why;
    // atEnd() is true after a failure too, so it proves a complete parse only together with an
    // empty error().
    m_rest = {};
    return std::nullopt;
}

std::optional<QByteArrayView> DerReader::read(Tag tag)
{
    if (!m_error.isEmpty())
        return std::nullopt;
    if (m_rest.size() < 2)
        return fail(QStringLiteral("truncated DER"));
    const quint8 found = quint8(m_rest[0]);
    if (found != tag)
        return fail(QStringLiteral("unexpected DER tag 0x%1 where 0x%2 was expected")
                        .arg(found, 2, 16, QLatin1Char('0'))
                        .arg(quint8(tag), 2, 16, QLatin1Char('0')));
    const quint8 first = quint8(m_rest[1]);
    qsizetype offset = 2;
    qsizetype length = 0;
    if (first < 0x80) {
        length = first;
    } else {
        // 0x80 alone is BER's indefinite length; more than four length bytes
        // cannot fit anything a key file holds.
        const int count = first & 0x7f;
        if (count == 0)
            return fail(QStringLiteral("indefinite length, not DER"));
        if (count > 4)
            return fail(QStringLiteral("DER length too large"));
        if (m_rest.size() < 2 + count)
            return fail(QStringLiteral("truncated DER"));
        if (quint8(m_rest[2]) == 0)
            return fail(QStringLiteral("DER length not minimally encoded"));
        // Big-endian: the bytes 82 01 22 give (0x01 << 8) | 0x22 = 290, and the contents start at
        // offset 4.
        for (int i = 0; i < count; ++i)
            length = (length << 8) | quint8(m_rest[2 + i]);
        if (length < 0x80)
            return fail(QStringLiteral("DER length not minimally encoded"));
        offset += count;
    }
    if (length > m_rest.size() - offset)
        return fail(QStringLiteral("truncated DER"));
    const QByteArrayView contents = m_rest.sliced(offset, length);
    m_rest = m_rest.sliced(offset + length);
    return contents;
}

QString DerReader::objectIdentifierText(QByteArrayView contents)
{
    // A last byte with the high bit set announces another byte, so its arc is cut short.
    if (contents.isEmpty() || (quint8(contents.back()) & 0x80))
        return {};
    QStringList arcs;
    quint64 value = 0;
    bool startOfArc = true;
    for (const char c : contents) {
        const quint8 byte = quint8(c);
        // A leading 0x80 would be a non-minimal arc; a 64-bit overflow is no
        // algorithm anyone uses.
        if (startOfArc && byte == 0x80)
            return {};
        if (value > (std::numeric_limits<quint64>::max() >> 7))
            return {};
        value = (value << 7) | (byte & 0x7f);
        startOfArc = !(byte & 0x80);
        if (!startOfArc)
            continue;
        if (arcs.isEmpty()) {
            // The first number packs two arcs as 40 * top + second: 42 becomes "1.2". Only top arc
            // 2 may have a second arc above 39.
            const quint64 top = value < 40 ? 0 : value < 80 ? 1 : 2;
            arcs << QString::number(top) << QString::number(value - top * 40);
        } else {
            arcs << QString::number(value);
        }
        value = 0;
    }
    return arcs.join(QLatin1Char('.'));
}
