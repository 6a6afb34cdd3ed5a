#pragma once

#include "core/Pair.h"
#include "services/logind/Login1Client.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// State of the Power page: the fixed menu of "Reboot" and "Shutdown". A tap
// announces the action and asks logind for it five seconds later. The
// pending call belongs to the process-wide logind client, not to the page,
// so leaving the page does not cancel it.
class PowerWidgetState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList menu READ menu CONSTANT)
public:
    using MenuEntry = Pair<QString, QString>; // symbol, label

    explicit PowerWidgetState(QObject *parent = nullptr);

    const QList<MenuEntry> &powerMenu() const { return m_menu; }
    // [{icon, label}] for the view.
    QVariantList menu() const;

    // Tap on the entry at `index`; any other index is ignored.
    Q_INVOKABLE void select(int index);

Q_SIGNALS:
    // The view shows `text` at its bottom.
    void noticeRequested(const QString &text);

private:
    struct Action
    {
        QString notice;
        Login1Client::Method method;
    };

    QList<MenuEntry> m_menu;
    QList<Action> m_actions; // one per menu entry, same order
};
