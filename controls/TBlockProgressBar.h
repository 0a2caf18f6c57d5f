// The block progress bar of the progress window and the start-up splash: a flat or cylinder-shaded
// bar, optionally cut into blocks, painted from colour tables that the setters precompute.
#pragma once

#include "controls/Colors.h"

#include <QString>
#include <QWidget>
#include <vector>

namespace controls {

// Declares a widget that shows a position between 0 and a maximum as a horizontal or vertical bar,
// with optional blocks, frame and caption. Appearance setters store a value, refresh the tables or
// caption placement that depend on it and ask for a repaint. Drawing then reads only the stored
// state. The tables belong to one widget size, remembered in m_tableSize, and are rebuilt when the
// size differs.
enum class TBlockBarOrientation { boHorizontal, boVertical };
enum class TBlockBarKind {
    bkFlat,     // one colour across the thickness
    bkCylinder, // lightness shaded across the thickness
};
enum class TBlockBarLook {
    blMetal, // the colour's own lightness, darkened and shaped by the profile
    blGlass, // the profile alone gives the lightness
};

// Set the maximum before the position, because the percentage and the bar length are worked out
// when the position is set or the size changes. Reaching the maximum with hideOnTerminate on makes
// SetPosition pause briefly and hide the widget.
class TBlockProgressBar : public QWidget
{
    Q_OBJECT
public:
    explicit TBlockProgressBar(QWidget *parent = nullptr);

    TBlockBarOrientation orientation() const { return m_orientation; }
    void SetOrientation(TBlockBarOrientation value);
    TBlockBarKind barKind() const { return m_barKind; }
    void SetBarKind(TBlockBarKind value);
    TBlockBarLook barLook() const { return m_barLook; }
    void SetBarLook(TBlockBarLook value);
    bool roundCorner() const { return m_cornerRadius > 0; }
    void SetRoundCorner(bool value);
    TColor backgroundColor() const { return m_backgroundColor; }
    void SetBackgroundColor(TColor value);
    // SetBarColor gives both gradient ends the same colour; after separate start and final colours
    // this returns the start only.
    TColor barColor() const { return m_startColor; }
    void SetBarColor(TColor value);
    TColor startColor() const { return m_startColor; }
    void SetStartColor(TColor value);
    TColor finalColor() const { return m_finalColor; }
    void SetFinalColor(TColor value);
    bool showInactivePos() const { return m_showInactivePos; }
    void SetShowInactivePos(bool value);
    bool invertInactPos() const { return m_invertInactPos; }
    void SetInvertInactPos(bool value);
    TColor inactivePosColor() const { return m_inactivePosColor; }
    void SetInactivePosColor(TColor value);
    bool shaped() const { return m_shaped; }
    void SetShaped(bool value);
    TColor shapeColor() const { return m_shapeColor; }
    void SetShapeColor(TColor value);
    int blockSize() const { return m_blockSize; }
    void SetBlockSize(int value);
    int spaceSize() const { return m_spaceSize; }
    void SetSpaceSize(int value);
    bool showFullBlock() const { return m_showFullBlock; }
    void SetShowFullBlock(bool value);
    int maximum() const { return m_maximum; }
    void SetMaximum(int value);
    int position() const { return m_position; }
    void SetPosition(int value);
    bool hideOnTerminate() const { return m_hideOnTerminate; }
    // No repaint is needed: the flag is read only while a position is being set.
    void SetHideOnTerminate(bool value) { m_hideOnTerminate = value; }
    QString caption() const { return m_caption; }
    void SetCaption(const QString &value);
    Qt::Alignment captionAlign() const { return m_captionAlign; }
    void SetCaptionAlign(Qt::Alignment value);
    bool AutoCaption() const { return m_autoCaption; }
    void SetAutoCaption(bool value);
    bool AutoHint() const { return m_autoHint; }
    void SetAutoHint(bool value) { m_autoHint = value; }
    bool ShowPosAsPct() const { return m_showPosAsPct; }
    // The hint follows at the next SetPosition and an automatic caption at the next paint.
    void SetShowPosAsPct(bool value) { m_showPosAsPct = value; }

    // Last computed percentage and bar length in pixels (read back by the tests and the hint).
    double percentage() const { return m_percentage; }
    int barLength() const { return m_barLength; }
    int border() const { return m_border; }
    int usableLength() const { return m_usableLength; }

    QSize sizeHint() const override { return QSize(64, 16); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct BlockEntry
    {
        bool inside = false;
        // The position that must be reached for the block to be full: its last column in a
        // horizontal bar, its top row in a vertical one.
        int blockEnd = 0;
    };

    int thicknessPixels() const;
    int lengthPixels() const;
    void computeBorder();
    void buildBlockMask();
    void buildColors();
    void placeCaption();
    void ensureTables();
    int applyPosition();
    // Both sizes default to 0, so the bar is continuous until a block size and a space are set.
    bool blocksOn() const { return m_blockSize >= 1 && m_spaceSize > 0; }

    std::vector<BlockEntry> m_blockMask;
    // Indexed first by pixel position along the bar, from 0 to m_usableLength inclusive, then
    // across its thickness.
    std::vector<std::vector<TColor>> m_barColors;
    std::vector<TColor> m_inactiveColumn;
    // Set while SetOrientation swaps the sides; ensureTables does nothing meanwhile.
    bool m_busy = false;
    // The widget size the tables were built for; resetting it forces a rebuild.
    QSize m_tableSize;
    TBlockBarOrientation m_orientation = TBlockBarOrientation::boHorizontal;
    TBlockBarKind m_barKind = TBlockBarKind::bkFlat;
    TBlockBarLook m_barLook = TBlockBarLook::blMetal;
    int m_border = 2;
    int m_usableLength = 0;
    int m_twiceBorder = 4;
    bool m_shaped = true;
    TColor m_shapeColor = rgbColor(0, 60, 116);
    int m_cornerRadius = 5;
    TColor m_startColor = clLime;
    TColor m_finalColor = clLime;
    TColor m_backgroundColor = clWhite;
    // True while both gradient ends are equal, which lets buildColors skip the interpolation.
    // Setters of either end must keep it up to date.
    bool m_singleColor = true;
    bool m_invertInactPos = false;
    bool m_showInactivePos = false;
    TColor m_inactivePosColor = clGray;
    double m_percentage = 0;
    // Kept as given, even when negative or above the maximum; only the percentage and the bar
    // length use the capped value.
    int m_position = 0;
    int m_barLength = 0;
    // Twice the border plus 1, the shortest bar drawn for a position above zero.
    int m_minBarLength = 5;
    int m_maximum = 100;
    bool m_showFullBlock = false;
    int m_spaceSize = 0;
    int m_blockSize = 0;
    bool m_hideOnTerminate = false;
    QString m_caption;
    // Only the horizontal flags are read; the caption is centred vertically in every case.
    Qt::Alignment m_captionAlign = Qt::AlignLeft;
    int m_captionX = 0;
    int m_captionY = 0;
    bool m_autoCaption = false;
    bool m_autoHint = false;
    bool m_showPosAsPct = false;
};

// The general float text of the caption and hint (15 significant digits, no trailing zeros).
QString generalFloatText(double value);

} // namespace controls
