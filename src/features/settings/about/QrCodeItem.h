#pragma once

#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <vector>

// A QR code of `text`: error correction level L, the smallest version that
// holds the text, black square modules on a transparent background inside a
// quiet margin. Module edges fall on whole device pixels, so neighbouring
// modules leave no gaps between them.
class QrCodeItem : public QQuickPaintedItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(QrCode)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(int moduleCount READ moduleCount NOTIFY textChanged)
    Q_PROPERTY(qreal margin READ margin WRITE setMargin NOTIFY marginChanged)
public:
    static constexpr qreal defaultSize = 200;
    static constexpr qreal defaultMargin = 10;

    explicit QrCodeItem(QQuickItem *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    // Modules along a side; 0 when there is no code (no text, or too long).
    int moduleCount() const { return m_size; }
    bool module(int x, int y) const { return m_modules[std::size_t(y) * m_size + x]; }
    qreal margin() const { return m_margin; }
    void setMargin(qreal margin);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void textChanged();
    void marginChanged();

private:
    void encode();

    QString m_text;
    qreal m_margin = defaultMargin;
    int m_size = 0;
    std::vector<bool> m_modules;
};
