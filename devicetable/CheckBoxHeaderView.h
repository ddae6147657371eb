#pragma once

#include <QHeaderView>

class QCheckBox;

// Horizontal header of a device table: a tri-state select-all box in the check section and,
// on the HTTPS tables of two editions, an HTTPS box in the HTTPS section.
class CheckBoxHeaderView : public QHeaderView
{
    Q_OBJECT

public:
    explicit CheckBoxHeaderView(QWidget* parent = nullptr);
    ~CheckBoxHeaderView() override;

    // The box of a section in viewport coordinates; it follows scrolling, resized and moved
    // sections.
    QRect GetCheckBoxRect(int section) const;
    bool DrawsHttpsBox() const;

    void SetCheckState(int state);
    void SetHttpsState(int state);

    int m_nCheckSection = 0;
    int m_nCheckState = 0;
    int m_nHttpsSection = 2;
    int m_nHttpsState = 0;
    QCheckBox* m_pStyleBox = nullptr;

signals:
    void updateHeadCheckStateToModel(Qt::CheckState state);
    void updateHeadHttpsCheckStateToModel(Qt::CheckState state);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    void PaintBox(QPainter* painter, const QRect& box, int state, QWidget* styleWidget) const;
};
