#pragma once

#include "core/Pair.h"
#include "SettingsPageRef.h"

#include <QList>
#include <QObject>
#include <QQmlParserStatus>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// State of the settings frame. Without a page the frame is the hub and its
// body is the menu; with a page its body is that page.
class SettingsWidgetState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    // The frame takes its page and heading when complete; a later change of
    // either is not shown.
    Q_PROPERTY(QVariant page MEMBER m_page NOTIFY pageChanged)
    Q_PROPERTY(QString heading MEMBER m_headingParameter NOTIFY headingChanged)
    Q_PROPERTY(QString displayedHeading READ displayedHeading NOTIFY displayedHeadingChanged)
    Q_PROPERTY(bool showSettingsLabel READ showSettingsLabel NOTIFY showSettingsLabelChanged)
    Q_PROPERTY(QVariantList menu READ menu CONSTANT)
public:
    // Icon glyph and label of an entry, and the framed page it opens.
    using MenuEntry = Pair<Pair<QString, QString>, SettingsPageRef>;

    explicit SettingsWidgetState(QObject *parent = nullptr);

    const QList<MenuEntry> &settingsMenu() const { return m_settingsMenu; }
    QVariantList menu() const;
    QString displayedHeading() const { return m_heading; }
    bool showSettingsLabel() const { return m_showSettingsLabel; }

    // Tap on the menu item at `index`.
    Q_INVOKABLE void select(int index);
    // Tap on a page's back arrow: the switcher shows the hub again.
    Q_INVOKABLE void back();

    void classBegin() override { }
    void componentComplete() override;

Q_SIGNALS:
    void pageChanged();
    void headingChanged();
    void displayedHeadingChanged();
    void showSettingsLabelChanged();

private:
    QList<MenuEntry> m_settingsMenu;
    QVariant m_page;
    QString m_headingParameter;
    QString m_heading;
    bool m_showSettingsLabel = false;
};
