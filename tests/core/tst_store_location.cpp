/*
 * Starts a small writer program from a temporary folder and checks where its data lands once its
 * own executable is gone. Each row picks the file name and, optionally, a link to start it
 * through. The child gets an empty data directory through XDG_DATA_HOME, and the checks then look
 * for exactly one folder with one known JSON text in it.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// The store keeps saving where it loaded from after the running executable
// has been replaced, as a package upgrade does.
class TestStoreLocation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void savesWhereItStartedAfterTheExecutableIsGone_data()
    {
        QTest::addColumn<QString>("copyName");
        QTest::addColumn<QString>("launcher"); // a link to the copy, or none
        QTest::addColumn<QString>("programName");
        // The folder is named after the real file without its extension: orvek-hub.bin gives
        // orvek-hub, and a start through the link orvek-hub still gives orvek-hub-2.
        QTest::newRow("plain name") << "orvek-hub" << QString() << "orvek-hub";
        QTest::newRow("name with an extension") << "orvek-hub.bin" << QString() << "orvek-hub";
        QTest::newRow("started through a link") << "orvek-hub-2" << "orvek-hub" << "orvek-hub-2";
    }
    void savesWhereItStartedAfterTheExecutableIsGone()
    {
        QFETCH(QString, copyName);
        QFETCH(QString, launcher);
        QFETCH(QString, programName);
        QTemporaryDir bin;
        QTemporaryDir dataHome;
        const QString copy = bin.filePath(copyName);
        QVERIFY(QFile::copy(QStringLiteral(SELF_DELETING_WRITER), copy));
        QVERIFY(QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QString program = copy;
        if (!launcher.isEmpty()) {
            program = bin.filePath(launcher);
            QVERIFY(QFile::link(copy, program));
        }

        QProcess writer;
        // Begins with the inherited environment, so only the data directory differs for the child.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome.path());
        writer.setProcessEnvironment(environment);
        writer.start(program, {});
        QVERIFY(writer.waitForFinished(60000));
        const QByteArray output = writer.readAllStandardOutput() + writer.readAllStandardError();

        QCOMPARE(writer.exitStatus(), QProcess::NormalExit);
        QVERIFY2(writer.exitCode() == 0, qPrintable(QStringLiteral("exit code %1: %2")
                                                        .arg(writer.exitCode())
                                                        .arg(QString::fromUtf8(output))));
        // Proves that the copy really vanished; otherwise the checks below would say nothing about
        // a missing executable.
        QVERIFY(!QFileInfo::exists(copy));
        QVERIFY2(output.isEmpty(), output.constData());
        // Hidden entries count too, so a stray dot file or a second folder under another name
        // fails here.
        QCOMPARE(QDir(dataHome.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{programName});
        QFile file(QDir(dataHome.path()).filePath(programName + QStringLiteral("/shared_preferences.json")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("{\"survey_at\":1,\"protocol_till\":-1}"));
    }
};

QTEST_GUILESS_MAIN(TestStoreLocation)
#include "tst_store_location.moc"
