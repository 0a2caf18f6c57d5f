// The run picker of "Sterge consum": the runs issued, the one to undo chosen and confirmed.
#pragma once

#include "billing/forms/FormUi.h"

#include <QDialog>

#include <cstdint>
#include <string>

namespace controls {
class TFadeButton;
class TListGrid;
class TListGridColumn;
} // namespace controls

namespace platform {
class Database;
class SqlQueryModel;
} // namespace platform

namespace billing {

class TAlegeConsum : public QDialog
{
    Q_OBJECT

public:
    TAlegeConsum(platform::Database &db, FormUi ui, QWidget *parent = nullptr);

    // Lists the runs standing on `preselected` (on the last when it is not there); true with
    // the chosen run in *chosen when the user confirmed one.
    bool Execute(std::int64_t preselected, std::int64_t *chosen);

    controls::TListGrid *grid() const { return ListGrid3; }

public slots:
    void MBut1Click();
    // A column title clicked: the runs ordered by that column, on the run they were on.
    void ListGrid3TitleClick(controls::TListGridColumn *column);

private:
    platform::Database &m_db;
    FormUi m_ui;
    platform::SqlQueryModel *S1;
    controls::TListGrid *ListGrid3;
    controls::TFadeButton *MBut1;
    controls::TFadeButton *FadeButton2;
    std::int64_t m_chosen = 0;
    std::string m_sortField;
};

} // namespace billing
