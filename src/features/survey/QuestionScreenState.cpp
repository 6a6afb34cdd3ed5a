/*
 * Holds the current question's texts as read at construction and turns the two controls into page
 * requests, at most one per object.
 */
#include "QuestionScreenState.h"

#include "features/survey/engine/SurveyController.h"

QuestionScreenState::QuestionScreenState(QObject *parent)
    : QuestionScreenState(surveyController(), parent)
{
}

QuestionScreenState::QuestionScreenState(SurveyController &controller, QObject *parent)
    : QObject(parent)
    , m_controller(controller)
{
    // Without a current question both texts stay empty.
    if (const std::shared_ptr<Question> question = m_controller.currentQuestion()) {
        m_symptom = question->getSymptom();
        m_questionText = question->question;
    }
}

void QuestionScreenState::previous()
{
    if (m_leaving)
        return;
    m_leaving = true;
    // On the first question the controller is not asked to step back; a step back that yields
    // nothing also leads home.
    if (m_controller.currentIndex() != 0 && m_controller.getPreviousQuestion())
        Q_EMIT questionScreenRequested();
    else
        Q_EMIT homeRequested();
}

void QuestionScreenState::next()
{
    if (m_leaving)
        return;
    m_leaving = true;
    Q_EMIT responseScreenRequested();
}
