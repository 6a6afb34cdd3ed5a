/*
 * Holds the settings page on show: the first page is taken on completion, and each page the
 * navigator then routes to show() replaces it.
 */
#include "SwitcherWidgetState.h"

#include "ui/navigation/WidgetNavigator.h"

SwitcherWidgetState::SwitcherWidgetState(QObject *parent) : QObject(parent) { }

SwitcherWidgetState::~SwitcherWidgetState()
{
    // The registered lambda captures this object, so it must not stay behind to be called after
    // destruction.
    WidgetNavigator::instance().clearShowRoute(this);
}

void SwitcherWidgetState::setFirstPage(const QVariant &page)
{
    m_firstPage = page;
    Q_EMIT firstPageChanged();
}

void SwitcherWidgetState::componentComplete()
{
    m_currentWidget = m_firstPage;
    Q_EMIT currentWidgetChanged();
    WidgetNavigator::instance().setShowRoute(this, [this](const QVariant &page) { show(page); });
}

void SwitcherWidgetState::show(const QVariant &page)
{
    m_currentWidget = page;
    Q_EMIT currentWidgetChanged();
}
