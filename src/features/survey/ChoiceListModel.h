#pragma once

#include "features/survey/engine/Question.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>
#include <memory>

// The options of one question for the answer grid. The selection marks are
// read from the question itself, so the view always shows what the survey
// controller's question holds.
class ChoiceListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role {
        LabelRole = Qt::UserRole + 1,
        IconRole,
        HasIconRole,
        MarkColorRole,
        HasMarkRole,
        SelectedRole,
        PositionRole,
    };

    explicit ChoiceListModel(QObject *parent = nullptr);

    void setQuestion(std::shared_ptr<Question> question);
    // The selection marks changed: every row is redrawn.
    void selectionChanged();

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    std::shared_ptr<Question> m_question;
};
