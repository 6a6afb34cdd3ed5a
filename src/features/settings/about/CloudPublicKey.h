#pragma once

#include <QByteArray>
#include <QString>

// The cloud public key as the QR code shows it. Only a 1024-bit RSA key in
// a single PEM "PUBLIC KEY" block (X.509 SubjectPublicKeyInfo) is taken: the
// app scanning the code expects exactly that, so anything else is refused
// rather than shown as a code that would not work.
class CloudPublicKey
{
public:
    // 216 base64 characters on four lines of 64, 64, 64 and 24, the later
    // lines indented by 24, 18 and 18 spaces.
    static constexpr int kQrTextLength = 279;

    static CloudPublicKey fromPem(const QByteArray &pem);

    bool isValid() const { return !m_qrText.isEmpty(); }
    // The text the QR code holds; empty when refused.
    const QString &qrText() const { return m_qrText; }
    // Why the key was refused, for a log line; never quotes key material.
    const QString &refusal() const { return m_refusal; }

private:
    static CloudPublicKey refused(const QString &why);
    static QString checkedSubjectPublicKeyInfo(const QByteArray &der);
    static QString qrLayout(const QByteArray &base64);

    QString m_qrText;
    QString m_refusal;
};
