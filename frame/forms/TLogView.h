// The read-only history of the audit log, newest record selected.
#pragma once

#include <QDialog>

#include <memory>

namespace controls {
class TListGrid;
}
namespace platform {
class Database;
class SqlQueryModel;
} // namespace platform

namespace frame {

class TLogView : public QDialog
{
    Q_OBJECT

public:
    explicit TLogView(platform::Database &db, QWidget *parent = nullptr);
    ~TLogView() override;

    // Reads the log in id order, selects the newest record and shows the viewer modally.
    void ShowLog();

    controls::TListGrid *Grid() const { return m_grid; }
    platform::SqlQueryModel *Lx() const { return m_query.get(); }

private:
    // Loads the records and moves to the last one; the viewer's opening minus the modal show.
    void openLog();

    platform::Database &m_db;
    std::unique_ptr<platform::SqlQueryModel> m_query;
    controls::TListGrid *m_grid = nullptr;
};

} // namespace frame
