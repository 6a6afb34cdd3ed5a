import QtQuick
import QtTest
import Orvek.Theme
import Orvek.Settings.Devices
import Orvek.App
import OrvekTest

// The pairing pages in the real shell window, with mouse clicks, against
// the connectivity manager stand-in.
Item {
    id: root
    width: 1280
    height: 800

    Component {
        id: shellComponent
        OrvekShell { }
    }

    Component {
        id: plainText
        Text { }
    }

    TestCase {
        name: "DevicesPage"
        when: windowShown

        function init() {
            TestSupport.resetPreferences()
            TestSupport.cm(["reset"])
        }

        property var shell: null

        function openHome() {
            shell = createTemporaryObject(shellComponent, root)
            verify(shell)
            const navigator = findChild(shell.contentItem, "navigator")
            tryVerify(() => navigator.currentItem && navigator.currentItem.objectName === "homeScreen")
            return navigator.currentItem
        }

        // Settings button, then the hub entry `position`: the framed page.
        function openPage(home, position, heading) {
            mouseClick(findChild(home, "settingsButton"))
            const loader = findChild(home, "settingsLoader")
            tryVerify(() => loader.item && loader.item.opened)
            const content = loader.item.contentItem
            tryVerify(() => findChild(content, "menuItem" + position) !== null)
            mouseClick(findChild(content, "menuItem" + position))
            const stack = findChild(content, "switcherStack")
            tryVerify(() => !stack.busy && findChild(stack.currentItem, "devicesWidget") !== null, 30000)
            compare(findChild(stack.currentItem, "settingsHeading").text, heading)
            const page = findChild(stack.currentItem, "devicesWidget")
            verify(page.visible)
            return page
        }

        function closeSettings(home) {
            mouseClick(shell.contentItem, 40, 400)
            tryCompare(findChild(home, "settingsLoader"), "active", false)
        }

        // The view that is fully shown, once the cross-fade has settled.
        function shownView(page) {
            const views = ["loadingView", "listView", "pairedView"].map(n => findChild(page, n))
            const shown = views.filter(v => v.visible)
            return shown.length === 1 && shown[0].opacity === 1 ? shown[0].objectName : ""
        }

        function row(page, index) {
            return findChild(findChild(page, "deviceList"), "deviceRow" + index)
        }

        function pairCalls(member) {
            return TestSupport.cm(["calls", member]).split("\n").filter(l => l.length > 0)
        }

        function test_scalePairAndDisconnect() {
            const home = openHome()
            const page = openPage(home, 1, "Scale")
            compare(shownView(page), "loadingView")
            const spinner = findChild(page, "loadingSpinner")
            compare(spinner.width, 100)
            compare(spinner.height, 100)
            compare(spinner.strokeWidth, 8)
            const view = findChild(page, "loadingView")
            compare(spinner.x + spinner.width / 2, view.width / 2)
            compare(spinner.y + spinner.height / 2, view.height / 2)

            TestSupport.cm(["emit", "AvailableScales", "Scale S2=C4:7F:51:0A:11:02", "<b>Scale</b>=a &lt; b"])
            tryCompare(page.devicesState, "view", DevicesWidgetState.List)
            tryVerify(() => shownView(page) === "listView")
            verify(findChild(page, "loadingView") === null || !findChild(page, "loadingView").item)

            // Rows: name, id, the device's symbol; outside text as it is.
            const first = row(page, 0)
            const second = row(page, 1)
            compare(findChild(first, "title").text, "\u2068Scale S2\u2069")
            compare(findChild(first, "subtitle").text, "\u2068C4:7F:51:0A:11:02\u2069")
            compare(findChild(first, "valueSymbol").text, Icons.scale)
            const markupTitle = findChild(second, "title")
            compare(markupTitle.text, "\u2068<b>Scale</b>\u2069")
            compare(markupTitle.textFormat, Text.PlainText)
            compare(findChild(second, "subtitle").textFormat, Text.PlainText)
            const word = createTemporaryObject(plainText, root, { text: "Scale", font: markupTitle.font })
            verify(markupTitle.contentWidth > 1.8 * word.contentWidth, "the tags are shown, not applied")
            verify(first.enabled && second.enabled)

            // A tap: the spinner on that row, no row can be tapped.
            mouseClick(first)
            verify(findChild(first, "valueSpinner") !== null)
            verify(findChild(first, "valueSpinner").visible)
            verify(findChild(second, "valueSymbol") !== null)
            verify(!first.enabled && !second.enabled)
            mouseClick(second)
            compare(page.devicesState.pairingIndex, 0)

            // The stand-in reports the scale paired ~600 ms after the call.
            tryVerify(() => shownView(page) === "pairedView", 30000)
            compare(pairCalls("PairScale").length, 1)
            verify(pairCalls("PairScale")[0].endsWith('["C4:7F:51:0A:11:02"]'))
            compare(findChild(page, "pairedLabel").text, "VodO Scale")
            const status = findChild(page, "statusRow0")
            compare(findChild(status, "title").text, "Status")
            compare(findChild(status, "valueText").text, "Connected")
            compare(status.glyph, Icons.scale)
            verify(!status.enabled)
            const button = findChild(page, "disconnectButton")
            verify(button.visible && button.enabled)
            verify(!button.loading)

            // Disconnect: the button spins and can still be tapped; the
            // page goes back to the list, the paired view keeping its
            // contents while it fades out.
            const paired = findChild(page, "pairedView")
            const labelsWhileFading = []
            const sampleLabel = () => {
                const label = findChild(paired, "pairedLabel")
                if (page.devicesState.view !== DevicesWidgetState.Paired && label)
                    labelsWhileFading.push(label.text)
            }
            // From the moment the view turns, and on each step of the fade.
            page.devicesState.viewChanged.connect(sampleLabel)
            paired.opacityChanged.connect(sampleLabel)
            mouseClick(button)
            verify(button.loading)
            verify(button.enabled)
            tryVerify(() => shownView(page) === "listView", 30000)
            verify(labelsWhileFading.length > 0)
            verify(labelsWhileFading.every(label => label === "VodO Scale"), labelsWhileFading.join())
            tryVerify(() => !page.devicesState.disconnecting, 30000)
            compare(pairCalls("UnpairScale").length, 1)
            verify(row(page, 0).enabled)
            closeSettings(home)
        }

        function test_biosensorPairedAndNot() {
            const home = openHome()
            const page = openPage(home, 0, "Biosensor")
            compare(shownView(page), "loadingView")
            TestSupport.cm(["emit", "BiosensorHealth", "7"])
            tryVerify(() => shownView(page) === "pairedView")
            compare(findChild(page, "pairedLabel").text, "BioSensor")
            compare(findChild(findChild(page, "statusRow0"), "valueText").text, "Connected")
            compare(findChild(page, "statusRow0").glyph, Icons.watch)
            TestSupport.cm(["emit", "BiosensorHealth", "1"])
            tryVerify(() => shownView(page) === "loadingView")
            closeSettings(home)
        }

        // The views cross-fade in 200 ms: the old one fades out while the
        // new one fades in.
        function test_crossFade() {
            const home = openHome()
            const page = openPage(home, 1, "Scale")
            const loading = findChild(page, "loadingView")
            const list = findChild(page, "listView")
            let bothHalfShown = false
            let switched = 0
            let faded = 0
            loading.opacityChanged.connect(() => {
                if (loading.opacity > 0 && loading.opacity < 1 && list.visible && list.opacity > 0 && list.opacity < 1)
                    bothHalfShown = true
                if (loading.opacity === 0)
                    faded = Date.now()
            })
            page.devicesState.viewChanged.connect(() => switched = Date.now())
            TestSupport.cm(["emit", "AvailableScales", "S=1"])
            tryVerify(() => !loading.visible && list.opacity === 1, 30000)
            verify(bothHalfShown)
            verify(faded - switched >= 150, "faded in " + (faded - switched) + " ms")
            closeSettings(home)
        }

        // 10,000 devices: the list makes delegates only for what it shows.
        function test_tenThousandDevices() {
            const home = openHome()
            const page = openPage(home, 1, "Scale")
            TestSupport.cm(["advertise", "scales", "--count", "10000"])
            tryVerify(() => shownView(page) === "listView", 30000)
            const list = findChild(page, "deviceList")
            compare(list.count, 10000)
            verify(list.contentItem.children.length < 30, "delegates: " + list.contentItem.children.length)
            list.positionViewAtEnd()
            tryVerify(() => row(page, 9999) !== null)
            compare(findChild(row(page, 9999), "title").text, "\u2068Orvek Scale 10000\u2069")
            verify(list.contentItem.children.length < 30, "delegates: " + list.contentItem.children.length)

            // A tap far down keeps the list where it is.
            TestSupport.cm(["reply", "PairScale", "never"])
            const contentY = list.contentY
            mouseClick(row(page, 9999))
            compare(page.devicesState.pairingIndex, 9999)
            verify(findChild(row(page, 9999), "valueSpinner") !== null)
            compare(list.contentY, contentY)
            closeSettings(home)
        }

        function spinning(page, index) {
            return findChild(row(page, index), "valueSpinner") !== null
        }

        // The message along the page's bottom edge ("" when none shows).
        function shownMessage(page) {
            const bar = findChild(page, "devicesMessage").item
            return bar && bar.visible ? findChild(bar, "messageText").text : ""
        }

        // A pairing call with no answer: the spinner stays with the device
        // tapped while the list changes, other rows do nothing, and when the
        // time is up the spinner stops and the page says so; the row pairs
        // on the next tap. A refused unpairing says so too, and Disconnect
        // works on the next tap.
        function test_failedPairingSaysSo() {
            TestSupport.cm(["reply", "PairScale", "never", "--times", "1"])
            TestSupport.cm(["reply", "UnpairScale", "error", "--times", "1"])
            const home = openHome()
            const page = openPage(home, 1, "Scale")
            // Shortened, yet long enough for the list change below to come
            // first on a loaded machine.
            page.devicesState.callTimeoutMs = 10000
            TestSupport.cm(["emit", "AvailableScales", "First=AA:01", "Second=AA:02"])
            tryVerify(() => shownView(page) === "listView", 30000)
            mouseClick(row(page, 1))
            verify(spinning(page, 1))

            TestSupport.cm(["emit", "AvailableScales", "New=AA:09", "First=AA:01", "Second=AA:02"])
            tryVerify(() => findChild(row(page, 0), "title") && findChild(row(page, 0), "title").text === "\u2068New\u2069", 30000)
            tryVerify(() => spinning(page, 2), 30000)
            verify(!spinning(page, 0) && !spinning(page, 1))
            mouseClick(row(page, 0))
            compare(pairCalls("PairScale").length, 1)

            verify(page.devicesState.pairing)
            tryCompare(page.devicesState, "message", "Could not pair \u2068Second\u2069", 20000)
            tryVerify(() => shownMessage(page) === "Could not pair \u2068Second\u2069", 30000)
            verify(!spinning(page, 2))
            tryVerify(() => shownMessage(page) === "", 30000)

            mouseClick(row(page, 2))
            tryVerify(() => shownView(page) === "pairedView", 30000)
            const pairing = pairCalls("PairScale")
            compare(pairing.length, 2)
            verify(pairing[1].endsWith("PairScale [\"AA:02\"]"), pairing[1])

            const disconnect = findChild(page, "disconnectButton")
            mouseClick(disconnect)
            tryVerify(() => shownMessage(page) === "Could not disconnect VodO Scale", 30000)
            verify(!disconnect.loading)
            compare(shownView(page), "pairedView")
            // The bar lies over the button for its 4 s.
            tryVerify(() => shownMessage(page) === "", 30000)
            mouseClick(disconnect)
            tryVerify(() => shownView(page) === "listView", 30000)
            compare(pairCalls("UnpairScale").length, 2)
            closeSettings(home)
        }

        // Closing the settings window while a pairing call is outstanding;
        // the late answer and the reports after it find no page.
        function test_closeMidCall() {
            // Answered once the page is gone and a fresh one is open,
            // however long that takes.
            TestSupport.cm(["reply", "PairScale", "true", "--held"])
            const home = openHome()
            const page = openPage(home, 1, "Scale")
            TestSupport.cm(["emit", "AvailableScales", "S=1"])
            tryVerify(() => shownView(page) === "listView")
            mouseClick(row(page, 0))
            compare(page.devicesState.pairingIndex, 0)
            closeSettings(home)
            // A fresh page knows nothing of the call; the reports that
            // follow the late answer reach it alone.
            const again = openPage(home, 1, "Scale")
            compare(again.devicesState.pairingIndex, -1)
            compare(TestSupport.cm(["release", "PairScale"]), "1\n")
            tryVerify(() => shownView(again) === "pairedView", 30000)
            compare(pairCalls("PairScale").length, 1)
            closeSettings(home)
        }
    }
}
