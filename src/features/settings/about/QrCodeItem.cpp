#include "QrCodeItem.h"

#include "core/Diagnostics.h"

#include <QPainter>
#include <cmath>
#include <qrcodegen.hpp>

QrCodeItem::QrCodeItem(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setImplicitSize(defaultSize, defaultSize);
    setAntialiasing(false);
    setOpaquePainting(false);
    setFillColor(Qt::transparent);
    // The texture has the item's size in device pixels: sampling it plainly keeps
    // the edges sharp wherever the item lands.
    setSmooth(false);
}

void QrCodeItem::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    encode();
    Q_EMIT textChanged();
    update();
}

void QrCodeItem::setMargin(qreal margin)
{
    if (margin == m_margin)
        return;
    m_margin = margin;
    Q_EMIT marginChanged();
    update();
}

void QrCodeItem::encode()
{
    m_size = 0;
    m_modules.clear();
    if (m_text.isEmpty())
        return;
    using qrcodegen::QrCode;
    using qrcodegen::QrSegment;
    try {
        const QByteArray utf8 = m_text.toUtf8();
        // Level L as it is: encodeText would raise it wherever the version
        // has room to spare.
        const QrCode code = QrCode::encodeSegments(QrSegment::makeSegments(utf8.constData()), QrCode::Ecc::LOW,
                                                   QrCode::MIN_VERSION, QrCode::MAX_VERSION, -1, false);
        m_size = code.getSize();
        m_modules.resize(std::size_t(m_size) * m_size);
        for (int y = 0; y < m_size; ++y)
            for (int x = 0; x < m_size; ++x)
                m_modules[std::size_t(y) * m_size + x] = code.getModule(x, y);
    } catch (const qrcodegen::data_too_long &error) {
        diagnostic(QStringLiteral("QR code: ") + QString::fromUtf8(error.what()));
    }
}

void QrCodeItem::paint(QPainter *painter)
{
    if (m_size == 0)
        return;
    // Draw in device pixels: module i spans [edge(i), edge(i + 1)) on both
    // axes, rounded to whole pixels, so the modules tile without seams.
    const QTransform toDevice = painter->transform();
    const QRectF inner = toDevice.mapRect(QRectF(0, 0, width(), height()).adjusted(m_margin, m_margin, -m_margin, -m_margin));
    if (inner.width() <= 0 || inner.height() <= 0)
        return;
    painter->save();
    painter->resetTransform();
    painter->setRenderHint(QPainter::Antialiasing, false);
    const auto edges = [this](qreal from, qreal span) {
        std::vector<int> edge(std::size_t(m_size) + 1);
        for (int i = 0; i <= m_size; ++i)
            edge[i] = int(std::lround(from + i * span / m_size));
        return edge;
    };
    const std::vector<int> xs = edges(inner.left(), inner.width());
    const std::vector<int> ys = edges(inner.top(), inner.height());
    for (int y = 0; y < m_size; ++y) {
        // One rectangle for each run of dark modules in the row.
        int x = 0;
        while (x < m_size) {
            if (!module(x, y)) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < m_size && module(x, y))
                ++x;
            painter->fillRect(QRect(QPoint(xs[start], ys[y]), QPoint(xs[x] - 1, ys[y + 1] - 1)), Qt::black);
        }
    }
    painter->restore();
}
