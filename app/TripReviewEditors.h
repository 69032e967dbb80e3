// The editors of the review table's cells: the purpose with completion from
// the purposes already known, the kind as a choice of "služební", "soukromá"
// or nothing, the driver as text. A kind or a driver chosen on a row of a
// selection of several rows goes to all of them.
#pragma once

#include <QStringList>
#include <QStyledItemDelegate>

class QItemSelectionModel;

namespace jizdomat {

class TripReviewEditors final : public QStyledItemDelegate {
    Q_OBJECT

public:
    TripReviewEditors(QStringList purposes, QItemSelectionModel& selection, QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    QStringList m_purposes;
    QItemSelectionModel& m_selection;
};

}  // namespace jizdomat
