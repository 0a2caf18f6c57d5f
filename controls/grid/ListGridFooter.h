// The footer strip under the rows of the list grid: one box per visible column with its footer value.
#pragma once

#include <QWidget>

namespace controls {

class TListGrid;

class ListGridFooter : public QWidget
{
    Q_OBJECT

public:
    explicit ListGridFooter(TListGrid *grid);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TListGrid *grid_;
};

} // namespace controls
