#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class SurveyController;

// State of one question screen: the current question alone, and where its
// two controls lead. The view performs the page change it is asked for.
class QuestionScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString symptom READ symptom CONSTANT)
    Q_PROPERTY(QString questionText READ questionText CONSTANT)
public:
    explicit QuestionScreenState(QObject *parent = nullptr);
    explicit QuestionScreenState(SurveyController &controller, QObject *parent = nullptr);

    // The symptom name as stored ("" for a question without symptom).
    QString symptom() const { return m_symptom; }
    QString questionText() const { return m_questionText; }

    // "Previous": the question before, or home from the first question.
    Q_INVOKABLE void previous();
    // " Next": the answer screen of this question.
    Q_INVOKABLE void next();

Q_SIGNALS:
    void questionScreenRequested();
    void responseScreenRequested();
    void homeRequested();

private:
    SurveyController &m_controller;
    QString m_symptom;
    QString m_questionText;
    // A page change was asked for; a second tap must not move the run again.
    bool m_leaving = false;
};
