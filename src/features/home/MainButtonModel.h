#pragma once

#include <QColor>
#include <QString>
#include <QVariantMap>

// One task button of the home screen, rebuilt from the screen's state.
struct MainButtonModel
{
    // What a tap does; None: nothing.
    enum class Action { None, StartSurvey, StartWeigh, StartFollowUp, ProtocolTap };

    QString title;
    QString icon;          // glyph; empty draws an outlined circle
    bool isActive = false;
    Action callBack = Action::None;
    QColor color { 0xFFFFFF };

    QVariantMap toVariant() const;
};
