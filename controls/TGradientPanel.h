// A background strip filled with a colour gradient in bands, in one of sixteen directions.
#pragma once

#include "controls/Colors.h"
#include "controls/GradientBands.h"

#include <QWidget>

namespace controls {

class TGradientPanel : public QWidget
{
    Q_OBJECT
public:
    explicit TGradientPanel(QWidget *parent = nullptr);

    TColor ColorFrom() const { return m_colorFrom; }
    void SetColorFrom(TColor value);
    TColor ColorTo() const { return m_colorTo; }
    void SetColorTo(TColor value);
    int ColorCount() const { return m_colorCount; }
    // 1 .. 255; a value outside is brought into that range.
    void SetColorCount(int value);
    TDirection Direction() const { return m_direction; }
    void SetDirection(TDirection value);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TColor m_colorFrom = clBlue;
    TColor m_colorTo = clBlack;
    int m_colorCount = 64;
    TDirection m_direction = TDirection::TopToBottom;
};

} // namespace controls
