// The QR code renderer, painted into images at one and two device pixels
// per logical pixel: the smallest version at error correction level L,
// the quiet margin, sharp black modules with no seams on a transparent
// background, and the same modules on every architecture. A real decoder
// reads the text back in tst_qr_code_decoding.
#include "QrCodeTestSupport.h"

#include <QCryptographicHash>
#include <QSignalSpy>
#include <QTest>
#include <cmath>

using namespace QrCodeTest;

namespace {

bool isDark(QRgb pixel)
{
    return pixel == qRgba(0, 0, 0, 255);
}

// Format information as the decoder reads it, from the pixels at the
// centres of the modules beside the top-left finder pattern.
int errorCorrectionBits(const QImage &image, int moduleCount, qreal margin, int dpr)
{
    const qreal module = (image.width() - 2 * margin * dpr) / moduleCount;
    const auto dark = [&](int x, int y) {
        return isDark(image.pixel(int(margin * dpr + (x + 0.5) * module), int(margin * dpr + (y + 0.5) * module)));
    };
    int bits = 0;
    for (int i = 0; i <= 5; ++i)
        bits |= dark(8, i) << i;
    bits |= dark(8, 7) << 6;
    bits |= dark(8, 8) << 7;
    bits |= dark(7, 8) << 8;
    for (int i = 9; i < 15; ++i)
        bits |= dark(14 - i, 8) << i;
    return (bits ^ 0x5412) >> 13; // L = 1, M = 0, Q = 3, H = 2
}

} // namespace

class QrCodeItemTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QCOMPARE(fixtureText().size(), 279); }

    // Byte mode at level L holds 17 bytes in version 1, 32 in 2, 271 in 10
    // and 321 in 11: the smallest version that fits, never a higher level
    // (which version 1 would have room for with a short text).
    void smallestVersionAtLevelL_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("dpr");
        for (int dpr : { 1, 2 }) {
            QTest::addRow("short, dpr %d", dpr) << "hello" << 1 << dpr;
            QTest::addRow("17 bytes, dpr %d", dpr) << QString(17, u'a') << 1 << dpr;
            QTest::addRow("18 bytes, dpr %d", dpr) << QString(18, u'a') << 2 << dpr;
            QTest::addRow("271 bytes, dpr %d", dpr) << QString(271, u'a') << 10 << dpr;
            QTest::addRow("272 bytes, dpr %d", dpr) << QString(272, u'a') << 11 << dpr;
            QTest::addRow("cloud key, dpr %d", dpr) << fixtureText() << 11 << dpr;
        }
    }
    void smallestVersionAtLevelL()
    {
        QFETCH(QString, text);
        QFETCH(int, version);
        QFETCH(int, dpr);
        QrCodeItem item;
        QCOMPARE(item.implicitWidth(), 200.0);
        QCOMPARE(item.implicitHeight(), 200.0);
        item.setSize(QSizeF(200, 200));
        item.setText(text);
        const int n = 17 + 4 * version;
        QCOMPARE(item.moduleCount(), n);

        const QImage image = paintItem(item, dpr);
        const int margin = int(item.margin()) * dpr;
        QCOMPARE(margin, 10 * dpr);

        // Only opaque black and transparent pixels: no smoothing.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                QVERIFY2(isDark(pixel) || qAlpha(pixel) == 0, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
            }

        // The quiet margin is empty and the code fills the rest: the
        // top-left finder pattern starts right at the margin, the
        // top-right and bottom-left ones end right at it.
        const int last = image.width() - 1;
        for (int i = 0; i < image.width(); ++i)
            for (int m = 0; m < margin; ++m) {
                QVERIFY(!isDark(image.pixel(i, m)) && !isDark(image.pixel(m, i)));
                QVERIFY(!isDark(image.pixel(i, last - m)) && !isDark(image.pixel(last - m, i)));
            }
        QVERIFY(isDark(image.pixel(margin, margin)));
        QVERIFY(isDark(image.pixel(last - margin, margin)));
        QVERIFY(isDark(image.pixel(margin, last - margin)));

        // No seams: the finder patterns' outer rings are unbroken lines
        // of pixels, 7 modules long.
        const qreal module = (image.width() - 2.0 * margin) / n;
        const int ring = int(std::lround(margin + 7 * module)) - 1;
        for (int p = margin; p <= ring; ++p) {
            QVERIFY2(isDark(image.pixel(p, margin)), qPrintable(QString::number(p)));     // top
            QVERIFY2(isDark(image.pixel(margin, p)), qPrintable(QString::number(p)));     // left
            QVERIFY2(isDark(image.pixel(p, ring)), qPrintable(QString::number(p)));       // bottom
            QVERIFY2(isDark(image.pixel(ring, p)), qPrintable(QString::number(p)));       // right
        }
        // ...and every module is uniformly dark or clear, as the code says.
        for (int my = 0; my < n; ++my)
            for (int mx = 0; mx < n; ++mx) {
                const int x0 = int(std::lround(margin + mx * module));
                const int x1 = int(std::lround(margin + (mx + 1) * module));
                const int y0 = int(std::lround(margin + my * module));
                const int y1 = int(std::lround(margin + (my + 1) * module));
                for (int y = y0; y < y1; ++y)
                    for (int x = x0; x < x1; ++x)
                        QVERIFY2(isDark(image.pixel(x, y)) == item.module(mx, my),
                                 qPrintable(QStringLiteral("module %1,%2 pixel %3,%4").arg(mx).arg(my).arg(x).arg(y)));
            }

        QCOMPARE(errorCorrectionBits(image, n, item.margin(), dpr), 1);
    }

    // The modules of a text are the same on every architecture the shell
    // is built for: digests of the module grid taken on amd64. Texts with
    // bytes above 0x7F would change if a byte were read as a signed char.
    void sameModulesOnEveryArchitecture_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("digest");
        QTest::newRow("cloud key")
            << fixtureText() << QByteArray("4ade766f6ce09dde4fe840874deb31d43f0573f8155e9260ced4d11f1f6d4252");
        QTest::newRow("UTF-8 above 0x7F")
            << QStringLiteral("K\u00e4se-Br\u00f6tchen \u2713 \U0001F3E0")
            << QByteArray("47044ab9820d10580c24bcd1d8b1cf44d8ce2a618ff6badfe6c6d49be0ae18bd");
    }
    void sameModulesOnEveryArchitecture()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, digest);
        QrCodeItem item;
        item.setText(text);
        QByteArray grid;
        for (int y = 0; y < item.moduleCount(); ++y)
            for (int x = 0; x < item.moduleCount(); ++x)
                grid += item.module(x, y) ? '1' : '0';
        QCOMPARE(QCryptographicHash::hash(grid, QCryptographicHash::Sha256).toHex(), digest);
    }

    // A new text is encoded once; the same text again changes nothing. No
    // text: nothing drawn.
    void encodesOnlyOnChange()
    {
        QrCodeItem item;
        item.setSize(QSizeF(200, 200));
        QSignalSpy changed(&item, &QrCodeItem::textChanged);
        item.setText(QStringLiteral("hello"));
        item.setText(QStringLiteral("hello"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(item.moduleCount(), 21);

        item.setText(QString());
        QCOMPARE(changed.count(), 2);
        QCOMPARE(item.moduleCount(), 0);
        const QImage image = paintItem(item, 1);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                QCOMPARE(qAlpha(image.pixel(x, y)), 0);
    }
};

QTEST_MAIN(QrCodeItemTest)
#include "tst_qr_code_item.moc"
