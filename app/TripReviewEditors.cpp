/*
 * Makes the cell editors of the trip table and carries values between them and the model. Qt calls
 * createEditor, then setEditorData to fill the widget, and setModelData when the edit is
 * committed; the last two tell the kind's combo box from other editors by qobject_cast. A commit
 * goes either to the edited cell alone or, through TripReviewModel's SetKind or SetDriver, to all
 * selected rows. The selection is held by reference, so it must outlive this delegate.
 */
#include "app/TripReviewEditors.h"

#include <QComboBox>
#include <QCompleter>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <utility>

#include "app/TripReviewModel.h"

namespace jizdomat {

namespace {

QString KindText(TripKind kind)
{
    return QString::fromStdString(TripKindText(kind));
}

TripKind KindOf(const QComboBox& kinds)
{
    return TripKindFromText(kinds.currentText().toStdString());
}

}  // namespace

TripReviewEditors::TripReviewEditors(QStringList purposes, QItemSelectionModel& selection, QObject* parent)
    : QStyledItemDelegate(parent), m_purposes(std::move(purposes)), m_selection(selection)
{
}

QWidget* TripReviewEditors::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const
{
    if (index.column() == TripReviewModel::kKindColumn) {
        auto* kinds = new QComboBox(parent);
        kinds->setObjectName(QStringLiteral("kind"));
        // setEditorData picks the entry by its text, so these must be the same strings the model
        // gives for the kind.
        kinds->addItems({KindText(TripKind::None), KindText(TripKind::Business), KindText(TripKind::Private)});
        return kinds;
    }
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* text = qobject_cast<QLineEdit*>(editor); text && index.column() == TripReviewModel::kPurposeColumn) {
        // Any word of a known purpose leads to it ("zak" finds "Předání zakázky").
        auto* completer = new QCompleter(m_purposes, text);
        completer->setCaseSensitivity(Qt::CaseInsensitive);
        completer->setFilterMode(Qt::MatchContains);
        text->setCompleter(completer);
        text->setObjectName(QStringLiteral("purpose"));
    }
    return editor;
}

void TripReviewEditors::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* kinds = qobject_cast<QComboBox*>(editor))
        kinds->setCurrentText(index.data(Qt::EditRole).toString());
    else
        QStyledItemDelegate::setEditorData(editor, index);
}

void TripReviewEditors::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* trips = qobject_cast<TripReviewModel*>(model);
    const int column = index.column();
    const QModelIndexList selected = m_selection.selectedRows();
    // Only rows selected across their whole width count. With rows 2, 3 and 5 selected, an edit in
    // row 3 reaches all three, but one in row 7 changes row 7 alone.
    const bool several = trips && m_selection.isRowSelected(index.row()) && selected.size() > 1;
    // A purpose stays with its own row even in a larger selection. Past this test trips is not
    // null.
    if (!several || (column != TripReviewModel::kKindColumn && column != TripReviewModel::kDriverColumn)) {
        if (auto* kinds = qobject_cast<QComboBox*>(editor))
            model->setData(index, kinds->currentText());
        else
            QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    QList<int> rows;
    for (const QModelIndex& row : selected)
        rows << row.row();
    if (auto* kinds = qobject_cast<QComboBox*>(editor))
        trips->SetKind(rows, KindOf(*kinds));
    else if (auto* text = qobject_cast<QLineEdit*>(editor))
        trips->SetDriver(rows, text->text());
}

}  // namespace jizdomat
