/*
 * Reads a window's live item tree and turns what it finds into lines of problem text. visit()
 * flattens the tree into Walk::items in painting order, so a lower index means painted earlier.
 * check() leans on that order three times: to skip texts behind a dimmer, to build up the
 * background under each text, and to decide whether something painted between two texts hides the
 * lower one. Geometry and opacity are taken as they are at the call, so a slide or fade that
 * settled() reports would also show in the measurements. saveScreen() stands apart and only grabs
 * an image.
 */
#include "ScreenCheck.h"

#include "ui/theme/Contrast.h"

#include <QDir>
#include <QFont>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <vector>

namespace {

// Painting may leave half a pixel here and there.
constexpr double slack = 1.0;

// What a shown text must not hold: a control character, which draws as
// nothing or a box (the line feed only breaks the line, as some of the
// shell's own titles do on purpose), a line or paragraph separator, a
// character that reorders the text (overrides, embeddings, marks), or an
// isolate left open or closed without its start. "" when the text is clean.
QString unsafeCharacterIn(const QString &text)
{
    // Counts isolates still open. U+2066 followed by U+2069 goes 1, 0 and passes; U+2069 alone
    // goes to -1 and is reported at once; a count above 0 after the loop means one was never
    // closed.
    int openIsolates = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool control = (u < 0x20 && u != 0x0A) || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029;
        const bool reorders = (u >= 0x202A && u <= 0x202E) || u == 0x200E || u == 0x200F || u == 0x061C;
        // The code point is written as at least four hex digits, so a tab is reported as U+0009.
        if (control || reorders)
            return QStringLiteral("U+%1").arg(uint(u), 4, 16, QLatin1Char('0')).toUpper();
        if (u >= 0x2066 && u <= 0x2068)
            ++openIsolates;
        else if (u == 0x2069 && --openIsolates < 0)
            return QStringLiteral("a PDI without its isolate");
    }
    return openIsolates == 0 ? QString() : QStringLiteral("an isolate left open");
}

// A clipping item above a text: what it cuts, and whether it scrolls (a
// list cut at its ends is normal, one cut at its sides is not).
struct Clip
{
    QQuickItem *item;
    QRectF rect;
    // True when the content is more than half a pixel larger than the item that way; check() then
    // accepts cuts in that direction.
    bool scrollsX;
    bool scrollsY;
};

// An item as painted: in painting order, with its opacity on screen and the
// clipping items above it.
struct Painted
{
    QQuickItem *item;
    double opacity;
    QRectF sceneRect;
    // Clips only: the window's own edge counts too, since visit() starts with the window as its
    // first clip rectangle.
    QRectF visibleRect; // sceneRect inside every clip
    std::vector<Clip> clips;
};

// Filled by visit() as it recurses. lastDimmer is an index into items, and -1 means no dimmer was
// met, so that no text is skipped.
struct Walk
{
    QRectF window;
    std::vector<Painted> items;
    // Everything painted before a modal dialog's dimmer, or before anything
    // that covers the whole window at least half opaque, is behind it.
    int lastDimmer = -1;
};

// Records the item between its children of negative z and the rest, as Qt Quick paints them.
// `clips` and `clipRect` describe what lies above the item; the inner copies add its own clip for
// its children.
void visit(QQuickItem *item, double parentOpacity, const std::vector<Clip> &clips, const QRectF &clipRect, Walk &walk)
{
    // Returning here drops the whole subtree, since children of a hidden item are hidden too.
    if (!item->isVisible())
        return;
    // Opacity multiplies down the tree: 0.5 inside 0.5 gives 0.25. Children can only be fainter,
    // so a subtree that has reached nothing is left out.
    const double opacity = parentOpacity * item->opacity();
    if (opacity <= 0.001)
        return;
    const QRectF sceneRect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    std::vector<Clip> innerClips = clips;
    QRectF innerRect = clipRect;
    if (item->clip()) {
        bool scrollsX = false;
        bool scrollsY = false;
        // Types are matched by class name, which needs no private Qt Quick headers. A list 400 px
        // high with 1000 px of content sets scrollsY.
        if (item->inherits("QQuickFlickable")) {
            scrollsX = item->property("contentWidth").toReal() > item->width() + 0.5;
            scrollsY = item->property("contentHeight").toReal() > item->height() + 0.5;
        }
        innerClips.push_back({ item, sceneRect, scrollsX, scrollsY });
        innerRect = innerRect.intersected(sceneRect);
    }

    QList<QQuickItem *> children = item->childItems();
    // The sort has to be stable: siblings of equal z are painted in child order, and that order
    // must survive.
    std::stable_sort(children.begin(), children.end(),
                     [](const QQuickItem *a, const QQuickItem *b) { return a->z() < b->z(); });
    // The iterator lives on past the item's own entry; the second loop picks up where this one
    // stops, at the first child with z of 0 or more.
    auto child = children.cbegin();
    for (; child != children.cend() && (*child)->z() < 0; ++child)
        visit(*child, opacity, innerClips, innerRect, walk);

    // A text's own clip cuts the text itself.
    const bool selfClipped = item->clip() && item->inherits("QQuickText");
    // Without its own clip in the list, a text that cuts its own glyphs would not be noticed by
    // the clip loop in check().
    walk.items.push_back({ item, opacity, sceneRect, sceneRect.intersected(selfClipped ? innerRect : clipRect),
                           selfClipped ? innerClips : clips });
    // Both dimmer tests must come before the remaining children are visited, because they take the
    // last entry of items to be this item.
    if (item->parentItem() && item->parentItem()->inherits("QQuickOverlay") && !item->inherits("QQuickPopupItem"))
        walk.lastDimmer = int(walk.items.size()) - 1;
    // Fill alpha and opacity count together: 0.6 at opacity 0.8 is 0.48 and does not hide what is
    // behind. The window is shrunk by the slack, so a cover one pixel short at an edge still
    // counts.
    if (item->inherits("QQuickRectangle") && item->property("color").value<QColor>().alphaF() * opacity >= 0.5
        && walk.items.back().visibleRect.contains(walk.window.adjusted(slack, slack, -slack, -slack)))
        walk.lastDimmer = int(walk.items.size()) - 1;

    for (; child != children.cend(); ++child)
        visit(*child, opacity, innerClips, innerRect, walk);
}

// Where the text's glyphs are, in the item's own coordinates.
QRectF glyphRect(const QQuickItem *text)
{
    // The content is placed inside the padding by the text's alignment. In an item 200 px wide
    // with 10 px padding on both sides, content of 80 px starts at 10 when left aligned, at 110
    // when right aligned and at 10 + (180 - 80) / 2 = 60 when centred.
    const double left = text->property("leftPadding").toReal();
    const double right = text->property("rightPadding").toReal();
    const double top = text->property("topPadding").toReal();
    const double bottom = text->property("bottomPadding").toReal();
    const double roomX = text->width() - left - right;
    const double roomY = text->height() - top - bottom;
    double width = text->property("contentWidth").toReal();
    const double height = text->property("contentHeight").toReal();
    // The width of an eliding text is held to its room, so that its glyph box does not reach past
    // the padding.
    if (text->property("elide").toInt() != Qt::ElideNone)
        width = std::min(width, roomX);

    // The effective alignment includes layout mirroring, which the plain horizontalAlignment
    // leaves out.
    const int alignX = text->property("effectiveHorizontalAlignment").toInt();
    double x = left;
    if (alignX & Qt::AlignRight)
        x = text->width() - right - width;
    else if (alignX & Qt::AlignHCenter)
        x = left + (roomX - width) / 2;
    const int alignY = text->property("verticalAlignment").toInt();
    double y = top;
    if (alignY & Qt::AlignBottom)
        y = text->height() - bottom - height;
    else if (alignY & Qt::AlignVCenter)
        y = top + (roomY - height) / 2;
    return { x, y, width, height };
}

QString describe(const QQuickItem *text)
{
    // simplified() turns line breaks into spaces, which keeps each problem on one line.
    QString words = text->property("text").toString().simplified();
    if (words.size() > 40)
        words = words.left(37) + QStringLiteral("...");
    // A text without an object name borrows the nearest named ancestor's, marked with "in".
    QString name = text->objectName();
    for (const QQuickItem *up = text->parentItem(); name.isEmpty() && up; up = up->parentItem())
        if (!up->objectName().isEmpty())
            name = QStringLiteral("in ") + up->objectName();
    return QStringLiteral("\"%1\" (%2)").arg(words, name.isEmpty() ? QStringLiteral("unnamed") : name);
}

QString nameOf(const QQuickItem *item)
{
    return item->objectName().isEmpty() ? QString::fromLatin1(item->metaObject()->className()) : item->objectName();
}

// Blends `top` over `bottom`, taking `bottom` as opaque; the result is opaque as well. White at
// alpha 0.5 over black gives 0.5 in each channel.
QColor over(const QColor &top, double alpha, const QColor &bottom)
{
    const auto mix = [alpha](double a, double b) { return a * alpha + b * (1 - alpha); };
    return QColor::fromRgbF(mix(top.redF(), bottom.redF()), mix(top.greenF(), bottom.greenF()),
                            mix(top.blueF(), bottom.blueF()));
}

double pixelSize(const QFont &font)
{
    // QFont reports -1 as pixel size when the size was set in points. These are converted at 96
    // dpi, so 18 pt becomes 24 px.
    return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96.0 / 72.0;
}

// Boxes that share 2 px or less in either direction do not count, so closely stacked lines pass.
bool overlaps(const QRectF &a, const QRectF &b)
{
    const QRectF both = a.intersected(b);
    return both.width() > 2 && both.height() > 2;
}

} // namespace

double ScreenCheck::contrast(const QColor &a, const QColor &b)
{
    return Contrast::ratio(a, b);
}

QStringList ScreenCheck::check(QQuickWindow *window, const QVariantList &inactive) const
{
    QList<const QQuickItem *> exempt;
    // An entry that holds no item becomes a null pointer, which isExempt() never matches because
    // its loop ends at null.
    for (const QVariant &item : inactive)
        exempt << qvariant_cast<QQuickItem *>(item);
    // Climbs to the root, so naming a control exempts every text inside it.
    const auto isExempt = [&exempt](const QQuickItem *item) {
        for (; item; item = item->parentItem())
            if (exempt.contains(item))
                return true;
        return false;
    };
    QStringList problems;
    if (!window)
        return { QStringLiteral("no window") };
    const QRectF windowRect(0, 0, window->width(), window->height());
    Walk walk;
    walk.window = windowRect;
    // The window bounds go in as a clip rectangle but not as a Clip, so leaving the window is
    // tested separately from being cut off by an item.
    visit(window->contentItem(), 1.0, {}, windowRect, walk);

    // Texts and their glyphs on screen, with their place in painting order.
    struct Shown
    {
        int index;
        // Points into walk.items, so nothing may be added there once this is set; visit() has
        // finished by then.
        const Painted *painted;
        QRectF glyphs;
    };
    std::vector<Shown> shown;
    for (int index = 0; index < int(walk.items.size()); ++index) {
        const Painted &painted = walk.items[index];
        QQuickItem *text = painted.item;
        if (!text->inherits("QQuickText") || text->property("text").toString().trimmed().isEmpty())
            continue;
        // Painting order makes this enough: whatever came before the dimmer lies behind it,
        // whatever came after lies on top.
        if (index < walk.lastDimmer)
            continue;
        const QRectF glyphs = text->mapRectToScene(glyphRect(text));
        // Starts from the glyphs and not from the item's visibleRect, because glyphs can reach
        // outside their item's box.
        QRectF visible = glyphs;
        for (const Clip &clip : painted.clips)
            visible = visible.intersected(clip.rect);
        if (visible.isEmpty())
            continue; // scrolled out of its list
        const QString name = describe(text);

        const QString unsafe = unsafeCharacterIn(text->property("text").toString());
        if (!unsafe.isEmpty())
            problems << name + QStringLiteral(" shows %1").arg(unsafe);

        const bool elides = text->property("elide").toInt() != Qt::ElideNone;
        const double roomX = text->width() - text->property("leftPadding").toReal() - text->property("rightPadding").toReal();
        const double roomY = text->height() - text->property("topPadding").toReal() - text->property("bottomPadding").toReal();
        const double contentWidth = text->property("contentWidth").toReal();
        const double contentHeight = text->property("contentHeight").toReal();
        if (text->property("truncated").toBool() && !elides)
            problems << name + QStringLiteral(" is truncated without eliding");
        else if (!elides && contentWidth > roomX + slack)
            problems << name + QStringLiteral(" is %1 px wide in a box of %2 px, without eliding").arg(contentWidth).arg(roomX);
        // Qt Quick's default maximumLineCount is the largest int, so the height is only tested for
        // texts without a line limit of their own.
        if (contentHeight > roomY + slack && text->property("maximumLineCount").toInt() >= 1000000)
            problems << name + QStringLiteral(" is %1 px high in a box of %2 px").arg(contentHeight).arg(roomY);

        // Tests the part the clips leave over; what a list has already cut away cannot leave the
        // window.
        if (!windowRect.adjusted(-slack, -slack, slack, slack).contains(visible))
            problems << name + QStringLiteral(" leaves the window: %1,%2 %3x%4 in %5x%6")
                                    .arg(visible.x()).arg(visible.y()).arg(visible.width()).arg(visible.height())
                                    .arg(windowRect.width()).arg(windowRect.height());
        // In a list scrolled one way, every box above may cut it that way.
        const bool scrolledX = std::any_of(painted.clips.cbegin(), painted.clips.cend(), [](const Clip &c) { return c.scrollsX; });
        const bool scrolledY = std::any_of(painted.clips.cbegin(), painted.clips.cend(), [](const Clip &c) { return c.scrollsY; });
        for (const Clip &clip : painted.clips) {
            // Compares the whole glyph box, not its visible part, which by construction never
            // crosses a clip. With the clip's right edge at 300, glyphs ending at 300.8 pass and
            // glyphs ending at 301.5 are cut.
            const bool cutX = !scrolledX && (glyphs.left() < clip.rect.left() - slack || glyphs.right() > clip.rect.right() + slack);
            const bool cutY = !scrolledY && (glyphs.top() < clip.rect.top() - slack || glyphs.bottom() > clip.rect.bottom() + slack);
            if (cutX || cutY) {
                problems << name + QStringLiteral(" is cut off by %1").arg(nameOf(clip.item));
                // One report per text is enough, even when several clips cut it.
                break;
            }
        }

        // What is behind the glyphs: the window, then every rectangle painted
        // before the text that covers their middle.
        const QPointF middle = visible.center();
        QColor background = window->color();
        // Runs from the bottom up, so each fill is blended over the result of those below it. An
        // opaque fill replaces everything so far.
        for (int below = 0; below < index; ++below) {
            const Painted &under = walk.items[below];
            if (!under.item->inherits("QQuickRectangle") || !under.visibleRect.contains(middle))
                continue;
            const QColor fill = under.item->property("color").value<QColor>();
            const double alpha = fill.alphaF() * under.opacity;
            if (alpha > 0)
                background = over(fill, alpha, background);
        }
        const QColor ink = text->property("color").value<QColor>();
        // The ink is blended too, so a faded text is measured in the colour that reaches the eye:
        // white at half opacity on black counts as mid grey.
        const QColor seen = over(ink, ink.alphaF() * painted.opacity, background);
        const QFont font = text->property("font").value<QFont>();
        const double ratio = contrast(seen, background);
        // An icon is a picture, not words: 3:1 as for any graphic that
        // carries meaning.
        const bool icon = font.family().startsWith(QLatin1String("Material Icons"));
        const double required = icon ? 3.0 : Contrast::required(pixelSize(font), font.weight() >= QFont::Bold);
        if (ratio < required && !isExempt(text))
            problems << name + QStringLiteral(" has contrast %1:1 (%2 on %3, %4 px%5), needs %6:1")
                                    .arg(ratio, 0, 'f', 2).arg(seen.name(), background.name())
                                    .arg(pixelSize(font)).arg(font.weight() >= QFont::Bold ? QStringLiteral(" bold") : QString())
                                    .arg(required, 0, 'f', 1);
        // Keeps only the visible part, so text scrolled out of sight cannot run into anything.
        shown.push_back({ index, &painted, visible });
    }

    // Two texts in one place run into each other, unless something opaque
    // painted between them hides the lower one there (a message over a list).
    const auto hidden = [&walk](const Shown &lower, const Shown &upper, const QRectF &place) {
        // The cover must contain the whole shared area and lie strictly between the two in
        // painting order; one below both or above both does not separate them.
        for (int between = lower.index + 1; between < upper.index; ++between) {
            const Painted &cover = walk.items[between];
            if (cover.item->inherits("QQuickRectangle") && cover.visibleRect.contains(place)
                && cover.item->property("color").value<QColor>().alphaF() * cover.opacity >= 0.99)
                return true;
        }
        return false;
    };
    // `shown` is in painting order and b starts after a, so each pair is tested once, with the
    // lower text first.
    for (size_t a = 0; a < shown.size(); ++a)
        for (size_t b = a + 1; b < shown.size(); ++b)
            if (overlaps(shown[a].glyphs, shown[b].glyphs)
                && !hidden(shown[a], shown[b], shown[a].glyphs.intersected(shown[b].glyphs)))
                problems << describe(shown[a].painted->item) + QStringLiteral(" runs into ") + describe(shown[b].painted->item);
    return problems;
}

bool ScreenCheck::settled(QQuickWindow *window) const
{
    if (!window)
        return false;
    // A stack replaces recursion here. Hidden items are looked at as well, and the order of the
    // visit does not matter.
    std::vector<QQuickItem *> pending { window->contentItem() };
    while (!pending.empty()) {
        QQuickItem *item = pending.back();
        pending.pop_back();
        if (item->inherits("QQuickStackView") && item->property("busy").toBool())
            return false;
        // A cross-fading view (CrossFadeView) between its two ends.
        const QVariant current = item->property("current");
        // Loaders without a `current` property give an invalid QVariant and are passed over. The
        // opacity must have reached its end exactly: 0.99 still counts as fading.
        if (item->inherits("QQuickLoader") && current.isValid() && item->opacity() != (current.toBool() ? 1.0 : 0.0))
            return false;
        const QList<QQuickItem *> children = item->childItems();
        pending.insert(pending.end(), children.cbegin(), children.cend());
    }
    return true;
}

bool ScreenCheck::saveScreen(QQuickWindow *window, const QString &name) const
{
    const QString folder = qEnvironmentVariable("ORVEK_SCREENS_DIR");
    if (folder.isEmpty())
        return true;
    // mkpath() creates missing parent folders and also succeeds when the folder is already there.
    if (!window || !QDir().mkpath(folder))
        return false;
    // A grab that yields no image is a failure too, as saving a null QImage returns false.
    return window->grabWindow().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}
