// The fade runs on a 30 ms ticker: each tick lowers the step and repaints, and the ticker stops at
// step 0 until the mouse leaves again.
#include "controls/TFadeButton.h"

#include "controls/GlyphImage.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QScreen>
#include <cmath>

namespace controls {

// Runs a button whose look follows three shared values: m_down, m_mouseInside and m_fadeStep.
// Entering sets the step to 8, and leaving either clears it or starts the ticker, whose fadeTick
// counts it down. Each paint asks faceColor for the colour at that step, mixed channel by channel
// here (100 and 200 at step 4 give 150), then runs paintFace and paintContents on one image. Mouse
// presses change m_down through SetDown, and both the mouse and the caption's shortcut end in
// Click, which emits clicked().
TColor fadeFaceColor(TColor normal, TColor hot, int step)
{
    const double share = double(step) / TFadeButton::kFadeSteps;
    TColor out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const double n = double((normal >> shift) & 0xFF), h = double((hot >> shift) & 0xFF);
        out |= TColor(int(std::trunc(n * (1 - share) + h * share)) & 0xFF) << shift;
    }
    return out;
}

namespace {

// One colour preset. styleColors fills it by position, so the order of the fields must match its
// braces. clNone in whenDown or hot switches that colour off, as faceColor tests for it.
struct StyleColors
{
    TColor color, light, shadow, whenDown, hot;
    bool flat;
    TColor font;
    TFadeButtonStyle style;
};

StyleColors styleColors(TFadeColorStyle s)
{
    using S = TFadeButtonStyle;
    switch (s) {
    case TFadeColorStyle::lcsGold: return {49344, 65535, 32896, clNone, 57311, false, clBlack, S::bsModern};
    case TFadeColorStyle::lcsChrome:
        return {12632256, 16777215, 8421504, clNone, clNone, false, clBlack, S::bsModern};
    case TFadeColorStyle::lcsBlue:
        return {16744448, 16776960, 16711680, clNone, clNone, false, clBlack, S::bsModern};
    case TFadeColorStyle::lcsRed: return {255, 12632319, 192, clNone, clNone, false, clBlack, S::bsModern};
    case TFadeColorStyle::lcsUltraFlat1:
        return {clBtnFace, 11899524, 11899524, 11899524, 14603222, true, clBlack, S::bsNormal};
    case TFadeColorStyle::lcsUltraFlat2:
        return {clBtnFace, 0, 0, 2415292, 9238244, true, clBlack, S::bsNormal};
    case TFadeColorStyle::lcsUltraFlat:
        return {13752539, 11899524, 11899525, 11899525, 13811126, true, clBlack, S::bsNormal};
    case TFadeColorStyle::lcsAqua:
        return {15519380, 16574164, 0, clNone, clNone, false, clBlack, S::bsModern};
    case TFadeColorStyle::lcsDefault:
        return {clBtnFace, 16777215, 8421504, clNone, clNone, false, clBlack, S::bsNormal};
    case TFadeColorStyle::lcsLedger:
        return {6303744, 12632256, 12632256, 11363625, 13545116, false, clWhite, S::bsLedger};
    case TFadeColorStyle::lcsCustom: break;
    }
    // Reached for lcsCustom, which SetColorStyle handles before it asks for a preset.
    return {};
}

// The colour i/steps of the way from a to b, truncated per channel: from 0 to 255 at 1 of 31 gives
// 8. Step 0 gives a and the last step gives b.
QColor blendChannel(const QColor &a, const QColor &b, int i, int steps)
{
    auto mix = [&](int x, int y) { return int(std::trunc(x + double(i) * (y - x) / steps)); };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

// One vertical gradient of 32 bands over [top, bottom) between x0 and x1.
void verticalGradient(QPainter &p, int x0, int x1, int top, int bottom, const QColor &from, const QColor &to)
{
    const int range = bottom - top;
    if (range <= 0)
        return;
    for (int i = 0; i < 32; ++i) {
        const int y = top + i * range / 31;
        // The extra pixel covers the gaps integer division would leave, and the next band paints
        // over any overlap. The cut at bottom keeps the last bands inside. In a range of 10, bands
        // 0 to 3 all start on the first row and the latest one shows.
        const int h = std::min(range / 31 + 1, bottom - y);
        if (h > 0)
            p.fillRect(QRect(x0, y, x1 - x0, h), blendChannel(from, to, i, 31));
    }
}

// The bottom and right lines come last, so the top-right and bottom-left corners take the
// bottomRight colour.
void edge3d(QPainter &p, const QRect &r, const QColor &topLeft, const QColor &bottomRight)
{
    p.setPen(topLeft);
    p.drawLine(r.left(), r.top(), r.right(), r.top());
    p.drawLine(r.left(), r.top(), r.left(), r.bottom());
    p.setPen(bottomRight);
    p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    p.drawLine(r.right(), r.top(), r.right(), r.bottom());
}

} // namespace

TFadeButton::TFadeButton(QWidget *parent) : QAbstractButton(parent)
{
    resize(100, 23);
    setFocusPolicy(Qt::NoFocus); // a graphic control never takes the focus
    setMouseTracking(false);
    m_hotTrackFont = parent ? parent->window()->font() : font();
    SetFadeTicker(new Ticker);
}

TFadeButton::~TFadeButton()
{
    // The ticker is a child, deleted only by the base class destructor, so it is stopped before
    // that.
    m_fadeTicker->stop();
}

// Deletes the old ticker and owns the new one, which must be neither null nor the one already in
// use. The running state is read before the delete, so a fade in progress goes on from its current
// step.
void TFadeButton::SetFadeTicker(Ticker *ticker)
{
    const bool running = m_fadeTicker && m_fadeTicker->isActive();
    delete m_fadeTicker;
    m_fadeTicker = ticker;
    m_fadeTicker->setParent(this);
    connect(m_fadeTicker, &Ticker::tick, this, &TFadeButton::fadeTick);
    if (running)
        m_fadeTicker->start(kFadeIntervalMs);
}

// An opaque button is painted before this returns. A transparent one waits for the event loop, so
// that what lies behind it is drawn too.
void TFadeButton::refresh()
{
    if (m_transparent)
        update();
    else
        repaint();
}

void TFadeButton::SetAlignment(Qt::Alignment value)
{
    m_alignment = value;
    refresh();
}

void TFadeButton::SetCaption(const QString &value)
{
    setText(value);
    update();
}

void TFadeButton::SetColor(TColor value)
{
    m_color = value;
    update();
}

void TFadeButton::SetColorWhenDown(TColor value)
{
    m_colorWhenDown = value;
    refresh();
}

void TFadeButton::SetColorStyle(TFadeColorStyle value)
{
    m_colorStyle = value;
    if (value == TFadeColorStyle::lcsCustom)
        return;
    // The fields are written directly, and the closing SetStyle asks for a single repaint and
    // applies its screen-depth check. Setting one colour later leaves m_colorStyle as it is.
    const StyleColors s = styleColors(value);
    m_color = s.color;
    m_lightColor = s.light;
    m_shadowColor = s.shadow;
    m_colorWhenDown = s.whenDown;
    m_hotTrackColor = s.hot;
    m_flat = s.flat;
    m_fontColor = s.font;
    SetStyle(s.style);
}

void TFadeButton::SetDown(bool value)
{
    if (value == m_down)
        return;
    // A group is made of the direct children of one parent that share a non-zero index. The others
    // are raised by writing m_down directly, so they do not search the group again: with A down,
    // SetDown(true) on B raises A and then marks B. No clicked() is emitted from here.
    if (m_groupIndex != 0 && parentWidget()) {
        for (TFadeButton *other : parentWidget()->findChildren<TFadeButton *>(Qt::FindDirectChildrenOnly))
            if (other != this && other->m_groupIndex == m_groupIndex && other->m_down) {
                other->m_down = false;
                other->refresh();
            }
    }
    m_down = value;
    refresh();
}

void TFadeButton::SetFlat(bool value)
{
    m_flat = value;
    refresh();
}

void TFadeButton::SetGlyph(const QImage &value)
{
    m_glyph = value;
    // Frames are taken as square: 64 by 16 gives 4, while 16 by 32 gives 0 and no glyph is drawn.
    // This overwrites an earlier SetNumGlyphs, so a different count must be set after the glyph.
    m_numGlyphs = value.isNull() || value.height() == 0 ? 0 : value.width() / value.height();
    update();
}

void TFadeButton::SetGroupIndex(int value)
{
    m_groupIndex = value;
    refresh();
}

void TFadeButton::SetHotTrackColor(TColor value)
{
    m_hotTrackColor = value;
    update();
}

void TFadeButton::SetLayout(TFadeButtonLayout value)
{
    m_layout = value;
    refresh();
}

void TFadeButton::SetLightColor(TColor value)
{
    m_lightColor = value;
    refresh();
}

void TFadeButton::SetNumGlyphs(int value)
{
    m_numGlyphs = value;
    update();
}

void TFadeButton::SetShadowColor(TColor value)
{
    m_shadowColor = value;
    refresh();
}

void TFadeButton::SetSlowDecease(bool value)
{
    // Switched off during a fade, the button drops straight to its normal face, and the ticker has
    // nothing left to count.
    if (!value && m_slowDecease) {
        m_fadeStep = 0;
        m_fadeTicker->stop();
    }
    m_slowDecease = value;
    update();
}

void TFadeButton::SetStyle(TFadeButtonStyle value)
{
    // The gradients need more than a palette screen.
    if (value == TFadeButtonStyle::bsModern && QGuiApplication::primaryScreen() &&
        QGuiApplication::primaryScreen()->depth() < 9)
        value = TFadeButtonStyle::bsNormal;
    // After the fallback above, Style() reports bsNormal and not the style that was asked for.
    m_style = value;
    update();
}

void TFadeButton::SetTransparent(bool value)
{
    m_transparent = value;
    refresh();
}

void TFadeButton::SetWordWrap(bool value)
{
    m_wordWrap = value;
    refresh();
}

void TFadeButton::SetFontColor(TColor value)
{
    m_fontColor = value;
    update();
}

void TFadeButton::SetPopupMenu(QMenu *menu)
{
    // The menu is not owned. The QPointer turns null when the menu is deleted, which Click and
    // paintContents test for.
    m_popupMenu = menu;
    update();
}

void TFadeButton::Click()
{
    // Not modal: the menu stays up while clicked() runs, as the forms expect the click either way.
    if (m_popupMenu)
        m_popupMenu->popup(mapToGlobal(QPoint(0, height())));
    // The argument is m_down as it stands: false after a mouse click in group 0, where the release
    // has already raised the button, and true from the shortcut, which holds it down meanwhile.
    emit clicked(m_down);
}

void TFadeButton::fadeTick()
{
    // From 8, the eighth tick reaches 0 after about 240 ms. The clamp keeps the step in 0 to 8
    // even when the ticker was started at step 0, as leaveEvent does not test for that.
    --m_fadeStep;
    if (m_fadeStep < 1) {
        m_fadeTicker->stop();
        m_fadeStep = 0;
    }
    refresh();
}

TColor TFadeButton::faceColor() const
{
    // System colours become plain RGB first, because the blend works on single bytes. The pressed
    // colour is applied last and so replaces the hot one, and a disabled button shows neither.
    TColor face = resolveRgb(m_color);
    if (isEnabled() && m_hotTrackColor != clNone)
        face = fadeFaceColor(face, resolveRgb(m_hotTrackColor), m_fadeStep);
    if (pressed() && m_colorWhenDown != clNone)
        face = resolveRgb(m_colorWhenDown);
    return face;
}

bool TFadeButton::event(QEvent *e)
{
    if (e->type() == QEvent::Shortcut) {
        // The caption's accelerator: show the button pressed, click it, then restore it.
        if (!isEnabled() || !isVisible())
            return true;
        const bool was = m_down;
        // Set directly and not through SetDown, so the neighbours in a group keep their state.
        // repaint() is used because the pressed look must reach the screen before the slots run.
        m_down = true;
        repaint();
        Click();
        m_down = was;
        repaint();
        return true;
    }
    return QAbstractButton::event(e);
}

void TFadeButton::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    // In group 0 the button is down only while held. In a group the press itself switches the
    // state: the first press lowers the button, and a second one raises it only with AllowAllUp.
    if (m_groupIndex == 0)
        SetDown(true);
    else if (!m_down)
        SetDown(true);
    else if (m_allowAllUp)
        SetDown(false);
    e->accept();
}

void TFadeButton::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    if (m_groupIndex == 0)
        SetDown(false);
    e->accept();
    // A release outside the button makes no click, though group 0 has already gone up and a group
    // button keeps the state its press gave it.
    if (rect().contains(e->position().toPoint()))
        Click();
}

void TFadeButton::mouseDoubleClickEvent(QMouseEvent *e)
{
    // Qt sends this event in place of the second press, so without it the second of two quick
    // clicks would not show as pressed or switch a group button.
    mousePressEvent(e);
}

void TFadeButton::mouseMoveEvent(QMouseEvent *e)
{
    e->accept();
}

void TFadeButton::keyPressEvent(QKeyEvent *e)
{
    e->ignore(); // never focused; keys belong to the form
}

void TFadeButton::keyReleaseEvent(QKeyEvent *e)
{
    e->ignore();
}

void TFadeButton::enterEvent(QEnterEvent *e)
{
    QAbstractButton::enterEvent(e);
    if (!isEnabled() || !isVisible() || (parentWidget() && !parentWidget()->isVisible()))
        return;
    m_mouseInside = true;
    // The hot colour comes at full strength at once; only leaving is gradual.
    m_fadeStep = kFadeSteps;
    // A fade still running would otherwise wear the hot colour away under the mouse.
    m_fadeTicker->stop();
    refresh();
    emit mouseEntered();
}

void TFadeButton::leaveEvent(QEvent *e)
{
    QAbstractButton::leaveEvent(e);
    // Cleared without the tests enterEvent makes, so a button disabled under the mouse does not
    // stay hot. Only the signal below depends on them.
    m_mouseInside = false;
    if (m_slowDecease) {
        if (!m_fadeTicker->isActive())
            m_fadeTicker->start(kFadeIntervalMs);
    } else {
        m_fadeStep = 0;
        refresh();
    }
    if (isEnabled() && isVisible() && (!parentWidget() || parentWidget()->isVisible()))
        emit mouseLeft();
}

void TFadeButton::paintFace(QPainter &p, const QRect &r, const QColor &face)
{
    const QColor light = toQColor(m_lightColor);
    const QColor shadow = toQColor(m_shadowColor);
    const bool down = pressed();
    const int shift = down ? 1 : 0;
    switch (m_style) {
    case TFadeButtonStyle::bsNormal:
    case TFadeButtonStyle::bsAtlas:
    case TFadeButtonStyle::bsOld: {
        if (!m_transparent)
            p.fillRect(r, face);
        // A flat button gets its edges only while the mouse is inside or it is down, and a
        // disabled flat one gets none.
        const bool framed = isEnabled() ? (!m_flat || m_mouseInside || down) : !m_flat;
        if (framed) {
            // Swapping the two colours makes the pressed button look sunken.
            const QColor tl = down ? shadow : light, br = down ? light : shadow;
            edge3d(p, r.adjusted(0, 0, -1, -1), tl, br);
            if (m_style == TFadeButtonStyle::bsOld)
                edge3d(p, r.adjusted(1, 1, -2, -2), tl, br);
        }
        break;
    }
    case TFadeButtonStyle::bsModern: {
        if (!m_transparent) {
            // At a height of 23 the light top fades into the face by row 5, or row 6 when pressed,
            // and the rest runs back to light.
            const int quarter = r.height() / 4 + shift;
            verticalGradient(p, 2, r.width() - 2, 2, quarter, light, face);
            verticalGradient(p, 2, r.width() - 2, quarter, r.height() - 1, face, light);
        }
        p.setRenderHint(QPainter::Antialiasing, true);
        // The outline keeps the dark colour when pressed: in the light one it vanished on a light
        // form, and the pressed face already shows by its colour and the shifted caption.
        p.setPen(shadow);
        p.setBrush(Qt::NoBrush);
        // The half-pixel inset centres the one-pixel outline on whole pixels, which keeps it sharp
        // under antialiasing.
        p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        p.setRenderHint(QPainter::Antialiasing, false);
        break;
    }
    case TFadeButtonStyle::bsShape: break; // only the glyph and the caption show
    case TFadeButtonStyle::bsLedger: {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(shadow);
        p.setBrush(m_transparent ? QBrush(Qt::NoBrush) : QBrush(face));
        p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
        // Switched off again, as the same painter goes on to the straight lines and the contents.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(down ? shadow.darker(130) : light);
        p.drawLine(r.left() + 2, r.top() + 1, r.right() - 2, r.top() + 1);
        p.setPen(down ? light : shadow.darker(130));
        p.drawLine(r.left() + 2, r.bottom() - 1, r.right() - 2, r.bottom() - 1);
        break;
    }
    }
}

QFont fittedCaptionFont(const QFont &font, const QString &caption, int room)
{
    constexpr qreal kSmallest = 6;
    constexpr qreal kStep = 0.5;
    const QStringList words = caption.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    const auto fits = [&](const QFont &f) {
        const QFontMetrics fm(f);
        for (const QString &word : words)
            if (fm.horizontalAdvance(word) > room)
                return false;
        return true;
    };
    // With no room no size could fit, so the font stays as it is. An empty caption has no words
    // and always fits.
    if (room <= 0 || fits(font))
        return font;
    QFont fitted = font;
    // A font set in pixels reports a point size of -1, so it is converted: 16 pixels become 12
    // points.
    const bool byPixels = font.pointSizeF() <= 0;
    qreal size = byPixels ? fitted.pixelSize() * 0.75 : fitted.pointSizeF(); // pixels at 96 dpi
    // Steps down by half a point and stops at the first size that fits. At 6 points it ends
    // whether the words fit or not, and a font already that small comes back unchanged.
    while (size > kSmallest) {
        size = std::max(kSmallest, size - kStep);
        fitted.setPointSizeF(size);
        if (fits(fitted))
            break;
    }
    return fitted;
}

void TFadeButton::paintContents(QPainter &p, const QRect &area)
{
    const bool down = pressed();
    QRect r = area;
    if (down && m_style != TFadeButtonStyle::bsAtlas)
        r.translate(1, 1);

    QFont captionFont = (m_mouseInside && m_useHotTrackFont) ? m_hotTrackFont : font();
    // Made bold before the metrics are taken, so the caption is measured in the font it is drawn
    // in.
    if (m_style == TFadeButtonStyle::bsAtlas && down)
        captionFont.setBold(true);
    p.setFont(captionFont);
    const QFontMetrics fm(captionFont);

    QImage frame;
    if (!m_glyph.isNull() && m_numGlyphs > 0) {
        // Frames are ordered normal, disabled, down, hot. Hot is tested before down, so a pressed
        // button under the mouse shows frame 3 of four, but frame 2 of three. A missing disabled
        // frame falls back to 0.
        int index = 0;
        if (!isEnabled())
            index = 1;
        else if (m_mouseInside && m_numGlyphs > 3)
            index = 3;
        else if (down && m_numGlyphs > 2)
            index = 2;
        if (index >= m_numGlyphs)
            index = 0;
        // The bitmap's transparent colour is its own bottom-left pixel, whatever frame is drawn.
        const QImage whole = transparentGlyph(m_glyph);
        frame = glyphFrame(whole, index, m_numGlyphs);
    }
    const int gw = frame.isNull() ? 0 : frame.width();
    const int gh = frame.isNull() ? 0 : frame.height();
    const bool sideBySide =
        m_layout == TFadeButtonLayout::blGlyphLeft || m_layout == TFadeButtonLayout::blGlyphRight;

    // Room for the caption; without word wrap it is cut from the end until it fits.
    int room = r.width() - 8;
    // A glyph beside the caption takes its width and a 4-pixel gap: in a 100-pixel button the 92
    // pixels between the margins shrink to 72 with a 16-pixel glyph. Above or below, it takes no
    // width.
    if (sideBySide && gw > 0)
        room -= gw + 4;
    QString caption = text();
    caption.remove(QLatin1Char('&'));
    const int hAlign = int(m_alignment & Qt::AlignHorizontal_Mask);
    QRect textRect;
    if (m_wordWrap) {
        // A word wider than the room takes a smaller font rather than the margins.
        p.setFont(fittedCaptionFont(p.font(), caption, room));
        // Measured with the painter's metrics and not fm, which belongs to the font before any
        // shrinking.
        textRect = p.fontMetrics().boundingRect(QRect(0, 0, std::max(1, room), 10000),
                                                int(Qt::TextWordWrap) | hAlign, caption);
    } else {
        while (!caption.isEmpty() && fm.horizontalAdvance(caption) > room)
            caption.chop(1);
        textRect = QRect(0, 0, fm.horizontalAdvance(caption), fm.height());
    }
    const int tw = textRect.width(), th = textRect.height();

    auto placeX = [&](int width) {
        if (hAlign & Qt::AlignHCenter)
            return r.left() + (r.width() - width) / 2;
        // right() is the last pixel inside, hence the +1. A 60-pixel block in a 100-pixel button
        // starts at 36 and leaves 4 pixels free.
        if (hAlign & Qt::AlignRight)
            return r.right() + 1 - 4 - width;
        return r.left() + 4;
    };
    QPoint glyphAt, textAt;
    if (sideBySide) {
        // Glyph and caption are placed as one block, with a gap only when both have a width.
        // Centred in 100 pixels, 16 + 4 + 40 starts at 20, and the caption at 40.
        const int gap = gw > 0 && tw > 0 ? 4 : 0;
        const int x = placeX(gw + gap + tw);
        const bool glyphFirst = m_layout == TFadeButtonLayout::blGlyphLeft;
        glyphAt = QPoint(glyphFirst ? x : x + tw + gap, r.top() + (r.height() - gh) / 2);
        textAt = QPoint(glyphFirst ? x + gw + gap : x, r.top() + (r.height() - th) / 2);
    } else {
        // Stacked, they are centred together in height, but each is aligned across on its own
        // width.
        const int gap = gh > 0 && th > 0 ? 4 : 0;
        const int y = r.top() + (r.height() - gh - gap - th) / 2;
        const bool glyphFirst = m_layout == TFadeButtonLayout::blGlyphTop;
        glyphAt = QPoint(placeX(gw), glyphFirst ? y : y + th + gap);
        textAt = QPoint(placeX(tw), glyphFirst ? y + gh + gap : y);
    }
    if (!frame.isNull())
        p.drawImage(glyphAt, frame);
    if (!caption.isEmpty()) {
        p.setPen(isEnabled() ? toQColor(m_fontColor) : toQColor(clGray));
        // The same wrapping and alignment as in the measurement, so the lines break where textRect
        // expects.
        const int flags = (m_wordWrap ? int(Qt::TextWordWrap) : int(Qt::TextSingleLine)) | hAlign;
        p.drawText(QRect(textAt, QSize(tw, th)), flags, caption);
    }
    if (m_popupMenu) {
        // The arrow that tells a menu hangs from the button.
        const int ax = area.right() - 9, ay = area.top() + area.height() / 2 - 1;
        // Placed from area and not from the shifted r, so the arrow stays still when the button is
        // pressed. At 100 by 23 it spans x 90 to 96 and y 10 to 13.
        QPainterPath arrow;
        arrow.moveTo(ax, ay);
        arrow.lineTo(ax + 6, ay);
        arrow.lineTo(ax + 3, ay + 3);
        arrow.closeSubpath();
        p.fillPath(arrow, isEnabled() ? toQColor(m_fontColor) : toQColor(clGray));
    }
}

void TFadeButton::paintEvent(QPaintEvent *)
{
    QImage canvas(size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and those that no step paints must stay clear.
    canvas.fill(Qt::transparent);
    {
        // The inner block ends this painter before the canvas is drawn onto the widget.
        QPainter p(&canvas);
        paintFace(p, QRect(QPoint(0, 0), size()), toQColor(faceColor()));
        paintContents(p, QRect(QPoint(0, 0), size()));
    }
    QPainter painter(this);
    painter.drawImage(0, 0, canvas);
}

} // namespace controls
