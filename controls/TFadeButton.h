// The command button of every form: painted off-screen in one of six looks, with a hot-track colour
// under the mouse that fades back to the face colour in eight 30 ms steps after the mouse leaves.
#pragma once

#include "controls/Colors.h"
#include "controls/Ticker.h"

#include <QAbstractButton>
#include <QFont>
#include <QImage>
#include <QPointer>

#include <QMenu>

namespace controls {

enum class TFadeColorStyle {
    lcsCustom, // leaves the colours as they are
    lcsGold,
    lcsChrome,
    lcsBlue,
    lcsRed,
    lcsUltraFlat1,
    lcsUltraFlat2,
    lcsUltraFlat,
    lcsAqua,
    lcsDefault,
    lcsLedger,
};
enum class TFadeButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
enum class TFadeButtonStyle {
    bsNormal, // flat face, 3-D edges
    bsAtlas,  // as normal, pressed caption bold and not shifted
    bsModern, // vertical light gradients and a rounded frame
    bsOld,    // double 3-D edges
    bsShape,  // glyph and caption only
    bsLedger, // rounded face with extra edge lines
};

// The face colour at fade step s (0 .. 8) between the normal and the hot-track colour (plain RGB).
TColor fadeFaceColor(TColor normal, TColor hot, int step);

// The font of a word-wrapped caption: the button's own, or, when a word of the caption is wider
// than the room between the margins (a word is never broken), the largest smaller size, down to
// 6 points, in which every word fits.
QFont fittedCaptionFont(const QFont &font, const QString &caption, int room);

class TFadeButton : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int kFadeSteps = 8;
    static constexpr int kFadeIntervalMs = 30;

    explicit TFadeButton(QWidget *parent = nullptr);
    ~TFadeButton() override;

    Qt::Alignment Alignment() const { return m_alignment; }
    void SetAlignment(Qt::Alignment value);
    bool AllowAllUp() const { return m_allowAllUp; }
    void SetAllowAllUp(bool value) { m_allowAllUp = value; }
    QString Caption() const { return text(); }
    void SetCaption(const QString &value);
    TColor Color() const { return m_color; }
    void SetColor(TColor value);
    TColor ColorWhenDown() const { return m_colorWhenDown; }
    void SetColorWhenDown(TColor value);
    TFadeColorStyle ColorStyle() const { return m_colorStyle; }
    void SetColorStyle(TFadeColorStyle value);
    bool Down() const { return m_down; }
    void SetDown(bool value);
    bool Flat() const { return m_flat; }
    void SetFlat(bool value);
    QImage Glyph() const { return m_glyph; }
    void SetGlyph(const QImage &value);
    int GroupIndex() const { return m_groupIndex; }
    void SetGroupIndex(int value);
    TColor HotTrackColor() const { return m_hotTrackColor; }
    void SetHotTrackColor(TColor value);
    QFont HotTrackFont() const { return m_hotTrackFont; }
    void SetHotTrackFont(const QFont &value) { m_hotTrackFont = value; }
    TFadeButtonLayout Layout() const { return m_layout; }
    void SetLayout(TFadeButtonLayout value);
    TColor LightColor() const { return m_lightColor; }
    void SetLightColor(TColor value);
    int NumGlyphs() const { return m_numGlyphs; }
    void SetNumGlyphs(int value);
    TColor ShadowColor() const { return m_shadowColor; }
    void SetShadowColor(TColor value);
    bool SlowDecease() const { return m_slowDecease; }
    void SetSlowDecease(bool value);
    // The ticker the fade steps on (the button takes it over): the GUI thread's timer unless a test
    // gives its own.
    void SetFadeTicker(Ticker *ticker);
    TFadeButtonStyle Style() const { return m_style; }
    void SetStyle(TFadeButtonStyle value);
    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool value);
    bool UseHotTrackFont() const { return m_useHotTrackFont; }
    void SetUseHotTrackFont(bool value) { m_useHotTrackFont = value; }
    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool value);
    TColor FontColor() const { return m_fontColor; }
    void SetFontColor(TColor value);
    QMenu *PopupMenu() const { return m_popupMenu; }
    void SetPopupMenu(QMenu *menu);

    // A click as the forms make it: the popup menu (when assigned) comes up at the lower-left
    // corner first, then clicked() is emitted.
    void Click();

    int fadeStep() const { return m_fadeStep; }
    bool isFading() const { return m_fadeTicker->isActive(); }
    bool mouseInside() const { return m_mouseInside; }
    // The face colour the next paint uses.
    TColor faceColor() const;

    QSize sizeHint() const override { return QSize(100, 23); }

signals:
    void mouseEntered();
    void mouseLeft();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void fadeTick();
    void refresh();
    bool pressed() const { return m_down && isEnabled(); }
    void paintFace(QPainter &p, const QRect &r, const QColor &face);
    void paintContents(QPainter &p, const QRect &r);

    Qt::Alignment m_alignment = Qt::AlignLeft;
    bool m_allowAllUp = false;
    TColor m_color = clBtnFace;
    TColor m_colorWhenDown = clNone;
    TFadeColorStyle m_colorStyle = TFadeColorStyle::lcsCustom;
    bool m_down = false;
    bool m_flat = false;
    QImage m_glyph;
    int m_groupIndex = 0;
    TColor m_hotTrackColor = clNone;
    QFont m_hotTrackFont;
    TFadeButtonLayout m_layout = TFadeButtonLayout::blGlyphLeft;
    TColor m_lightColor = clWhite;
    int m_numGlyphs = 0;
    TColor m_shadowColor = clBlack;
    TFadeButtonStyle m_style = TFadeButtonStyle::bsNormal;
    bool m_transparent = false;
    bool m_useHotTrackFont = false;
    bool m_wordWrap = false;
    TColor m_fontColor = 0xFF000012; // button text
    QPointer<QMenu> m_popupMenu;
    bool m_mouseInside = false;
    int m_fadeStep = 0;
    bool m_slowDecease = false;
    Ticker *m_fadeTicker = nullptr;
};

} // namespace controls
