#pragma once

#include <QTableView>

class CheckBoxHeaderView;
class QSortFilterProxyModel;
class CheckBoxTableModel;

// Every device table: a select-all header, row boxes, the hover row and a link-like IP column.
class CheckBoxTableView : public QTableView
{
    Q_OBJECT

public:
    explicit CheckBoxTableView(QWidget* parent = nullptr);

    void InitHeader();
    void SetCheckModel(QSortFilterProxyModel* proxy, int checkColumn);
    void SetCheckModelWithHttps(QSortFilterProxyModel* proxy, int checkColumn, int httpsColumn);
    int GetHeadCheckState() const;
    // Takes a row of the source model, which keeps naming the same row there while the proxy sorts
    // or filters.
    void SetHoverRow(int sourceRow);

    CheckBoxHeaderView* Header() const { return m_pHeader; }
    CheckBoxTableModel* SourceModel() const;

signals:
    void headCheckChanged(Qt::CheckState state);
    void headHttpsCheckChanged(Qt::CheckState state);
    // The model refused a check (text id of the reason); emitted from the event loop after the
    // model's setData has returned, so a handler may run a dialog or reset the model. The page
    // shows it.
    void CheckRefused(int textId);

public slots:
    void updateHeadCheckStateToModel(Qt::CheckState state);
    void updateHeadCheckStateToDelgate(Qt::CheckState state);
    void sortByColumnRes(int column);
    void updateHeadHttpsCheckStateToModel(Qt::CheckState state);
    void updateHeadHttpsCheckStateToDelgate(Qt::CheckState state);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int SourceRowAt(const QPoint& pos) const;
    int ViewRowOf(int sourceRow) const;
    void RepaintViewRow(int viewRow);

    CheckBoxHeaderView* m_pHeader = nullptr;
    // Starts at -1, which is no valid row number.
    int m_nHoverRow = -1;
};
