#pragma once

#include "ChoiceListModel.h"
#include "features/survey/engine/Question.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <memory>

class SurveyController;

// State of one answer screen: the selection on the current question, the
// " Next" hint, the option pages and what " Next" leads to. The view only
// lays out and binds; it performs the page changes this state asks for.
class ResponseScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QList<int> selectedChoices READ selectedChoices NOTIFY selectionChanged)
    Q_PROPERTY(bool optionSelected READ optionSelected NOTIFY selectionChanged)
    Q_PROPERTY(bool noneSelected READ noneSelected NOTIFY selectionChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    Q_PROPERTY(bool jiggle READ jiggle NOTIFY jiggleChanged)
    Q_PROPERTY(int page READ page NOTIFY pageChanged)
    Q_PROPERTY(int slideDirection READ slideDirection NOTIFY pageChanged)
    Q_PROPERTY(bool pageBusy READ pageBusy NOTIFY pageBusyChanged)
    Q_PROPERTY(QString questionText READ questionText CONSTANT)
    Q_PROPERTY(QString symptomDisplay READ symptomDisplay CONSTANT)
    Q_PROPERTY(bool multiChoice READ multiChoice CONSTANT)
    Q_PROPERTY(int optionCount READ optionCount CONSTANT)
    Q_PROPERTY(bool emojiLayout READ emojiLayout CONSTANT)
    Q_PROPERTY(int columns READ columns CONSTANT)
    Q_PROPERTY(bool showArrows READ showArrows CONSTANT)
    Q_PROPERTY(int pageStart READ pageStart NOTIFY pageChanged)
    Q_PROPERTY(int pageItemCount READ pageItemCount NOTIFY pageChanged)
    Q_PROPERTY(QString pageKey READ pageKey NOTIFY pageChanged)
    Q_PROPERTY(QColor leftArrowColor READ leftArrowColor NOTIFY pageChanged)
    Q_PROPERTY(QColor rightArrowColor READ rightArrowColor NOTIFY pageChanged)
    Q_PROPERTY(QColor nextColor READ nextColor NOTIFY selectionChanged)
    Q_PROPERTY(ChoiceListModel *options READ options CONSTANT)
    Q_PROPERTY(bool hintRunning READ hintRunning NOTIFY hintRunningChanged)
public:
    // What a tap on " Next" leads to.
    enum class NextStep { Message, Stay, QuestionScreen, WatchDialog, ThankYouScreen };
    Q_ENUM(NextStep)

    static constexpr int pageSize = 6;
    static constexpr int hintPeriodMs = 3000;
    static constexpr int arrowLockMs = 1400;
    static inline const QColor grey { 0xE5E5E5 };

    // Opens on the current question of the process-wide controller.
    explicit ResponseScreenState(QObject *parent = nullptr);
    // Opens on the current question of `controller`.
    explicit ResponseScreenState(SurveyController &controller, QObject *parent = nullptr);

    QList<int> selectedChoices() const { return m_selectedChoices; }
    bool optionSelected() const { return !m_selectedChoices.isEmpty(); }
    bool noneSelected() const { return m_noneSelected; }
    int selectedCount() const { return m_question ? m_question->selectedCount : 0; }
    bool jiggle() const { return m_jiggle; }
    int page() const { return m_page; }
    int slideDirection() const { return m_slideDirection; }
    bool pageBusy() const { return m_pageBusy; }

    QString questionText() const;
    QString symptomDisplay() const;
    bool multiChoice() const { return m_question && m_question->isMultiChoice(); }
    int optionCount() const { return m_question ? int(m_question->choices.size()) : 0; }
    // Emoji tiles when the first option has an icon, wide text buttons else.
    bool emojiLayout() const;
    int columns() const { return emojiLayout() ? 5 : 3; }
    bool showArrows() const { return optionCount() > pageSize; }
    int pageStart() const { return pageSize * m_page; }
    int pageItemCount() const;
    // Label of the first option of the page: a new key slides a new grid in.
    QString pageKey() const;
    QColor leftArrowColor() const;
    QColor rightArrowColor() const;
    QColor nextColor() const;
    ChoiceListModel *options() { return &m_options; }
    bool hintRunning() const { return m_hintTimer.isActive(); }
    // Milliseconds until the hint's next tick (-1 when it is not running).
    int hintRemainingMs() const { return m_hintTimer.remainingTime(); }
    // The screen asked for another page; later taps are ignored.
    bool isLeaving() const { return m_leaving; }

    Q_INVOKABLE void choicePressed(int position);
    Q_INVOKABLE void jiggleOn();
    Q_INVOKABLE void pageLeft();
    Q_INVOKABLE void pageRight();
    // The " Next" tap: stores the answer and moves on. The outcome is also
    // signalled for the view.
    Q_INVOKABLE ResponseScreenState::NextStep next();
    // The handlers of the protocol offer at the end of a run.
    Q_INVOKABLE void protocolLater();
    Q_INVOKABLE void protocolStart();

Q_SIGNALS:
    void selectionChanged();
    void jiggleChanged();
    void pageChanged();
    void pageBusyChanged();
    void hintRunningChanged();
    // A 4-second message at the bottom of the screen.
    void messageRequested(const QString &text);
    // Replace this page by a question screen for the (new) current question.
    void questionScreenRequested();
    // Offer the watch protocol over this page.
    void watchDialogRequested();
    // Replace this page (and the offer, if shown) by the thank-you screen.
    void thankYouScreenRequested();

private:
    void open();
    void singleChoicePressed(int position);
    void multiChoicePressed(int position);
    void deselectAll();
    void hintTick();
    void setJiggle(bool on);
    void turnPage(int delta);
    void leaveFor(NextStep step);
    void selectionUpdated();

    SurveyController &m_controller;
    std::shared_ptr<Question> m_question;
    ChoiceListModel m_options;

    QList<int> m_selectedChoices;
    bool m_noneSelected = false;
    bool m_jiggle = false;
    int m_page = 0;
    int m_slideDirection = 1;
    bool m_pageBusy = false;
    bool m_leaving = false;

    QTimer m_hintTimer;
    QTimer m_arrowLock;
};
