import QtQuick
import QtTest
import Orvek.Theme
import Orvek.App
import OrvekTest

// A regular survey through the shipped catalogue, in the real shell window,
// with mouse clicks only.
Item {
    id: root
    width: 1280
    height: 800

    Component {
        id: shellComponent
        OrvekShell { }
    }

    TestCase {
        name: "SurveyScreens"
        when: windowShown

        property var navigator: null

        function init() {
            TestSupport.resetPreferences()
        }

        function cleanup() {
            navigator = null
        }

        function openShell() {
            // A regular survey became due a minute ago.
            TestSupport.writePreference("survey_at", Date.now() - 60 * 1000)
            const shell = createTemporaryObject(shellComponent, root)
            verify(shell)
            navigator = findChild(shell.contentItem, "navigator")
            verify(navigator)
            tryVerify(() => navigator.currentItem && navigator.currentItem.objectName === "homeScreen")
            return navigator.currentItem
        }

        function surveyButton(home) {
            const grid = findChild(home, "taskGrid")
            for (let i = 0; i < grid.children.length; ++i)
                if (grid.children[i].title === "Survey")
                    return grid.children[i]
            return null
        }

        function startSurvey() {
            const home = openShell()
            const button = surveyButton(home)
            tryVerify(() => button.enabled)
            mouseClick(button)
            return home
        }

        // Waits until the page `name` is the settled top page above home.
        function page(name) {
            tryVerify(() => !navigator.busy && navigator.currentItem
                      && navigator.currentItem.objectName === name, 5000,
                      "expected " + name + ", have " + (navigator.currentItem ? navigator.currentItem.objectName : "none"))
            compare(navigator.depth, 2)
            return navigator.currentItem
        }

        function click(item, name) {
            const child = findChild(item, name)
            verify(child, name)
            verify(child.visible, name + " visible")
            mouseClick(child)
        }

        // From a question screen showing `text` to its answer screen.
        function answerScreenFor(text) {
            const question = page("questionScreen")
            compare(findChild(question, "questionText").text, text)
            click(question, "nextControl")
            const response = page("responseScreen")
            compare(findChild(response, "questionText").text, text)
            return response
        }

        function choose(response, positions) {
            const grid = findChild(response, "optionsStack")
            tryVerify(() => !grid.busy)
            for (const p of positions)
                click(grid.currentItem, "choice" + p)
        }

        function test_regularRunThroughTheShippedCatalogue() {
            const home = startSurvey()
            let question = page("questionScreen")
            verify(!surveyButton(home).enabled)
            const surveyAt = TestSupport.preferencesFile().survey_at
            verify(surveyAt > Date.now(), "next survey_at written")
            compare(findChild(question, "symptomText").text, "")

            // Opening: emoji tiles, five a row; " Next" needs a choice.
            let response = answerScreenFor("How are you feeling today?")
            compare(findChild(response, "optionGrid").columns, 5)
            verify(!findChild(response, "pageArrows").visible)
            compare(findChild(response, "nextControl").color, "#e5e5e5")
            click(response, "nextControl")
            const bar = findChild(response, "messageBar")
            verify(bar.visible)
            compare(findChild(bar, "messageText").text, "Choose an option")
            compare(findChild(bar, "messageText").color, "#ffffff")
            choose(response, [1])
            compare(findChild(response, "nextControl").color, Theme.onSecondary)
            click(response, "nextControl")

            // Multi-choice: cough and pain, then a fourth is refused.
            response = answerScreenFor("In the last 7 days, which of these have you noticed? Pick up to three.")
            compare(findChild(response, "optionGrid").columns, 3)
            verify(findChild(response, "pageArrows").visible) // eight options
            choose(response, [1, 4])
            compare(response.state.selectedChoices, [1, 4])

            // "Previous" drops the unstored selection.
            click(response, "previousControl")
            response = answerScreenFor("In the last 7 days, which of these have you noticed? Pick up to three.")
            compare(response.state.selectedChoices, [])
            choose(response, [1, 4, 0])
            choose(response, [2])
            compare(findChild(findChild(response, "messageBar"), "messageText").text, "Wrong amount of answers selected")
            choose(response, [0])
            compare(response.state.selectedChoices, [1, 4])
            click(response, "nextControl")

            // Cough-1, then Cough-2 answered "Nothing": the cough chain ends.
            question = page("questionScreen")
            compare(findChild(question, "symptomText").text, "Cough")
            response = answerScreenFor("In the last 7 days, how often have you coughed?")
            compare(findChild(response, "symptomDisplay").text, "Cough")
            choose(response, [0])
            click(response, "nextControl")
            response = answerScreenFor("What do you cough up?")
            choose(response, [0])
            click(response, "nextControl")

            // Pain-1: fourteen options in pages of 6, 6 and 2.
            response = answerScreenFor("In the last 7 days, where did you feel pain?")
            const stack = findChild(response, "optionsStack")
            const left = findChild(response, "leftArrow")
            const right = findChild(response, "rightArrow")
            compare(left.contentItem.color, "#e5e5e5")
            compare(right.contentItem.color, Theme.onSecondary)
            click(response, "rightArrow")
            verify(!right.enabled && !left.enabled)
            verify(stack.busy) // the new page slides in
            tryVerify(() => right.enabled, 30000)
            tryVerify(() => !stack.busy, 30000)
            compare(findChild(stack.currentItem, "choice6").visible, true)
            compare(findChild(stack.currentItem, "choice0").visible, false)
            click(response, "rightArrow")
            tryVerify(() => right.enabled && !stack.busy, 30000)
            compare(right.contentItem.color, "#e5e5e5")
            compare(left.contentItem.color, Theme.onSecondary)
            choose(response, [12])
            click(response, "nextControl")

            // Pain-2 "Strong" scores 2: Pain becomes crucial.
            response = answerScreenFor("How strong was the pain at its worst?")
            choose(response, [2])
            click(response, "nextControl")

            // The first answer was below 3: the protocol is offered.
            tryVerify(() => response.watchDialog && response.watchDialog.opened)
            const dialog = response.watchDialog
            mouseClick(findChild(dialog.contentItem, "laterButton"))
            const thanks = page("thankYouScreen")
            compare(findChild(thanks, "thankYouText").text, "Thank You")
            compare(findChild(findChild(thanks, "finishControl"), "controlLabel").text, "Finish")

            tryVerify(() => {
                const prefs = TestSupport.preferencesFile()
                return prefs.crucial_symptoms !== undefined && prefs.crucial_symptoms.length === 1
            })
            const prefs = TestSupport.preferencesFile()
            compare(prefs.crucial_symptoms, ["Pain"])
            verify(prefs.crucial_symptoms_at > Date.now())
            compare(prefs.protocol_till, 0)
            verify(home.state.flags.isProtocolPending)

            // Home at once, in the next frame: no page slides over the whole
            // screen on the way.
            click(thanks, "finishControl")
            compare(navigator.depth, 1)
            verify(!navigator.busy)
            compare(navigator.currentItem, home)
            verify(home.visible && home.x === 0)
        }

        function test_previousOnTheFirstQuestionGoesHome() {
            const home = startSurvey()
            const question = page("questionScreen")
            click(question, "previousControl")
            tryVerify(() => navigator.depth === 1 && !navigator.busy)
            compare(navigator.currentItem, home)
            // Not graded: nothing about crucial symptoms was written.
            wait(100)
            compare(TestSupport.preferencesFile().crucial_symptoms, undefined)
        }

        // A tap outside the offer keeps the answer screen; " Next" offers it
        // again, "Start" starts the protocol and the thank-you screen goes
        // home by itself.
        function test_offerDismissedThenStarted() {
            const home = startSurvey()
            let response = answerScreenFor("How are you feeling today?")
            choose(response, [0])
            click(response, "nextControl")
            response = answerScreenFor("In the last 7 days, which of these have you noticed? Pick up to three.")
            choose(response, [0])
            choose(response, [5]) // "None of these", on the first page, clears the first choice
            compare(response.state.selectedChoices, [5])
            choose(response, [0])
            compare(findChild(findChild(response, "messageBar"), "messageText").text, "None of the above selected")
            // Nor can an option of the second page be added.
            const stack = findChild(response, "optionsStack")
            click(response, "rightArrow")
            tryVerify(() => !response.state.pageBusy && !stack.busy, 30000)
            choose(response, [6])
            compare(response.state.selectedChoices, [5])
            click(response, "leftArrow")
            tryVerify(() => !response.state.pageBusy && !stack.busy, 30000)
            click(response, "nextControl")

            tryVerify(() => response.watchDialog && response.watchDialog.opened)
            mouseClick(response, 20, 20)
            tryVerify(() => !response.watchDialog)
            compare(navigator.currentItem, response)

            click(response, "nextControl")
            tryVerify(() => response.watchDialog && response.watchDialog.opened)
            mouseClick(findChild(response.watchDialog.contentItem, "startButton"))
            const thanks = page("thankYouScreen")
            verify(TestSupport.preferencesFile().protocol_till > Date.now() + 47 * 3600 * 1000)
            verify(home.state.flags.isProtocolRunning)

            verify(thanks.state.waiting)
            compare(thanks.state.autoReturnMs, 15000)
            thanks.state.autoReturnMs = 300
            tryVerify(() => navigator.depth === 1 && !navigator.busy, 30000)
            compare(navigator.currentItem, home)
        }
    }
}
