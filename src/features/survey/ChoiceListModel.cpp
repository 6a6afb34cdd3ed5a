/*
 * Presents the choices of a shared question as rows for a view. Nothing is copied into the model,
 * so whoever changes the selection in the question must then call selectionChanged() for the view
 * to read it again.
 */
#include "ChoiceListModel.h"

#include <QColor>

ChoiceListModel::ChoiceListModel(QObject *parent) : QAbstractListModel(parent) { }

void ChoiceListModel::setQuestion(std::shared_ptr<Question> question)
{
    // The reset makes views drop their rows and read anew, as the new question may have a
    // different number of choices. A null question leaves the list empty.
    beginResetModel();
    m_question = std::move(question);
    endResetModel();
}

void ChoiceListModel::selectionChanged()
{
    // With no rows there is no valid last index to report. Naming only SelectedRole tells views
    // that the other roles are unchanged.
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0), index(rowCount() - 1), { SelectedRole });
}

int ChoiceListModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_question)
        return 0;
    return int(m_question->choices.size());
}

QVariant ChoiceListModel::data(const QModelIndex &index, int role) const
{
    // rowCount() is 0 without a question, so this check also keeps the access below from reaching
    // a null m_question.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Choices &choice = m_question->choices.at(index.row());
    switch (role) {
    case LabelRole:
        return choice.label;
    case IconRole:
        return choice.hasIcon() ? *choice.icon : QString();
    case HasIconRole:
        return choice.hasIcon();
    case MarkColorRole: {
        // An option without a usable colour literal is drawn unmarked.
        const std::optional<quint32> argb = choice.colorArgb();
        return argb ? QColor::fromRgba(*argb) : QColor(Qt::transparent);
    }
    case HasMarkRole:
        return choice.colorArgb().has_value();
    case SelectedRole:
        return choice.selected;
    case PositionRole:
        return index.row();
    default:
        return {};
    }
}

QHash<int, QByteArray> ChoiceListModel::roleNames() const
{
    return {
        { LabelRole, "label" },
        { IconRole, "icon" },
        { HasIconRole, "hasIcon" },
        { MarkColorRole, "markColor" },
        { HasMarkRole, "hasMark" },
        { SelectedRole, "selected" },
        { PositionRole, "position" },
    };
}
