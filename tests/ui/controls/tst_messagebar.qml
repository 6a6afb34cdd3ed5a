import QtQuick
import QtTest
import Orvek.Controls
// The shared message bar: a message of any length takes at most two lines,
// the second elided, so the bar never grows over what lies above its band.
Item {
    id: window
    width: 400
    height: 400

    Component {
        id: barComponent
        MessageBar { }
    }

    TestCase {
        name: "MessageBar"
        when: windowShown

        function test_atMostTwoLines_data() {
            const sentence = "Could not connect to the network because NetworkManager said no. "
            return [
                { tag: "one line", text: "Could not connect", wrap: Text.WordWrap, lines: 1, truncated: false },
                { tag: "two lines", text: sentence, wrap: Text.WordWrap, lines: 2, truncated: false },
                { tag: "many lines", text: sentence.repeat(4), wrap: Text.WordWrap, lines: 2, truncated: true },
                { tag: "one long word", text: "org.freedesktop.NetworkManager.UnknownConnection".repeat(3),
                  wrap: Text.Wrap, lines: 2, truncated: true },
            ]
        }
        function test_atMostTwoLines(data) {
            const bar = createTemporaryObject(barComponent, window, { wrapMode: data.wrap })
            verify(bar)
            bar.show(data.text)
            const text = findChild(bar, "messageText")
            verify(text)
            compare(text.text, data.text)
            compare(text.textFormat, Text.PlainText)
            compare(text.lineCount, data.lines)
            compare(text.truncated, data.truncated)
            verify(text.contentWidth <= bar.width - 48, "text " + text.contentWidth + " in " + bar.width)
            // The band: the bar's padding around the lines it shows, no more.
            compare(bar.height, Math.max(48, text.implicitHeight + 32))
            const lineHeight = text.implicitHeight / text.lineCount
            verify(bar.height <= 2 * lineHeight + 32 + 1, "bar " + bar.height + " for lines of " + lineHeight)
            compare(bar.y + bar.height, window.height)
        }
    }
}
