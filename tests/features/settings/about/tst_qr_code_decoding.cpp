// The QR code renderer read back by a real decoder (zbarimg, a process of
// its own) from the code as painted, on white as a screen would show it.
#include "QrCodeTestSupport.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace QrCodeTest;

// Each row's text passes through a QrCodeItem, a PNG in a temporary directory and zbarimg's
// standard output, and must come back unchanged.
class QrCodeDecodingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decoderReadsTheText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("dpr");
        QTest::newRow("cloud key, dpr 1") << fixtureText() << 1;
        QTest::newRow("cloud key, dpr 2") << fixtureText() << 2;
        QTest::newRow("short") << "v0.1.2 <b>&amp;" << 1;
        QTest::newRow("UTF-8 above 0x7F") << QStringLiteral("K\u00e4se-Br\u00f6tchen \u2713 \U0001F3E0") << 1;
    }
    void decoderReadsTheText()
    {
        QFETCH(QString, text);
        QFETCH(int, dpr);
        QrCodeItem item;
        item.setSize(QSizeF(200, 200));
        item.setText(text);
        // Sized in device pixels: at dpr 2 the 200 logical pixels take 400 by 400.
        QImage onWhite(200 * dpr, 200 * dpr, QImage::Format_RGB32);
        // A new QImage holds uninitialised pixels, and the code's clear modules are transparent,
        // so the white must be there before drawing.
        onWhite.fill(Qt::white);
        QPainter painter(&onWhite);
        painter.drawImage(0, 0, paintItem(item, dpr));
        painter.end();

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("qr.png"));
        QVERIFY(onWhite.save(path));
        QProcess zbar;
        zbar.start(QStringLiteral("zbarimg"), { QStringLiteral("--raw"), QStringLiteral("-q"), path });
        // False both when the program cannot start and when it runs past 30 seconds.
        QVERIFY2(zbar.waitForFinished(30000), "zbarimg (Debian zbar-tools) did not run");
        QCOMPARE(zbar.exitCode(), 0);
        QString decoded = QString::fromUtf8(zbar.readAllStandardOutput());
        // zbarimg ends the symbol's data with a newline; just one is cut, so any other difference
        // still fails.
        if (decoded.endsWith(u'\n'))
            decoded.chop(1);
        QCOMPARE(decoded, text);
    }
};

QTEST_MAIN(QrCodeDecodingTest)
#include "tst_qr_code_decoding.moc"
