import QtQuick
import QtQuick.Controls
import QtTest
import OrvekTest

// The screen check itself: each fault it looks for is found, named by its
// text, and a screen without faults passes.
TestCase {
    id: testCase
    name: "ScreenCheck"
    when: windowShown

    Component {
        id: windowComponent
        Window {
            width: 400
            height: 300
            visible: true
            color: "#2F2F2F"
        }
    }

    Component {
        id: textComponent
        Text { color: "#FFFFFF"; font.pixelSize: 20 }
    }

    Component {
        id: rectangleComponent
        Rectangle { }
    }

    function makeWindow() {
        const window = createTemporaryObject(windowComponent, testCase)
        verify(window)
        tryVerify(() => window.visible)
        return window
    }

    function problemsWith(window, words) {
        waitForRendering(window.contentItem)
        return ScreenCheck.check(window).filter(p => p.indexOf(words) >= 0)
    }

    function test_contrastRatio() {
        fuzzyCompare(ScreenCheck.contrast("#000000", "#FFFFFF"), 21, 0.01)
        fuzzyCompare(ScreenCheck.contrast("#626262", "#2F2F2F"), 2.19, 0.01)
    }

    function test_faults_data() {
        return [
            { tag: "clean", words: "Fine", problem: "",
              props: { text: "Fine", x: 10, y: 10 } },
            { tag: "faint", words: "Faint", problem: "has contrast 2.19:1",
              props: { text: "Faint", x: 10, y: 10, color: "#626262" } },
            { tag: "large text needs 3:1", words: "Large grey", problem: "",
              props: { text: "Large grey", x: 10, y: 10, color: "#808080", font: Qt.font({ pixelSize: 24 }) } },
            { tag: "small grey needs 4.5:1", words: "Small grey", problem: "has contrast",
              props: { text: "Small grey", x: 10, y: 10, color: "#808080", font: Qt.font({ pixelSize: 18 }) } },
            { tag: "faded", words: "Faded", problem: "has contrast",
              props: { text: "Faded", x: 10, y: 10, opacity: 0.3 } },
            { tag: "wider than its box", words: "A long line of words", problem: "without eliding",
              props: { text: "A long line of words", x: 10, y: 10, width: 60 } },
            { tag: "elided", words: "A long line", problem: "",
              props: { text: "A long line of words", x: 10, y: 10, width: 60, elide: Text.ElideRight } },
            { tag: "cut by a line count", words: "One two three", problem: "truncated without eliding",
              props: { text: "One two three four five six", x: 10, y: 10, width: 80, wrapMode: Text.WordWrap,
                       maximumLineCount: 1 } },
            { tag: "off the window", words: "Outside", problem: "leaves the window",
              props: { text: "Outside", x: 370, y: 10 } },
            { tag: "centred wider than its box", words: "Centred words", problem: "without eliding",
              props: { text: "Centred words", x: 150, y: 10, width: 40, horizontalAlignment: Text.AlignHCenter } },
            { tag: "direction override", words: "emoHkevrO", problem: "shows U+202E",
              props: { text: "\u202EemoHkevrO", x: 10, y: 10 } },
            { tag: "direction mark", words: "Marked", problem: "shows U+200E",
              props: { text: "\u200EMarked", x: 10, y: 10 } },
            { tag: "escape", words: "Escaped", problem: "shows U+001B",
              props: { text: "Escaped\u001b", x: 10, y: 10 } },
            { tag: "isolate left open", words: "Open isolate", problem: "an isolate left open",
              props: { text: "\u2068Open isolate", x: 10, y: 10 } },
            { tag: "isolate closed without its start", words: "Stray", problem: "a PDI without its isolate",
              props: { text: "Stray\u2069", x: 10, y: 10 } },
            { tag: "carriage return", words: "Returned", problem: "shows U+000D",
              props: { text: "Returned\r", x: 10, y: 10 } },
            { tag: "a name shown safely", words: "emoHkevrO", problem: "",
              props: { text: "Remove \u2068emoHkevrO\ufffd\u2069", x: 10, y: 10 } },
        ]
    }

    function test_faults(data) {
        const window = makeWindow()
        const text = createTemporaryObject(textComponent, window.contentItem, data.props)
        verify(text)
        const found = problemsWith(window, data.words)
        if (data.problem === "")
            compare(found, [])
        else
            verify(found.length === 1 && found[0].indexOf(data.problem) >= 0, JSON.stringify(found))
    }

    // The ground is the nearest opaque rectangle painted before the text:
    // dark on a light card passes, the same on the window fails.
    function test_groundIsWhatIsBehind() {
        const window = makeWindow()
        createTemporaryObject(rectangleComponent, window.contentItem,
                              { x: 0, y: 0, width: 200, height: 100, color: "#EAEAEA" })
        createTemporaryObject(textComponent, window.contentItem, { text: "On the card", x: 10, y: 10, color: "#626262" })
        createTemporaryObject(textComponent, window.contentItem, { text: "Off the card", x: 10, y: 150, color: "#626262" })
        compare(problemsWith(window, "On the card"), [])
        verify(problemsWith(window, "Off the card")[0].indexOf("on #2f2f2f") >= 0)
    }

    function test_textsRunIntoEachOther() {
        const window = makeWindow()
        createTemporaryObject(textComponent, window.contentItem, { text: "Status", x: 10, y: 10 })
        createTemporaryObject(textComponent, window.contentItem, { text: "Connected", x: 40, y: 14 })
        const found = problemsWith(window, "runs into")
        compare(found.length, 1)
        verify(found[0].indexOf("\"Status\"") >= 0 && found[0].indexOf("\"Connected\"") >= 0, found[0])
    }

    // A message drawn over a list's row hides it: no collision.
    function test_coveredTextIsHidden() {
        const window = makeWindow()
        createTemporaryObject(textComponent, window.contentItem, { text: "Band", x: 10, y: 10 })
        const bar = createTemporaryObject(rectangleComponent, window.contentItem,
                                          { x: 0, y: 0, width: 400, height: 50, color: "#323232" })
        createTemporaryObject(textComponent, bar, { text: "Could not pair Band", x: 10, y: 12 })
        compare(problemsWith(window, "runs into"), [])
    }

    // A clipping box may cut a scrolling list at its ends, never a text at
    // its sides.
    function test_cutByItsBox() {
        const window = makeWindow()
        const box = createTemporaryObject(rectangleComponent, window.contentItem,
                                          { x: 100, y: 100, width: 80, height: 60, clip: true, color: "#3F3F3F" })
        createTemporaryObject(textComponent, box, { text: "Activate Protocol", x: -20, y: 10 })
        const found = problemsWith(window, "Activate Protocol")
        compare(found.length, 1)
        verify(found[0].indexOf("is cut off by") >= 0, found[0])
    }
}
