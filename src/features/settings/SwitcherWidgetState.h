#pragma once

#include <QObject>
#include <QQmlParserStatus>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// State of the settings window's page switcher: the page it shows now. While
// it exists it is the target of WidgetNavigator::pushRoute.
class SwitcherWidgetState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QVariant firstPage READ firstPage WRITE setFirstPage NOTIFY firstPageChanged)
    Q_PROPERTY(QVariant currentWidget READ currentWidget NOTIFY currentWidgetChanged)
public:
    explicit SwitcherWidgetState(QObject *parent = nullptr);
    ~SwitcherWidgetState() override;

    QVariant firstPage() const { return m_firstPage; }
    void setFirstPage(const QVariant &page);
    QVariant currentWidget() const { return m_currentWidget; }

    void classBegin() override { }
    void componentComplete() override;

Q_SIGNALS:
    void firstPageChanged();
    void currentWidgetChanged();

private:
    void show(const QVariant &page);

    QVariant m_firstPage;
    QVariant m_currentWidget;
};
