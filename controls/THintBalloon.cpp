// Lays the balloon's panel out from its description, then picks the corner and shapes the window
// around it. The window never takes the focus, so the form under it keeps its active caption.
#include "controls/THintBalloon.h"

#include "controls/Colors.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVariantAnimation>
#include <algorithm>

namespace controls {

namespace {

// Builds and shows one balloon window. ShowBalloon measures the room around its target and appends
// the width and height limits to the description, from which buildContent makes the child labels
// on the panel. The finished panel size then decides the corner, and the window's size, position
// and mask follow from that, so these steps must keep their order. animate comes last because it
// copies the finished mask and size. A click, the ticker, the watched form or the program's
// deactivation ends in close(), which also deletes the balloon.
constexpr int kMinLabelWidth = 10; // keeps the narrowing loops finite

// The pixmap comes from the style of w, so the icon matches the look of the program. An unknown
// name gives a null pixmap; buildContent still keeps the 16 by 16 place for it.
QPixmap balloonIcon(const QString &name, const QWidget *w)
{
    QStyle::StandardPixmap kind;
    if (name == QLatin1String("INFO"))
        kind = QStyle::SP_MessageBoxInformation;
    else if (name == QLatin1String("ERROR"))
        kind = QStyle::SP_MessageBoxCritical;
    else if (name == QLatin1String("WARNING"))
        kind = QStyle::SP_MessageBoxWarning;
    else
        return QPixmap();
    return w->style()->standardIcon(kind).pixmap(16, 16);
}

} // namespace

THintBalloon::THintBalloon(QWidget *parent)
    : QWidget(parent,
              Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    // The ways of ending the balloon just call close(), and this attribute turns that into
    // deletion. A plain pointer to a balloon must not be used after it has closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::NoFocus);
    // Set before any label exists: the labels inherit this font and buildContent measures them
    // with it.
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    setFont(f);
    QPalette pal = palette();
    // kBalloonColor holds blue in its high byte (red 253, green 254, blue 231). QColor's own
    // integer form has red there, so the value has to go through toQColor.
    pal.setColor(QPalette::Window, toQColor(kBalloonColor));
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
    m_panel = new QWidget(this);
    m_panel->move(0, 0);
}

// Creates the labels, then searches for a text width whose panel fits the limits. An entry that is
// not a number reads as 0, and a limit of 0 switches off the test for its direction. ShowBalloon
// must have appended the limits before this runs.
void THintBalloon::buildContent()
{
    const BalloonItems items = parseBalloonItems(m_description);
    const int best = balloonItem(items, QStringLiteral("MainPanelBestWidth")).toInt();
    const int maxWidth = balloonItem(items, QStringLiteral("MainPanelMaxWidth")).toInt();
    const int maxHeight = balloonItem(items, QStringLiteral("MainPanelMaxHeight")).toInt();
    const QString iconName = balloonItem(items, QStringLiteral("IconeResName"));
    const QString title = balloonItem(items, QStringLiteral("Title"));

    QWidget *content = m_panel;
    int contentBottom = 0, contentRight = 0;
    if (!iconName.isEmpty()) {
        m_icon = new QLabel(content);
        m_icon->setPixmap(balloonIcon(iconName, this));
        m_icon->setGeometry(10, 10, 16, 16);
        // Presses fall through the label to the widget beneath, so that a click on the icon can
        // close the balloon too. The title and the text do the same.
        m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        contentBottom = 26;
        contentRight = 26;
    }
    if (!title.isEmpty()) {
        m_title = new QLabel(title, content);
        QFont bold = font();
        bold.setBold(true);
        m_title->setFont(bold);
        m_title->setTextFormat(Qt::PlainText);
        m_title->adjustSize();
        // With an icon the title starts at 26 + 8 = 34, without one at the left margin of 10.
        m_title->move(m_icon ? contentRight + 8 : 10, 12);
        m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
        // QRect::bottom() is the last row inside the rectangle, hence the + 1. The maximum keeps
        // the icon's 26 when the title ends higher.
        contentBottom = std::max(contentBottom, m_title->geometry().bottom() + 1);
    }
    m_text = new QLabel(balloonItem(items, QStringLiteral("Text")), content);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_text->setAttribute(Qt::WA_TransparentForMouseEvents);
    const int textLeft = 10;
    const int textTop = (m_icon || m_title) ? contentBottom + 8 : 10;

    QSize panel;
    // Sets the text's width, takes the height the wrapped text needs and derives the panel from
    // both. The tests below read panel, so each change of width has to go through here.
    auto wrap = [&](int width) {
        width = std::max(width, kMinLabelWidth);
        m_text->setGeometry(textLeft, textTop, width, m_text->heightForWidth(width));
        panel = QSize(textLeft + width + 10, textTop + m_text->height() + 10);
    };
    // The best width includes the two side margins of 10: 200 gives a text of 180 and a panel of
    // 200.
    wrap(best - 20);

    // Too high: take the widest room, then narrow back toward the best width while it still fits.
    if (maxHeight > 0 && panel.height() > maxHeight) {
        wrap(maxWidth - textLeft - 10);
        // lastFit is the narrowest width found to fit so far, or -1 when even the widest is too
        // high. In that case the loop does not run and the later steps deal with the height.
        int lastFit = m_text->height() + textTop + 10 <= maxHeight ? m_text->width() : -1;
        // Each step trades 10 pixels of width for height: 380, 370, 360 and so on. A step can
        // overshoot maxHeight, which ends the loop on a panel that does not fit; the wrap after it
        // then goes back to lastFit.
        while (panel.height() < maxHeight && m_text->width() > best &&
               m_text->width() - 10 >= kMinLabelWidth) {
            wrap(m_text->width() - 10);
            if (panel.height() <= maxHeight)
                lastFit = m_text->width();
        }
        if (panel.height() > maxHeight && lastFit > 0)
            wrap(lastFit);
    }
    // Too wide: narrow while the height allows.
    while (maxWidth > 0 && panel.width() > maxWidth && panel.height() < maxHeight &&
           m_text->width() - 10 >= kMinLabelWidth)
        wrap(m_text->width() - 10);
    // A title wider than the text widens the panel; the text follows to the title's right edge.
    if (m_title && m_title->x() + m_title->width() + 10 > panel.width())
        wrap(m_title->x() + m_title->width() - textLeft);

    if ((maxWidth > 0 && panel.width() > maxWidth) || (maxHeight > 0 && panel.height() > maxHeight)) {
        // Still too big for the screen: the content scrolls inside the largest room.
        QSize clamped(std::min(panel.width() + 20, maxWidth), std::min(panel.height(), maxHeight));
        m_scroll = new QScrollArea(m_panel);
        m_scroll->setFrameShape(QFrame::NoFrame);
        // The content keeps the size given to it at the end of this block; the area would
        // otherwise stretch it to the viewport.
        m_scroll->setWidgetResizable(false);
        // The text wraps to the box, so only the vertical bar is ever needed; a horizontal one
        // would cover the last line.
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        m_scroll->viewport()->setAutoFillBackground(false);
        auto *inner = new QWidget;
        inner->setAutoFillBackground(false);
        m_scroll->setWidget(inner); // first, so that the labels keep the balloon's font when measured
        for (QWidget *w : {static_cast<QWidget *>(m_icon), static_cast<QWidget *>(m_title),
                           static_cast<QWidget *>(m_text)})
            if (w) {
                // setParent moves a widget to (0, 0) of its new parent, so the position is saved
                // and put back.
                const QPoint at = w->pos();
                w->setParent(inner);
                w->move(at);
            }
        panel = clamped;
        // The box stays inside the balloon's outline and rounded corners.
        const QRect box =
            QRect(QPoint(0, 0), panel).adjusted(kScrollInset, kScrollInset, -kScrollInset, -kScrollInset);
        m_scroll->setGeometry(box);
        const int barWidth = m_scroll->verticalScrollBar()->sizeHint().width();
        const int width = std::max(kMinLabelWidth, box.width() - barWidth - textLeft - 10);
        // The bar takes room from the text, which must wrap again. A panel 300 wide leaves a box
        // of 296; with a bar of 16 the text gets 296 - 16 - 20 = 260.
        m_text->setGeometry(textLeft, textTop, width, m_text->heightForWidth(width));
        // This height sets the scroll range: down to the last row of the text plus the bottom
        // margin of 10.
        inner->resize(box.width() - barWidth, m_text->geometry().bottom() + 1 + 10);
    }
    m_panel->resize(panel);
}

void THintBalloon::ShowBalloon(int x, int y, QWidget *control, int duration, int preferredCorner,
                               THintBalloonAnimationType animation, int animationSpeed)
{
    QRect controlRect;
    QPoint anchor(x, y);
    QSize half;
    if (control) {
        controlRect = QRect(control->mapToGlobal(QPoint(0, 0)), control->size());
        // The anchor is the control's centre in screen coordinates. A control of 100 by 20 at
        // (300, 400) gives (350, 410) and a half size of (50, 10).
        anchor = QPoint(controlRect.left() + controlRect.width() / 2,
                        controlRect.top() + controlRect.height() / 2);
        half = QSize(controlRect.width() / 2, controlRect.height() / 2);
    }
    QScreen *screen = QGuiApplication::screenAt(anchor);
    // screenAt gives null for a point outside every screen, for instance when the control's centre
    // has been dragged off the desktop.
    if (!screen)
        screen = control ? control->screen() : QGuiApplication::primaryScreen();
    const QRect screenRect = screen ? screen->geometry() : QRect(0, 0, 800, 600);

    // The room is measured from the screen's own corner: on a second screen that starts at x 1920,
    // an anchor at 2000 counts as 80. The anchor itself stays global for the placement below.
    const BalloonRoom room = balloonRoom(anchor - screenRect.topLeft(), half, screenRect.size());
    // The roomiest quadrant only supplies the limits for the layout. The corner is chosen further
    // down, once the panel's real size is known.
    const int quadrant = largestQuadrantCorner(room);
    m_description +=
        QLatin1Char(';') +
        encodeBalloonItems({{QStringLiteral("MainPanelMaxWidth"), QString::number(room.width(quadrant))},
                            {QStringLiteral("MainPanelMaxHeight"), QString::number(room.height(quadrant))}});
    buildContent();

    m_corner = chooseBalloonCorner(room, m_panel->size(), preferredCorner);
    const QSize window = balloonWindowSize(m_corner, m_panel->size());
    m_panel->move(0, balloonPanelTop(m_corner));
    resize(window);
    move(balloonWindowPos(m_corner, balloonTip(m_corner, anchor, controlRect), window));
    setMask(balloonShape(m_corner, window));
    // Clips the panel one pixel inside its edges, so its content cannot cover the black frame
    // painted by the window.
    QPainterPath panelShape;
    panelShape.addRoundedRect(QRectF(1, 1, m_panel->width() - 2, m_panel->height() - 2), 3.5, 3.5);
    m_panel->setMask(QRegion(panelShape.toFillPolygon().toPolygon()));

    if (duration > 0) {
        // A ticker given beforehand is kept. The time starts before the animation: a duration of
        // 5000 with a 300 millisecond animation leaves 4700 at full view.
        if (!m_closeTicker)
            SetCloseTicker(new Ticker);
        m_closeTicker->start(duration, true);
    }
    // The balloon never takes the focus, so it never sees a deactivation of its own: it goes when
    // the form it points from loses the focus or the program does.
    m_form = control ? control->window() : parentWidget() ? parentWidget()->window() : nullptr;
    if (m_form)
        m_form->installEventFilter(this);
    // With the balloon as context object the connection ends when the balloon is destroyed, so the
    // lambda cannot run on a dead one.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive && isVisible())
            close();
    });
    animate(animation, animationSpeed);
}

// Replaces and deletes any earlier ticker. The new one must not be null; as a child of the balloon
// it is destroyed along with it.
void THintBalloon::SetCloseTicker(Ticker *ticker)
{
    delete m_closeTicker;
    m_closeTicker = ticker;
    m_closeTicker->setParent(this);
    connect(m_closeTicker, &Ticker::tick, this, &QWidget::close);
}

// speed is the length of the animation in milliseconds, so a larger value is slower, and 0 or less
// shows the balloon at once. Blending changes the opacity; the other kinds grow the mask over a
// window of fixed size, and slide and wipe in one direction look the same.
void THintBalloon::animate(THintBalloonAnimationType animation, int speed)
{
    using A = THintBalloonAnimationType;
    if (animation == A::batNone || speed <= 0) {
        show();
        return;
    }
    // Copied now because each step overwrites the window's mask; the end of the animation puts
    // this one back.
    const QRegion shape = mask();
    const QSize s = size();
    auto *run = new QVariantAnimation(this);
    run->setStartValue(0.0);
    run->setEndValue(1.0);
    run->setDuration(speed);
    auto step = [this, animation, shape, s](const QVariant &value) {
        const double f = value.toDouble();
        if (animation == A::batBlend) {
            setWindowOpacity(f);
            return;
        }
        // Half way through a 200 by 100 window, w is 100 and h is 50, and growing from the middle
        // shows the rectangle at (50, 25).
        const int w = int(s.width() * f), h = int(s.height() * f);
        QRect visible;
        switch (animation) {
        case A::batCenter:
            visible = QRect((s.width() - w) / 2, (s.height() - h) / 2, w, h);
            break;
        case A::batSlideLeftToRight:
        case A::batWipeLeftToRight:
            visible = QRect(0, 0, w, s.height());
            break;
        case A::batSlideRightToLeft:
        case A::batWipeRightToLeft:
            visible = QRect(s.width() - w, 0, w, s.height());
            break;
        case A::batSlideTopToBottom:
        case A::batWipeTopToBottom:
            visible = QRect(0, 0, s.width(), h);
            break;
        // Both bottom-to-top kinds land here; the blend has already returned above.
        default:
            visible = QRect(0, s.height() - h, s.width(), h);
            break;
        }
        // An empty mask would show the whole window, so at least one pixel stays in.
        const QRegion part = shape.intersected(visible.isEmpty() ? QRect(0, 0, 1, 1) : visible);
        // The rectangle may touch no part of the shape, as at a cut-off corner, so the result is
        // tested again.
        setMask(part.isEmpty() ? QRegion(0, 0, 1, 1) : part);
    };
    connect(run, &QVariantAnimation::valueChanged, this, step);
    connect(run, &QVariantAnimation::finished, this, [this, animation, shape]() {
        if (animation == A::batBlend)
            setWindowOpacity(1.0);
        else
            setMask(shape);
    });
    // Applied before show(), or the whole balloon would flash up for a moment before the animation
    // begins.
    step(0.0);
    show();
    run->start(QAbstractAnimation::DeleteWhenStopped);
}

// The base class's answer is passed on, so the form still handles its own event. m_form turns null
// by itself if the form is destroyed first.
bool THintBalloon::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == m_form && isVisible() &&
        (e->type() == QEvent::WindowDeactivate || e->type() == QEvent::Hide || e->type() == QEvent::Close))
        close();
    return QWidget::eventFilter(watched, e);
}

void THintBalloon::mousePressEvent(QMouseEvent *e)
{
    e->accept();
    close();
}

void THintBalloon::paintEvent(QPaintEvent *)
{
    // A 1-pixel black frame along the window's shape: the shape minus its one-pixel erosion.
    const QRegion shape = balloonShape(m_corner, size());
    // The shape is built from the corner and size, not read from mask(), which an animation
    // shrinks. A pixel stays in inner if its left, right, upper and lower neighbours also belong
    // to the shape.
    const QRegion inner = shape.intersected(shape.translated(1, 0))
                              .intersected(shape.translated(-1, 0))
                              .intersected(shape.translated(0, 1))
                              .intersected(shape.translated(0, -1));
    QPainter p(this);
    p.setClipRegion(shape);
    p.fillRect(rect(), Qt::black);
    p.setClipRegion(inner);
    p.fillRect(rect(), palette().color(QPalette::Window));
}

} // namespace controls
