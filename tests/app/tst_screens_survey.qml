import QtQuick
import QtTest
import OrvekTest

// The screen check of a survey run through the shipped catalogue: each kind
// of question and answer screen, the answer screen's message, the watch
// protocol's offer and the thank-you screen, at 800x480, 1280x800 and
// 1920x1080.
ScreenCheckCase {
    name: "SurveyScreens"

    property var navigator: null

    function page(name) {
        tryVerify(() => !navigator.busy && navigator.currentItem
                  && navigator.currentItem.objectName === name, 5000,
                  "expected " + name + ", have " + (navigator.currentItem ? navigator.currentItem.objectName : "none"))
        return navigator.currentItem
    }

    function click(item, name) {
        const child = findChild(item, name)
        verify(child, name)
        mouseClick(child)
    }

    function answerScreen() {
        click(page("questionScreen"), "nextControl")
        return page("responseScreen")
    }

    function choose(response, positions) {
        const grid = findChild(response, "optionsStack")
        tryVerify(() => !grid.busy, 30000)
        for (const p of positions)
            click(grid.currentItem, "choice" + p)
    }

    function test_survey_data() {
        return sizes()
    }

    function test_survey(data) {
        // A regular survey became due a minute ago.
        TestSupport.writePreference("survey_at", Date.now() - 60 * 1000)
        showShell(data)
        navigator = findChild(shell.contentItem, "navigator")
        const grid = findChild(home, "taskGrid")
        let button = null
        for (let i = 0; i < grid.children.length; ++i)
            if (grid.children[i].title === "Survey")
                button = grid.children[i]
        tryVerify(() => button.enabled, 30000)
        mouseClick(button)

        page("questionScreen")
        look("survey-question")
        let response = answerScreen()
        look("survey-answer-tiles")
        click(response, "nextControl")
        tryVerify(() => findChild(response, "messageBar").visible, 30000)
        look("survey-answer-message")
        choose(response, [1])
        look("survey-answer-tiles-chosen")
        click(response, "nextControl")

        response = answerScreen()
        choose(response, [1, 4])
        look("survey-answer-choices")
        click(response, "nextControl")

        // Cough: a question with its symptom, a list of answers.
        page("questionScreen")
        look("survey-question-symptom")
        response = answerScreen()
        choose(response, [0])
        look("survey-answer-list")
        click(response, "nextControl")
        response = answerScreen()
        choose(response, [0])
        click(response, "nextControl")

        // Pain: answers over pages.
        response = answerScreen()
        look("survey-answer-pages")
        choose(response, [0])
        click(response, "nextControl")
        response = answerScreen()
        choose(response, [2])
        click(response, "nextControl")

        tryVerify(() => response.watchDialog && response.watchDialog.opened, 30000)
        look("survey-watch-offer")
        mouseClick(findChild(response.watchDialog.contentItem, "laterButton"))
        page("thankYouScreen")
        look("survey-thank-you")
        verdict()
    }
}
