// What the QR code renderer's tests share: the cloud key's QR text from the
// valid fixture, and the item painted as the scene graph would paint it.
#pragma once

#include "features/settings/about/QrCodeItem.h"

#include <QFile>
#include <QImage>
#include <QPainter>

namespace QrCodeTest {

inline QString fixtureText()
{
    QFile file(QStringLiteral(ORVEK_ABOUT_FIXTURES "/valid/expected-qr.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// The item painted as the scene graph would on a screen of `dpr`.
inline QImage paintItem(QrCodeItem &item, int dpr)
{
    QImage image(int(item.width()) * dpr, int(item.height()) * dpr, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.scale(dpr, dpr);
    item.paint(&painter);
    painter.end();
    return image;
}

} // namespace QrCodeTest
