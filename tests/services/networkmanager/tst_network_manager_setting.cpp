/*
 * Checks how the Wi-Fi profile record NetworkManagerSetting passes between its three forms: the
 * C++ record, the ordered NmSettingsDict and the GLib variant of type a{sa{sv}}. Most tests make a
 * record, or take savedProfile() and alter it through edited(), send it through ser(), de() or the
 * two variant conversions, and compare what comes out, often as text from layout() or printed().
 * Everything happens in memory, with no daemon or D-Bus connection. The tests share only
 * constants, so they may run in any order or alone.
 */
#include "services/networkmanager/NetworkManagerSetting.h"
#include "services/networkmanager/NmSettingsVariant.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include <glib.h>

// The record holds a passphrase: nothing may print it.
static_assert(!QTypeTraits::has_ostream_operator_v<QDebug, NetworkManagerSetting>);
// Asserted apart from the outer record, since this part holds the psk itself and could gain a
// stream operator of its own.
static_assert(!QTypeTraits::has_ostream_operator_v<QDebug, NetworkManagerSettingSecurity>);

namespace {

// These are section names. The text of kWireless is also the value of the "type" key in
// "connection", where the tests write it out as a literal.
const QString kConnection = QStringLiteral("connection");
const QString kWireless = QStringLiteral("802-11-wireless");
const QString kSecurity = QStringLiteral("802-11-wireless-security");
const QString kIpv4 = QStringLiteral("ipv4");
const QString kIpv6 = QStringLiteral("ipv6");

// Never a real secret; a read or an error text must not show it.
const QString kStoredPsk = QStringLiteral("s3cr3t-in-the-dictionary");

// A saved WPA profile much as GetSettings gives it, with keys and a section
// the record does not know, and (unlike NetworkManager) a passphrase.
NmSettingsDict savedProfile()
{
    // The value types matter as much as the values: "ssid" has to be a QByteArray and "hidden" and
    // "autoconnect" booleans, or de() refuses the profile. The keys stand in another order than
    // ser() writes them, so a reader that went by position would fail on this data.
    return {
        {kConnection,
         {{QStringLiteral("id"), QStringLiteral("Kitchen AP")},
          {QStringLiteral("permissions"), QStringList{}},
          {QStringLiteral("timestamp"), quint64(1718000000)},
          {QStringLiteral("type"), QStringLiteral("802-11-wireless")},
          {QStringLiteral("autoconnect"), true},
          {QStringLiteral("uuid"), QStringLiteral("0f6a3c1e-5b7d-4e2a-9c44-1d2e3f405162")}}},
        {kWireless,
         {{QStringLiteral("mac-address-blacklist"), QStringList{}},
          {QStringLiteral("mode"), QStringLiteral("infrastructure")},
          {QStringLiteral("hidden"), false},
          {QStringLiteral("ssid"), QByteArray("Kitchen AP")},
          {QStringLiteral("mtu"), uint(0)}}},
        {kSecurity,
         {{QStringLiteral("auth-alg"), QStringLiteral("open")},
          {QStringLiteral("key-mgmt"), QStringLiteral("wpa-psk")},
          {QStringLiteral("psk"), kStoredPsk}}},
        {kIpv4,
         {{QStringLiteral("address-data"), QVariantList{}},
          {QStringLiteral("dns-search"), QStringList{QStringLiteral("home.lan")}},
          {QStringLiteral("method"), QStringLiteral("auto")}}},
        {kIpv6, {{QStringLiteral("addr-gen-mode"), 1}, {QStringLiteral("method"), QStringLiteral("ignore")}}},
        {QStringLiteral("proxy"), {{QStringLiteral("method"), QStringLiteral("none")}}},
    };
}

// `removed`: "section" or "section/key"; `changed`: "section/key" to a new
// value (added at the end of the section when the key is not there).
NmSettingsDict edited(NmSettingsDict settings, const QStringList &removed, const QVariantMap &changed)
{
    // Removals run before changes, so a key named in both is deleted and then added again at the
    // end of its section. "ipv4" drops the whole section, "ipv4/method" one entry. A path that
    // matches nothing is passed over in silence, so a misspelt one leaves its row testing the
    // plain saved profile.
    for (const QString &path : removed) {
        const QStringList parts = path.split(u'/');
        if (parts.size() == 1) {
            settings.removeIf([&](const NmSettingsSection &s) { return s.name == parts[0]; });
            continue;
        }
        for (NmSettingsSection &s : settings) {
            if (s.name == parts[0])
                s.entries.removeIf([&](const NmSettingsEntry &e) { return e.key == parts[1]; });
        }
    }
    // Each path here needs a slash, because parts[1] is read without a check. A section that does
    // not exist is not created, and the change is then lost. QVariantMap iterates in key order, so
    // several new keys are appended sorted by path, not in the order the caller wrote them.
    for (auto it = changed.cbegin(); it != changed.cend(); ++it) {
        const QStringList parts = it.key().split(u'/');
        for (NmSettingsSection &s : settings) {
            if (s.name != parts[0])
                continue;
            // An existing key is replaced where it stands and keeps its position; if a key were
            // there twice, just the first would change.
            auto entry = std::find_if(s.entries.begin(), s.entries.end(),
                                      [&](const NmSettingsEntry &e) { return e.key == parts[1]; });
            if (entry != s.entries.end())
                entry->value = it.value();
            else
                s.entries.append({parts[1], it.value()});
        }
    }
    return settings;
}

// "section: key key" per section, in order.
QStringList layout(const NmSettingsDict &settings)
{
    // Values are left out, so the order of sections and keys can be compared without fixing the
    // random uuid, and no passphrase gets into the text. A section with no keys still gives a
    // line, with a space after the colon: "proxy: ".
    QStringList lines;
    for (const NmSettingsSection &s : settings) {
        QStringList keys;
        for (const NmSettingsEntry &e : s.entries)
            keys << e.key;
        lines << s.name + QStringLiteral(": ") + keys.join(u' ');
    }
    return lines;
}

QString printed(GVariant *value)
{
    // FALSE drops the type annotation of the outermost value only. GLib still annotates what sits
    // inside a variant box, which is why the expected texts contain "[byte 0x48, ...]". The
    // returned text belongs to the caller and is freed once QString has copied it.
    gchar *text = g_variant_print(value, FALSE);
    const QString result = QString::fromUtf8(text);
    g_free(text);
    return result;
}

// Owns a GLib reference (taking over a floating one) for the length of a test.
struct VariantRef
{
    // g_variant_take_ref turns a floating reference into a full one and takes over a full one as
    // it is, without adding a reference in either case. So pass only a reference the caller owns:
    // a borrowed pointer would be released once too often. Null is let through, since
    // g_variant_lookup_value gives null for an absent key; the tests check `value` afterwards.
    explicit VariantRef(GVariant *v) : value(v ? g_variant_take_ref(v) : nullptr) {}
    ~VariantRef()
    {
        // g_variant_unref does not take null.
        if (value)
            g_variant_unref(value);
    }
    // A copy would hold the same single reference, and the second destructor would release it
    // again.
    VariantRef(const VariantRef &) = delete;
    VariantRef &operator=(const VariantRef &) = delete;
    // Borrowed by whoever reads it: valid while this object lives, and not to be unreferenced by
    // hand.
    GVariant *value;
};

} // namespace

// Qt Test runs the private slots one by one. A slot named like a test with "_data" added runs
// first and fills its table, then the test runs once per row. QFETCH finds a column by name and
// type, so both must agree with the addColumn call.
class TestNetworkManagerSetting : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newProfileIsWrittenWithOnlyItsKeysInOrder_data()
    {
        QTest::addColumn<bool>("isProtected");
        QTest::addColumn<QStringList>("expected");
        const QStringList open{
            QStringLiteral("connection: type uuid id"),
            QStringLiteral("802-11-wireless: ssid mode"),
            QStringLiteral("ipv4: method"),
            QStringLiteral("ipv6: method"),
        };
        // The open profile has four sections. Protection adds a fifth after "ipv6" and leaves the
        // first four as they are, so the protected row is the same list with one line appended.
        QTest::newRow("open") << false << open;
        QTest::newRow("protected") << true
                                   << open + QStringList{QStringLiteral("802-11-wireless-security: key-mgmt auth-alg psk")};
    }
    void newProfileIsWrittenWithOnlyItsKeysInOrder()
    {
        QFETCH(bool, isProtected);
        QFETCH(QStringList, expected);
        const NetworkManagerSetting setting = isProtected
                                                  ? NetworkManagerSetting(QStringLiteral("Home"), QStringLiteral("pass"))
                                                  : NetworkManagerSetting::unprotected(QStringLiteral("Home"));
        // The whole list is compared, so an extra key, an absent one or a swapped pair all fail.
        QCOMPARE(layout(setting.ser()), expected);
        QCOMPARE(setting.security.has_value(), isProtected);
    }

    void newProfileValues_data()
    {
        QTest::addColumn<bool>("isProtected");
        QTest::addColumn<QString>("sectionName");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("expected");
        // Gives 15 rows: six values checked for both kinds of profile, and three security values
        // for the protected kind alone.
        for (const bool isProtected : {false, true}) {
            const char *kind = isProtected ? "protected" : "open";
            // Builds row names such as "open ssid is four bytes" and "protected psk", so a failure
            // names both the kind of profile and the value.
            auto row = [&](const char *name, const QString &sectionName, const char *key, const QVariant &value) {
                QTest::addRow("%s %s", kind, name) << isProtected << sectionName << QString::fromLatin1(key) << value;
            };
            row("type", kConnection, "type", QStringLiteral("802-11-wireless"));
            row("id is the SSID", kConnection, "id", QStringLiteral("Home"));
            // Expected as raw bytes, not as text: the type check in the test would fail on a
            // QString "Home".
            row("ssid is four bytes", kWireless, "ssid", QByteArray("Home"));
            row("mode", kWireless, "mode", QStringLiteral("infrastructure"));
            row("ipv4", kIpv4, "method", QStringLiteral("auto"));
            row("ipv6", kIpv6, "method", QStringLiteral("auto"));
            if (isProtected) {
                row("key-mgmt", kSecurity, "key-mgmt", QStringLiteral("wpa-psk"));
                row("auth-alg", kSecurity, "auth-alg", QStringLiteral("open"));
                row("psk", kSecurity, "psk", QStringLiteral("correct horse"));
            }
        }
    }
    void newProfileValues()
    {
        QFETCH(bool, isProtected);
        QFETCH(QString, sectionName);
        QFETCH(QString, key);
        QFETCH(QVariant, expected);
        const NetworkManagerSetting setting = isProtected
                                                  ? NetworkManagerSetting(QStringLiteral("Home"),
                                                                          QStringLiteral("correct horse"))
                                                  : NetworkManagerSetting::unprotected(QStringLiteral("Home"));
        const NmSettingsDict settings = setting.ser();
        // section() and value() give plain pointers, so the dictionary stays in a local for as
        // long as they are used, and both are checked for null before being read.
        const NmSettingsSection *written = section(settings, sectionName);
        QVERIFY(written);
        const QVariant *value = written->value(key);
        QVERIFY(value);
        // The type is compared as well as the value because it decides the D-Bus signature the
        // value is sent with: text becomes "s", a byte array "ay".
        QCOMPARE(value->typeId(), expected.typeId());
        QCOMPARE(*value, expected);
    }

    // The record does not judge a passphrase. The rows include an empty one and one of 200
    // letters, both outside the 8 to 63 characters WPA allows, as well as outer spaces that a
    // trimming step would lose. Any length rule has to be applied before the record is made.
    void passwordIsUsedUnchanged_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("empty") << QString();
        QTest::newRow("one letter") << QStringLiteral("x");
        QTest::newRow("spaces kept") << QStringLiteral("  two words ");
        QTest::newRow("non-ASCII") << QStringLiteral("pässwörd€");
        QTest::newRow("long") << QString(200, u'k');
    }
    void passwordIsUsedUnchanged()
    {
        QFETCH(QString, password);
        const NetworkManagerSetting setting(QStringLiteral("Home"), password);
        // Holds for the empty password too: calling this constructor makes the profile protected,
        // whatever the password is. An open profile comes from unprotected().
        QVERIFY(setting.security);
        QCOMPARE(setting.security->psk, password);
        const NmSettingsDict settings = setting.ser();
        const QVariant *psk = section(settings, kSecurity)->value(QStringLiteral("psk"));
        QCOMPARE(psk->typeId(), int(QMetaType::QString));
        QCOMPARE(psk->toString(), password);
    }

    void ssidIsWrittenAsUtf8AndReadBack_data()
    {
        QTest::addColumn<QString>("ssid");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ASCII") << QStringLiteral("Home") << QByteArray("Home");
        // "é" is one QChar but two bytes, c3 a9, so four letters become five bytes.
        QTest::newRow("accent") << QStringLiteral("Café") << QByteArray("Caf\xc3\xa9");
        QTest::newRow("CJK") << QStringLiteral("家のWi-Fi") << QByteArray("\xe5\xae\xb6\xe3\x81\xaeWi-Fi");
        // One symbol, two QChars (a surrogate pair) and four bytes. Encoding each half of the pair
        // on its own would give six bytes and no valid UTF-8.
        QTest::newRow("outside the BMP") << QStringLiteral("📶 net") << QByteArray("\xf0\x9f\x93\xb6 net");
        // Many decoders drop a leading byte order mark, which would turn the name into plain "net"
        // on the way back. Here the three bytes ef bb bf belong to the name and have to survive.
        QTest::newRow("leading byte order mark") << QStringLiteral("\ufeffnet") << QByteArray("\xef\xbb\xbfnet");
        // The length 3 is given on both sides because a plain C string would end at the NUL and
        // leave just "a" to test.
        QTest::newRow("NUL inside") << QString::fromUtf8("a\0b", 3) << QByteArray("a\0b", 3);
        QTest::newRow("empty") << QString() << QByteArray();
    }
    void ssidIsWrittenAsUtf8AndReadBack()
    {
        QFETCH(QString, ssid);
        QFETCH(QByteArray, bytes);
        const NetworkManagerSetting setting(ssid, QStringLiteral("pass"));
        const NmSettingsDict settings = setting.ser();
        const QVariant *written = section(settings, kWireless)->value(QStringLiteral("ssid"));
        QCOMPARE(written->typeId(), int(QMetaType::QByteArray));
        QCOMPARE(written->toByteArray(), bytes);

        QString error;
        const auto read = NetworkManagerSetting::de(settings, &error);
        QVERIFY2(read, qPrintable(error));
        QCOMPARE(read->wireless.ssid, ssid);
        // The profile's id is the SSID as text, so the id and the decoded bytes must come back as
        // the same string.
        QCOMPARE(read->connection.id, ssid);

        // The same through GLib, as libnm would carry it.
        VariantRef variant(nmSettingsToVariant(settings));
        // Reuses the same dictionary, so a failure here but not above points at the variant
        // conversions, for example at a NUL byte or an empty array getting lost.
        const auto viaGlib = NetworkManagerSetting::de(nmSettingsFromVariant(variant.value), &error);
        QVERIFY2(viaGlib, qPrintable(error));
        QCOMPARE(viaGlib->wireless.ssid, ssid);
    }

    void everyNewProfileGetsItsOwnVersion4Uuid()
    {
        // Lower case and without braces. The third group starts with the version digit 4 and the
        // fourth with 8, 9, a or b, the variant bits of a standard UUID. In savedProfile() these
        // groups are "4e2a" and "9c44", which match.
        static const QRegularExpression version4(
            QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
        QSet<QString> seen;
        // Odd rounds make protected profiles and even ones open profiles, 25 of each. Both kinds
        // share one set, so a uuid used once for each kind is caught as well.
        for (int i = 0; i < 50; ++i) {
            const NetworkManagerSetting setting = i % 2 ? NetworkManagerSetting(QStringLiteral("Home"), QStringLiteral("p"))
                                                        : NetworkManagerSetting::unprotected(QStringLiteral("Home"));
            const QString uuid = setting.connection.uuid;
            QVERIFY2(version4.match(uuid).hasMatch(), qPrintable(uuid));
            QVERIFY2(!seen.contains(uuid), qPrintable(uuid));
            seen.insert(uuid);
            const NmSettingsDict settings = setting.ser();
            // ser() has to write the uuid the record holds, not draw a new one on each call, or a
            // caller could not find the profile again by connection.uuid.
            QCOMPARE(section(settings, kConnection)->value(QStringLiteral("uuid"))->toString(), uuid);
        }
    }

    // Reading and writing again does not preserve a saved profile: permissions, timestamp, mtu,
    // the DNS search list and the whole proxy section are gone afterwards. Code that updates an
    // existing profile cannot simply send the result of ser() in its place.
    void readsSavedProfileAndIgnoresWhatItDoesNotKnow()
    {
        QString error;
        const auto read = NetworkManagerSetting::de(savedProfile(), &error);
        QVERIFY2(read, qPrintable(error));
        QCOMPARE(read->connection.type, QStringLiteral("802-11-wireless"));
        QCOMPARE(read->connection.uuid, QStringLiteral("0f6a3c1e-5b7d-4e2a-9c44-1d2e3f405162"));
        QCOMPARE(read->connection.id, QStringLiteral("Kitchen AP"));
        QCOMPARE(read->wireless.ssid, QStringLiteral("Kitchen AP"));
        QCOMPARE(read->wireless.mode, QStringLiteral("infrastructure"));
        QVERIFY(read->security);
        QCOMPARE(read->security->keyMgmt, std::optional<QString>(QStringLiteral("wpa-psk")));
        QCOMPARE(read->security->authAlg, std::optional<QString>(QStringLiteral("open")));
        // A stored passphrase is never taken over.
        QCOMPARE(read->security->psk, QStringLiteral("?"));
        QCOMPARE(read->ipv4.method, QStringLiteral("auto"));
        QCOMPARE(read->ipv6.method, QStringLiteral("ignore"));

        // Written again, only the record's own keys remain.
        QCOMPARE(layout(read->ser()), (QStringList{
                                          QStringLiteral("connection: type uuid id"),
                                          QStringLiteral("802-11-wireless: ssid mode"),
                                          QStringLiteral("ipv4: method"),
                                          QStringLiteral("ipv6: method"),
                                          QStringLiteral("802-11-wireless-security: key-mgmt auth-alg psk"),
                                      }));
    }

    void readsSectionsInAnyOrder()
    {
        NmSettingsDict settings = savedProfile();
        // Turns both levels around: "proxy" comes first and "connection" last, and the keys inside
        // each section run backwards. Sections and keys thus have to be found by name.
        std::reverse(settings.begin(), settings.end());
        for (NmSettingsSection &s : settings)
            std::reverse(s.entries.begin(), s.entries.end());
        const auto reversed = NetworkManagerSetting::de(settings);
        QVERIFY(reversed);
        QVERIFY(*reversed == *NetworkManagerSetting::de(savedProfile()));
    }

    // Each row is still a readable profile; the rows tell what may be absent and how that shows in
    // the record. What must be present is covered by rejectsBrokenProfile.
    void readsOptionalParts_data()
    {
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<QVariantMap>("changed");
        QTest::addColumn<bool>("hasSecurity");
        QTest::addColumn<QString>("keyMgmt"); // "-" absent
        QTest::addColumn<QString>("authAlg"); // "-" absent
        QTest::newRow("as saved") << QStringList() << QVariantMap() << true << "wpa-psk"
                                  << "open";
        QTest::newRow("no security section") << QStringList{kSecurity} << QVariantMap() << false << "-"
                                             << "-";
        QTest::newRow("security without key-mgmt") << QStringList{kSecurity + "/key-mgmt"} << QVariantMap() << true
                                                   << "-"
                                                   << "open";
        QTest::newRow("security without auth-alg") << QStringList{kSecurity + "/auth-alg"} << QVariantMap() << true
                                                   << "wpa-psk"
                                                   << "-";
        // The section itself stays in the dictionary, with no entries. Its presence alone decides
        // that the record has a security part, so hasSecurity is true while both optional fields
        // are empty.
        QTest::newRow("security without any key")
            << QStringList{kSecurity + "/auth-alg", kSecurity + "/key-mgmt", kSecurity + "/psk"} << QVariantMap()
            << true << "-"
            << "-";
        QTest::newRow("no autoconnect, no hidden")
            << QStringList{kConnection + "/autoconnect", kWireless + "/hidden"} << QVariantMap() << true << "wpa-psk"
            << "open";
        // Checks that either boolean value is accepted, not just the one in the saved profile. The
        // value of "hidden" is compared in hiddenIsWrittenOnlyForAHiddenNetwork.
        QTest::newRow("autoconnect off, hidden on")
            << QStringList() << QVariantMap{{kConnection + "/autoconnect", false}, {kWireless + "/hidden", true}}
            << true << "wpa-psk"
            << "open";
    }
    void readsOptionalParts()
    {
        QFETCH(QStringList, removed);
        QFETCH(QVariantMap, changed);
        QFETCH(bool, hasSecurity);
        QFETCH(QString, keyMgmt);
        QFETCH(QString, authAlg);
        QString error;
        const auto read = NetworkManagerSetting::de(edited(savedProfile(), removed, changed), &error);
        QVERIFY2(read, qPrintable(error));
        QCOMPARE(read->connection.id, QStringLiteral("Kitchen AP"));
        QCOMPARE(read->security.has_value(), hasSecurity);
        // Nothing more to compare, and reading through an empty optional would be undefined.
        if (!hasSecurity)
            return;
        // "-" becomes an empty optional and "open" an optional holding "open", so an absent key is
        // told apart from one that is present but empty.
        auto expected = [](const QString &text) { return text == "-" ? std::nullopt : std::optional<QString>(text); };
        QCOMPARE(read->security->keyMgmt, expected(keyMgmt));
        QCOMPARE(read->security->authAlg, expected(authAlg));
        // The same placeholder is expected whether or not the profile had a "psk": the row without
        // any security key gets "?" too.
        QCOMPARE(read->security->psk, QStringLiteral("?"));
    }

    // Every row breaks the saved profile in one place, so the reason can be compared word for word
    // without depending on which check runs first.
    void rejectsBrokenProfile_data()
    {
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<QVariantMap>("changed");
        QTest::addColumn<QString>("reason");

        // The security section is not in this list because a profile without it is an open
        // network, not a broken one.
        for (const QString &name : {kConnection, kWireless, kIpv4, kIpv6})
            QTest::addRow("no %s", qPrintable(name))
                << QStringList{name} << QVariantMap() << QStringLiteral("section \"%1\" is missing").arg(name);

        // The key fills %1 and the section %2, so the row for the SSID expects: key "ssid" is
        // missing in section "802-11-wireless".
        const QList<std::pair<QString, QString>> requiredKeys{
            {kConnection, "id"}, {kConnection, "type"}, {kConnection, "uuid"}, {kWireless, "ssid"},
            {kWireless, "mode"}, {kIpv4, "method"},     {kIpv6, "method"},
        };
        for (const auto &[name, key] : requiredKeys)
            QTest::addRow("no %s/%s", qPrintable(name), qPrintable(key))
                << QStringList{name + u'/' + key} << QVariantMap()
                << QStringLiteral("key \"%1\" is missing in section \"%2\"").arg(key, name);

        // These two keys may be absent, but once present they must be real booleans. QVariant
        // would readily convert the text "true", the number 1 or the number 0, so a reader relying
        // on toBool() alone would let these rows pass.
        const QString autoconnect = kConnection + "/autoconnect";
        const QString hidden = kWireless + "/hidden";
        const QString notBoolean = QStringLiteral("key \"%1\" in section \"%2\" is not a boolean");
        QTest::newRow("autoconnect as text") << QStringList() << QVariantMap{{autoconnect, QStringLiteral("true")}}
                                             << notBoolean.arg("autoconnect", kConnection);
        QTest::newRow("autoconnect as number") << QStringList() << QVariantMap{{autoconnect, uint(1)}}
                                               << notBoolean.arg("autoconnect", kConnection);
        QTest::newRow("hidden as text") << QStringList() << QVariantMap{{hidden, QStringLiteral("false")}}
                                        << notBoolean.arg("hidden", kWireless);
        QTest::newRow("hidden as number") << QStringList() << QVariantMap{{hidden, 0}}
                                          << notBoolean.arg("hidden", kWireless);

        const QString ssid = kWireless + "/ssid";
        const QString notUtf8 = QStringLiteral("key \"ssid\" in section \"802-11-wireless\" is not valid UTF-8");
        // Each entry breaks UTF-8 in a different way. c0 af is "/" (0x2f) stretched to two bytes,
        // ed a0 80 would be the surrogate U+D800, and f4 90 80 80 would be U+110000, one past the
        // last code point. In the Latin-1 text e9 announces a three-byte sequence, but a space
        // follows. A lenient decoder would put U+FFFD in these places, and the SSID could no
        // longer be written back as the same bytes.
        const QList<std::pair<const char *, QByteArray>> invalid{
            {"lone continuation byte", QByteArray("ab\x80")},
            {"cut sequence", QByteArray("Caf\xc3")},
            {"overlong slash", QByteArray("\xc0\xaf")},
            {"surrogate", QByteArray("\xed\xa0\x80")},
            {"past U+10FFFF", QByteArray("\xf4\x90\x80\x80")},
            {"byte FF", QByteArray("net\xff")},
            {"Latin-1 text", QByteArray("Caf\xe9 Wi-Fi")},
        };
        for (const auto &[tag, bytes] : invalid)
            QTest::addRow("SSID with %s", tag) << QStringList() << QVariantMap{{ssid, bytes}} << notUtf8;
        // The very name the saved profile has, but as a QString: it is refused for its type, not
        // its content.
        QTest::newRow("SSID as text") << QStringList() << QVariantMap{{ssid, QStringLiteral("Kitchen AP")}}
                                      << QStringLiteral("key \"ssid\" in section \"802-11-wireless\" is not a byte array");
    }
    void rejectsBrokenProfile()
    {
        QFETCH(QStringList, removed);
        QFETCH(QVariantMap, changed);
        QFETCH(QString, reason);
        const NmSettingsDict settings = edited(savedProfile(), removed, changed);

        QString error;
        QVERIFY(!NetworkManagerSetting::de(settings, &error));
        QCOMPARE(error, reason);
        // The stored passphrase is in the dictionary for every row, as no row removes it, so this
        // check has something to find.
        QVERIFY(!error.contains(kStoredPsk));
        // The error pointer may be left out, and the profile must be refused just the same.
        QVERIFY(!NetworkManagerSetting::de(settings));
    }

    // Text fields are read leniently, in contrast to "ssid", "autoconnect" and "hidden", whose
    // type is checked. ipv4's method merely serves as the field to put the values in.
    void valuesAreReadAsTheirText_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("string") << QVariant(QStringLiteral("manual")) << "manual";
        // Present but empty is a value, not an absent key.
        QTest::newRow("empty string") << QVariant(QString()) << "";
        QTest::newRow("uint") << QVariant(uint(7)) << "7";
        QTest::newRow("int64") << QVariant(qint64(-3)) << "-3";
        // fromValue keeps the byte type, where the plain QVariant constructor would promote 65 to
        // int. The text is the number "65", not the letter "A".
        QTest::newRow("byte") << QVariant::fromValue<uchar>(65) << "65";
        QTest::newRow("boolean") << QVariant(true) << "true";
        QTest::newRow("string list") << QVariant(QStringList{"a", "b"}) << "[a, b]";
        // Bytes are listed as unsigned decimal numbers, so ff gives 255 and not -1.
        QTest::newRow("bytes") << QVariant(QByteArray("\x01\xff", 2)) << "[1, 255]";
    }
    void valuesAreReadAsTheirText()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        const auto read = NetworkManagerSetting::de(edited(savedProfile(), {}, {{kIpv4 + "/method", value}}));
        QVERIFY(read);
        QCOMPARE(read->ipv4.method, text);
    }

    void variantIsPrintedInOrder_data()
    {
        QTest::addColumn<bool>("isProtected");
        QTest::addColumn<QString>("ssid");
        QTest::addColumn<QString>("expected");
        const QString uuid = QStringLiteral("5c1e7a2b-3d4f-4a6b-8c9d-0e1f2a3b4c5d");
        // The SSID bytes 48 6f 6d 65 spell "Home" with no NUL after them. GLib would print a
        // NUL-terminated array as a byte string instead of a list, so this form also shows that no
        // terminator was added.
        QTest::newRow("protected")
            << true << QStringLiteral("Home")
            << QStringLiteral("{'connection': {'type': <'802-11-wireless'>, 'uuid': <'%1'>, 'id': <'Home'>}, "
                              "'802-11-wireless': {'ssid': <[byte 0x48, 0x6f, 0x6d, 0x65]>, 'mode': <'infrastructure'>}, "
                              "'ipv4': {'method': <'auto'>}, 'ipv6': {'method': <'auto'>}, "
                              "'802-11-wireless-security': {'key-mgmt': <'wpa-psk'>, 'auth-alg': <'open'>, "
                              "'psk': <'pass word'>}}")
                   .arg(uuid);
        // The same name appears in two forms: as text in "id", and as five bytes ending in c3 a9
        // in "ssid".
        QTest::newRow("open, non-ASCII")
            << false << QStringLiteral("Café")
            << QStringLiteral("{'connection': {'type': <'802-11-wireless'>, 'uuid': <'%1'>, 'id': <'Café'>}, "
                              "'802-11-wireless': {'ssid': <[byte 0x43, 0x61, 0x66, 0xc3, 0xa9]>, "
                              "'mode': <'infrastructure'>}, "
                              "'ipv4': {'method': <'auto'>}, 'ipv6': {'method': <'auto'>}}")
                   .arg(uuid);
    }
    void variantIsPrintedInOrder()
    {
        QFETCH(bool, isProtected);
        QFETCH(QString, ssid);
        QFETCH(QString, expected);
        NetworkManagerSetting setting = isProtected ? NetworkManagerSetting(ssid, QStringLiteral("pass word"))
                                                    : NetworkManagerSetting::unprotected(ssid);
        // Replaces the random uuid with the one in the expected text, so the whole variant can be
        // compared in one go.
        setting.connection.uuid = QStringLiteral("5c1e7a2b-3d4f-4a6b-8c9d-0e1f2a3b4c5d");

        GVariant *variant = nmSettingsToVariant(setting.ser());
        // Has to come before VariantRef, which sinks the floating reference. The conversion hands
        // out a new floating variant, as GLib's own g_variant_new functions do, so a GLib call
        // that takes it in also takes ownership.
        QVERIFY(g_variant_is_floating(variant));
        VariantRef owned(variant);
        QCOMPARE(QString::fromLatin1(g_variant_get_type_string(variant)), QStringLiteral("a{sa{sv}}"));
        QCOMPARE(printed(variant), expected);
        // The lookup returns a full reference of its own, hence the second owner. It also unwraps
        // the variant box around a value, so the type of "ssid" below reads "ay" and not "v".
        VariantRef wireless(g_variant_lookup_value(variant, "802-11-wireless", nullptr));
        QVERIFY(wireless.value);
        VariantRef ssidValue(g_variant_lookup_value(wireless.value, "ssid", nullptr));
        QVERIFY(ssidValue.value);
        QCOMPARE(QString::fromLatin1(g_variant_get_type_string(ssidValue.value)), QStringLiteral("ay"));
    }

    // The dictionary is built with GLib calls, not with nmSettingsToVariant, so a mistake made
    // alike in both conversions cannot cancel itself out.
    void variantBuiltWithGlibIsRead()
    {
        GVariantBuilder all;
        g_variant_builder_init(&all, G_VARIANT_TYPE("a{sa{sv}}"));

        GVariantBuilder connection;
        g_variant_builder_init(&connection, G_VARIANT_TYPE_VARDICT);
        // The new string is floating and the builder takes it over, so nothing here needs an
        // unref.
        g_variant_builder_add(&connection, "{sv}", "id", g_variant_new_string("Attic"));
        // A null pointer with length 0 makes an empty string list that still has the type "as".
        g_variant_builder_add(&connection, "{sv}", "permissions", g_variant_new_strv(nullptr, 0));
        const char *const zones[] = {"home", "trusted"};
        g_variant_builder_add(&connection, "{sv}", "secondaries", g_variant_new_strv(zones, 2));
        g_variant_builder_add(&connection, "{sv}", "timestamp", g_variant_new_uint64(1718000000));
        g_variant_builder_add(&connection, "{sv}", "type", g_variant_new_string("802-11-wireless"));
        g_variant_builder_add(&connection, "{sv}", "uuid", g_variant_new_string("9a8b7c6d-1111-4222-8333-444455556666"));
        g_variant_builder_add(&connection, "{sv}", "autoconnect", g_variant_new_boolean(FALSE));
        // Adding an inner builder by address ends and consumes it, so it needs no
        // g_variant_builder_end or clear and must not be filled any further. The same goes for the
        // four sections below.
        g_variant_builder_add(&all, "{sa{sv}}", "connection", &connection);

        GVariantBuilder wireless;
        g_variant_builder_init(&wireless, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&wireless, "{sv}", "mode", g_variant_new_string("infrastructure"));
        g_variant_builder_add(&wireless, "{sv}", "mtu", g_variant_new_uint32(1500));
        g_variant_builder_add(&wireless, "{sv}", "hidden", g_variant_new_boolean(TRUE));
        // Ten elements of one byte each: five for "Dachb", two for "ö" and three for "den". The
        // literal is split because a hex escape takes every hex digit after it, so "\xb6den" would
        // swallow the "d" and the "e".
        g_variant_builder_add(&wireless, "{sv}", "ssid",
                              g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, "Dachb\xc3\xb6" "den", 10, 1));
        g_variant_builder_add(&all, "{sa{sv}}", "802-11-wireless", &wireless);

        GVariantBuilder security;
        g_variant_builder_init(&security, G_VARIANT_TYPE_VARDICT);
        // No "auth-alg" and no "psk" on purpose, so the read below shows what the record holds
        // when they are absent.
        g_variant_builder_add(&security, "{sv}", "key-mgmt", g_variant_new_string("sae"));
        g_variant_builder_add(&all, "{sa{sv}}", "802-11-wireless-security", &security);

        GVariantBuilder ipv4;
        g_variant_builder_init(&ipv4, G_VARIANT_TYPE_VARDICT);
        // With no elements to take a type from, the element type has to be named.
        g_variant_builder_add(&ipv4, "{sv}", "address-data", g_variant_new_array(G_VARIANT_TYPE_VARDICT, nullptr, 0));
        g_variant_builder_add(&ipv4, "{sv}", "method", g_variant_new_string("auto"));
        g_variant_builder_add(&all, "{sa{sv}}", "ipv4", &ipv4);

        GVariantBuilder ipv6;
        g_variant_builder_init(&ipv6, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&ipv6, "{sv}", "addr-gen-mode", g_variant_new_int32(1));
        g_variant_builder_add(&ipv6, "{sv}", "method", g_variant_new_string("disabled"));
        g_variant_builder_add(&all, "{sa{sv}}", "ipv6", &ipv6);

        // A null in place of the inner builder adds an empty section.
        g_variant_builder_add(&all, "{sa{sv}}", "proxy", nullptr);

        GVariant *variant = g_variant_builder_end(&all);
        const NmSettingsDict settings = nmSettingsFromVariant(variant);
        // Only read: the floating reference is still the caller's.
        QVERIFY(g_variant_is_floating(variant));
        // From here on the reference is a full one. The floating check above would fail after this
        // line, and the tuple further down relies on it.
        VariantRef owned(variant);

        // The conversion keeps unknown keys, unknown sections and the order they were built in;
        // leaving things out is the job of de().
        QCOMPARE(layout(settings), (QStringList{
                                       QStringLiteral("connection: id permissions secondaries timestamp type uuid autoconnect"),
                                       QStringLiteral("802-11-wireless: mode mtu hidden ssid"),
                                       QStringLiteral("802-11-wireless-security: key-mgmt"),
                                       QStringLiteral("ipv4: address-data method"),
                                       QStringLiteral("ipv6: addr-gen-mode method"),
                                       QStringLiteral("proxy: "),
                                   }));
        // Each D-Bus type has to arrive as its own Qt type: "b" as bool, "t" as quint64, "as" as
        // QStringList, "u" as uint, "ay" as QByteArray and "i" as int. An mtu read as int would
        // otherwise go back with another signature.
        const NmSettingsSection *connectionRead = section(settings, kConnection);
        QCOMPARE(connectionRead->value("autoconnect")->typeId(), int(QMetaType::Bool));
        QCOMPARE(connectionRead->value("autoconnect")->toBool(), false);
        QCOMPARE(connectionRead->value("timestamp")->typeId(), int(QMetaType::ULongLong));
        QCOMPARE(connectionRead->value("permissions")->typeId(), int(QMetaType::QStringList));
        QCOMPARE(connectionRead->value("secondaries")->toStringList(), (QStringList{"home", "trusted"}));
        const NmSettingsSection *wirelessRead = section(settings, kWireless);
        QCOMPARE(wirelessRead->value("mtu")->typeId(), int(QMetaType::UInt));
        QCOMPARE(wirelessRead->value("mtu")->toUInt(), 1500u);
        QCOMPARE(wirelessRead->value("ssid")->typeId(), int(QMetaType::QByteArray));
        QCOMPARE(section(settings, kIpv6)->value("addr-gen-mode")->typeId(), int(QMetaType::Int));

        QString error;
        const auto read = NetworkManagerSetting::de(settings, &error);
        QVERIFY2(read, qPrintable(error));
        QCOMPARE(read->connection.id, QStringLiteral("Attic"));
        QCOMPARE(read->connection.uuid, QStringLiteral("9a8b7c6d-1111-4222-8333-444455556666"));
        // The ten bytes decode to nine letters.
        QCOMPARE(read->wireless.ssid, QStringLiteral("Dachböden"));
        QCOMPARE(read->wireless.mode, QStringLiteral("infrastructure"));
        QVERIFY(read->security);
        QCOMPARE(read->security->keyMgmt, std::optional<QString>(QStringLiteral("sae")));
        // An absent "auth-alg" stays absent. The "open" that a new profile gets is not filled in
        // when reading.
        QCOMPARE(read->security->authAlg, std::nullopt);
        QCOMPARE(read->security->psk, QStringLiteral("?"));
        QCOMPARE(read->ipv4.method, QStringLiteral("auto"));
        QCOMPARE(read->ipv6.method, QStringLiteral("disabled"));

        // A GetSettings reply carries the dictionary in a one-value tuple.
        GVariant *children[] = {variant};
        // The variant is no longer floating, so the tuple adds a reference of its own, and `owned`
        // and `reply` each release one. With a floating variant the tuple would take over the sole
        // reference instead.
        VariantRef reply(g_variant_new_tuple(children, 1));
        QCOMPARE(layout(nmSettingsFromVariant(reply.value)), layout(settings));
    }

    void otherVariantsGiveNoSettings_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("string") << "'connection'";
        // One level away from the right shape: the inner values are plain strings, not variants.
        // The "@" states the type in the text, which the empty dictionary in the next row needs,
        // having no entries to infer it from.
        QTest::newRow("sections of strings") << "@a{sa{ss}} {'connection': {'id': 'x'}}";
        // A tuple is unwrapped when it has one value; this one has two, even though the first is a
        // valid, empty settings dictionary.
        QTest::newRow("two-value tuple") << "(@a{sa{sv}} {}, 1)";
    }
    void otherVariantsGiveNoSettings()
    {
        QFETCH(QString, text);
        GError *parseError = nullptr;
        // With no type given, the type comes from the text itself, and with no end pointer the
        // whole text has to parse. The result may or may not be floating; VariantRef takes either.
        GVariant *parsed = g_variant_parse(nullptr, text.toUtf8().constData(), nullptr, nullptr, &parseError);
        QVERIFY2(parsed, parseError ? parseError->message : "");
        VariantRef owned(parsed);
        QVERIFY(nmSettingsFromVariant(owned.value).isEmpty());
        QVERIFY(nmSettingsFromVariant(nullptr).isEmpty());
        QString error;
        // A wrong variant ends as an ordinary read error. All four required sections are absent
        // here, so the message also fixes that "connection" is looked for first.
        QVERIFY(!NetworkManagerSetting::de(nmSettingsFromVariant(owned.value), &error));
        QCOMPARE(error, QStringLiteral("section \"connection\" is missing"));
    }

    // The numbers are picked so that a narrower or differently signed type could not hold them:
    // 4294967295 is the largest uint, -5000000000 needs more than 32 bits, and
    // 18000000000000000000 is above the largest qint64. The empty string and the empty byte array
    // must keep their types as well, though they have no content to tell them apart.
    void valuesKeepTheirTypeThroughGlib_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("signature");
        QTest::newRow("s") << QVariant(QStringLiteral("wpa-psk")) << "s";
        QTest::newRow("s empty") << QVariant(QString()) << "s";
        QTest::newRow("ay") << QVariant(QByteArray("Caf\xc3\xa9")) << "ay";
        QTest::newRow("ay empty") << QVariant(QByteArray()) << "ay";
        QTest::newRow("ay with NUL") << QVariant(QByteArray("a\0b", 3)) << "ay";
        QTest::newRow("b") << QVariant(false) << "b";
        QTest::newRow("y") << QVariant::fromValue<uchar>(200) << "y";
        QTest::newRow("i") << QVariant(-1) << "i";
        QTest::newRow("u") << QVariant(4294967295u) << "u";
        QTest::newRow("x") << QVariant(qint64(-5000000000)) << "x";
        QTest::newRow("t") << QVariant(quint64(18000000000000000000ull)) << "t";
        QTest::newRow("d") << QVariant(2.5) << "d";
        QTest::newRow("as") << QVariant(QStringList{"a", "b"}) << "as";
        // A nested dictionary with a string and a number in it, so each inner value needs a
        // variant of its own.
        QTest::newRow("a{sv}") << QVariant(QVariantMap{{"address", QStringLiteral("10.0.0.2")}, {"prefix", 24u}})
                               << "a{sv}";
    }
    void valuesKeepTheirTypeThroughGlib()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, signature);
        const NmSettingsDict settings{{kIpv4, {{QStringLiteral("value"), value}}}};
        VariantRef variant(nmSettingsToVariant(settings));
        // This local hides the section() helper for the rest of the test.
        VariantRef section(g_variant_lookup_value(variant.value, "ipv4", nullptr));
        QVERIFY(section.value);
        VariantRef written(g_variant_lookup_value(section.value, "value", nullptr));
        QVERIFY(written.value);
        QCOMPARE(QString::fromLatin1(g_variant_get_type_string(written.value)), signature);

        const NmSettingsDict read = nmSettingsFromVariant(variant.value);
        QCOMPARE(read.size(), 1);
        QCOMPARE(read[0].entries.size(), 1);
        // Checked on its own because QVariant counts numbers of different types as equal: -1 as
        // int equals -1 as qint64, and the value comparison would miss the change.
        QCOMPARE(read[0].entries[0].value.typeId(), value.typeId());
        QCOMPARE(read[0].entries[0].value, value);
    }

    void valueWithoutDBusFormIsLeftOutNamingOnlyItsKey()
    {
        const NmSettingsDict settings{{kSecurity,
                                       {{QStringLiteral("key-mgmt"), QStringLiteral("wpa-psk")},
                                        {QStringLiteral("psk"), QDateTime::fromSecsSinceEpoch(0)}}}};
        // Has to be set before the conversion that logs the warning; the test also fails if the
        // message does not come. The text names the key, the section and the type but not the
        // value, since under "psk" the value could be a secret.
        QTest::ignoreMessage(QtWarningMsg,
                             "Wi-Fi settings: \"psk\" in \"802-11-wireless-security\" has no D-Bus form (QDateTime); "
                             "left out");
        VariantRef variant(nmSettingsToVariant(settings));
        // One value that cannot be sent does not cost the rest: "key-mgmt" is still written.
        QCOMPARE(printed(variant.value), QStringLiteral("{'802-11-wireless-security': {'key-mgmt': <'wpa-psk'>}}"));
    }

    // A caller may ask for WPA3 (SAE); nothing else of the profile changes,
    // and the reader takes "sae" back.
    void keyManagementIsWrittenAndReadBack_data()
    {
        QTest::addColumn<std::optional<NetworkManagerSetting::KeyManagement>>("keyManagement");
        QTest::addColumn<QString>("keyMgmt");
        // An empty optional makes the test call the constructor without the third argument, so
        // this row fixes the default, not merely the WpaPsk value.
        QTest::newRow("default") << std::optional<NetworkManagerSetting::KeyManagement>() << "wpa-psk";
        QTest::newRow("WPA-PSK") << std::optional(NetworkManagerSetting::KeyManagement::WpaPsk) << "wpa-psk";
        QTest::newRow("SAE") << std::optional(NetworkManagerSetting::KeyManagement::Sae) << "sae";
    }
    void keyManagementIsWrittenAndReadBack()
    {
        QFETCH(std::optional<NetworkManagerSetting::KeyManagement>, keyManagement);
        QFETCH(QString, keyMgmt);
        const QString ssid = QStringLiteral("Home");
        const QString password = QStringLiteral("correct horse");
        const NetworkManagerSetting setting = keyManagement ? NetworkManagerSetting(ssid, password, *keyManagement)
                                                            : NetworkManagerSetting(ssid, password);
        const NmSettingsDict settings = setting.ser();
        // The security section comes last, and its keys are the same three for either kind of key
        // management.
        QCOMPARE(layout(settings).last(), QStringLiteral("802-11-wireless-security: key-mgmt auth-alg psk"));
        const NmSettingsSection *security = section(settings, kSecurity);
        QCOMPARE(security->value(QStringLiteral("key-mgmt"))->toString(), keyMgmt);
        QCOMPARE(security->value(QStringLiteral("auth-alg"))->toString(), QStringLiteral("open"));
        // A failed QVERIFY prints only this expression, while QCOMPARE would print both
        // passphrases.
        QVERIFY(security->value(QStringLiteral("psk"))->toString() == password);

        QString error;
        const auto read = NetworkManagerSetting::de(settings, &error);
        QVERIFY2(read, qPrintable(error));
        QVERIFY(read->security);
        QCOMPARE(read->security->keyMgmt, std::optional<QString>(keyMgmt));
        QCOMPARE(read->security->authAlg, std::optional<QString>(QStringLiteral("open")));
    }

    // A network that hides its name: "hidden" true is written after "mode"
    // and read back; any other profile leaves the key to NetworkManager.
    void hiddenIsWrittenOnlyForAHiddenNetwork_data()
    {
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<QString>("wireless");
        // For a network that broadcasts its name the key is absent rather than written as false.
        QTest::newRow("broadcast") << false << "802-11-wireless: ssid mode";
        QTest::newRow("hidden") << true << "802-11-wireless: ssid mode hidden";
    }
    void hiddenIsWrittenOnlyForAHiddenNetwork()
    {
        QFETCH(bool, hidden);
        QFETCH(QString, wireless);
        NetworkManagerSetting setting = NetworkManagerSetting::unprotected(QStringLiteral("Attic"));
        // Set on the finished record, as unprotected() takes just the SSID here.
        setting.wireless.hidden = hidden;
        const NmSettingsDict settings = setting.ser();
        // Index 1 is the wireless section, second in the fixed order after "connection". This
        // comparison also makes sure the key exists before its type is read below.
        QCOMPARE(layout(settings).at(1), wireless);
        if (hidden)
            QCOMPARE(section(settings, kWireless)->value(QStringLiteral("hidden"))->typeId(), int(QMetaType::Bool));
        const auto read = NetworkManagerSetting::de(settings);
        QVERIFY(read);
        // For the broadcast row no key was written, so an absent "hidden" has to be read as false.
        QCOMPARE(read->wireless.hidden, hidden);
        // The whole record can be compared because the profile is open; a protected one would come
        // back with "?" in place of its passphrase.
        QVERIFY(*read == setting);
    }
};

// Runs the tests without creating an application object, so a test added here cannot count on an
// event loop. The include after it is needed because a class with Q_OBJECT is defined in this
// source file: its generated code has to see the full class first.
QTEST_APPLESS_MAIN(TestNetworkManagerSetting)
#include "tst_network_manager_setting.moc"
