/*
 * Runs a list of trips through an editable table and closes with an accepted or rejected result.
 * The constructor moves the trips into one model, and the table, the counter label and the context
 * menu all work on that copy, so Trips() reflects every change already committed. Changes reach
 * the model from cell editors, from the menu's kind actions and from the named-places form. Each
 * button, Escape and the close box end in done(), which stores the window layout before the base
 * class finishes.
 */
#include "app/TripReviewDlg.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "app/DesktopServices.h"
#include "app/DialogUnits.h"
#include "app/LoadStopQuestion.h"
#include "app/NamedPlacesDlg.h"
#include "app/TripReviewEditors.h"
#include "profile/Profile.h"

namespace jizdomat {

namespace {

// The constructor reads under these keys and done() writes under them; changing one drops the
// layout users have saved.
const QString kGeometryKey = QStringLiteral("TripReviewGeometry");
const QString kColumnsKey = QStringLiteral("TripReviewColumns");

// The width of each column until the user sets their own, in dialog units.
constexpr int kColumnWidths[TripReviewModel::kColumnCount] = {44, 32, 100, 100, 28, 80, 44, 56};

QStringList PurposeTexts(const std::vector<std::string>& purposes)
{
    QStringList texts;
    for (const std::string& purpose : purposes)
        texts << QString::fromStdString(purpose);
    return texts;
}

}  // namespace

// The dialog keeps a reference to the desktop services, so they must outlive it. The model is a
// child of the dialog and is deleted with it.
CTripReviewDlg::CTripReviewDlg(DesktopServices& desktop, TripList trips, const std::vector<std::string>& purposes,
                               std::string namedPlacesPath, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                          Qt::WindowCloseButtonHint),
      m_desktop(desktop), m_model(new TripReviewModel(std::move(trips), this)),
      m_strNamedPlacesPath(std::move(namedPlacesPath))
{
    setWindowTitle(QStringLiteral("Kontrola jízd"));
    // The font comes first because the dialog units are computed from it.
    setFont(DialogFont());
    const DialogUnits units = DialogUnits::Of(font());
    resize(units.ToPixels(560, 260));

    m_tableTrips = new QTableView(this);
    m_tableTrips->setObjectName(QStringLiteral("trips"));
    // The model has to be set before the delegate is built: setModel() creates the selection model
    // that the delegate receives by reference.
    m_tableTrips->setModel(m_model);
    m_tableTrips->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableTrips->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_tableTrips->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                  QAbstractItemView::AnyKeyPressed);
    m_tableTrips->setItemDelegate(
        new TripReviewEditors(PurposeTexts(purposes), *m_tableTrips->selectionModel(), m_tableTrips));
    m_tableTrips->setContextMenuPolicy(Qt::CustomContextMenu);
    m_tableTrips->verticalHeader()->hide();
    m_tableTrips->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Only default widths; the header state restored at the end of the constructor overrides them.
    for (int column = 0; column < TripReviewModel::kColumnCount; ++column)
        m_tableTrips->setColumnWidth(column, units.ToPixels(kColumnWidths[column], 0).width());
    connect(m_tableTrips, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The position is in viewport coordinates, which is why the viewport also maps it to the
        // screen below. A click under the last row gives an invalid index and no menu.
        const QModelIndex index = m_tableTrips->indexAt(at);
        if (!index.isValid())
            return;
        QMenu menu(this);
        AddContextMenuItems(menu, index.row());
        menu.exec(m_tableTrips->viewport()->mapToGlobal(at));
    });

    m_labelIncomplete = new QLabel(this);
    m_labelIncomplete->setObjectName(QStringLiteral("incomplete"));
    connect(m_model, &TripReviewModel::IncompleteCountChanged, this, &CTripReviewDlg::ShowIncompleteCount);
    // The model was filled before the signal was connected, so the first count is shown by hand.
    ShowIncompleteCount(m_model->IncompleteCount());

    // Neither button is the default: Enter ends an edit in the table, never the review.
    m_buttonWrite = new QPushButton(QStringLiteral("Zapsat do knihy"), this);
    m_buttonWrite->setObjectName(QStringLiteral("write"));
    m_buttonWrite->setAutoDefault(false);
    connect(m_buttonWrite, &QPushButton::clicked, this, &QDialog::accept);
    m_buttonCancel = new QPushButton(QStringLiteral("Zrušit"), this);
    m_buttonCancel->setObjectName(QStringLiteral("cancel"));
    m_buttonCancel->setAutoDefault(false);
    // The button says plainly that nothing is written: no question.
    connect(m_buttonCancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });

    auto* commands = new QHBoxLayout;
    commands->addWidget(m_labelIncomplete, 1);
    commands->addWidget(m_buttonWrite);
    commands->addWidget(m_buttonCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tableTrips);
    layout->addLayout(commands);

    const QString application = QCoreApplication::applicationName();
    restoreGeometry(ReadWindowState(application, kGeometryKey));
    m_tableTrips->horizontalHeader()->restoreState(ReadWindowState(application, kColumnsKey));
    m_tableTrips->setFocus();
}

void CTripReviewDlg::AddContextMenuItems(QMenu& menu, int row)
{
    // Both naming items need a fix, because the form is prefilled with the trip's coordinates.
    const bool hasFix = m_model->Trip(row).bHasFix;
    menu.addAction(QStringLiteral("Pojmenovat místo příjezdu…"), this,
                   [this, row] { NamePlace(row, TripReviewModel::End::Arrival); })
        ->setEnabled(hasFix);
    menu.addAction(QStringLiteral("Pojmenovat místo odjezdu…"), this,
                   [this, row] { NamePlace(row, TripReviewModel::End::Departure); })
        ->setEnabled(hasFix);
    menu.addSeparator();
    // The kind of every selected row (the clicked one when it is not among them) in one gesture.
    QList<int> rows = SelectedRows();
    // With rows 2, 3 and 5 selected, a click on row 3 changes all three, while a click on row 7
    // changes only row 7.
    if (!rows.contains(row))
        rows = {row};
    // Each action holds its own copy of the rows and the kind, since it runs after this function
    // has returned.
    for (const auto& [caption, kind] :
         {std::pair("Služební jízda", TripKind::Business), std::pair("Soukromá jízda", TripKind::Private),
          std::pair("Bez druhu jízdy", TripKind::None)})
        menu.addAction(QString::fromUtf8(caption), this, [this, rows, kind = kind] { m_model->SetKind(rows, kind); });
}

void CTripReviewDlg::NamePlace(int row, TripReviewModel::End end)
{
    // This reference into the model is used only until the form is prefilled; the later callback
    // captures just the end, so it does not depend on the row.
    const TripRecord& trip = m_model->Trip(row);
    const bool arrival = end == TripReviewModel::End::Arrival;
    auto* form = new CNamedPlacesDlg(m_desktop, m_strNamedPlacesPath, this);
    // open() returns at once, so the form lives on the heap and deletes itself when closed.
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->PrefillPosition(arrival ? trip.dArrivalLat : trip.dDepartureLat,
                          arrival ? trip.dArrivalLon : trip.dDepartureLon,
                          QString::fromStdString(arrival ? trip.strArrivalPlace : trip.strDeparturePlace),
                          QString::fromStdString(trip.strPurpose), trip.kind);
    connect(form, &CNamedPlacesDlg::PlaceStored, this,
            [this, end](const NamedPlace& place) { m_model->TakeNamedPlace(place, end); });
    form->open();
}

QList<int> CTripReviewDlg::SelectedRows() const
{
    QList<int> rows;
    for (const QModelIndex& index : m_tableTrips->selectionModel()->selectedRows())
        rows << index.row();
    // The selection model lists rows in no promised order, so they are sorted ascending.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void CTripReviewDlg::ShowIncompleteCount(int count)
{
    // With 3 incomplete trips among 12 the label ends in "3 z 12"; an empty list gives the "all
    // complete" text.
    m_labelIncomplete->setText(
        count == 0 ? QStringLiteral("Všechny jízdy mají účel i druh jízdy.")
                   : QStringLiteral("Bez účelu nebo druhu jízdy: %1 z %2").arg(count).arg(m_model->rowCount()));
}

// QDialog routes both Escape and the close box here. Answering no skips done(), so the window
// stays open with its edits.
void CTripReviewDlg::reject()
{
    if (m_desktop.AskYesNo(this, LoadStopQuestion()))
        done(QDialog::Rejected);
}

// The open editor is committed before the base class ends the dialog, so Trips() already holds the
// typed value on acceptance; on rejection the open edit is dropped. The layout is stored for both
// results.
void CTripReviewDlg::done(int result)
{
    // An edit still open counts as shown.
    if (QWidget* editor = m_tableTrips->indexWidget(m_tableTrips->currentIndex()); editor && result == Accepted)
        emit m_tableTrips->itemDelegate()->commitData(editor);
    const QString application = QCoreApplication::applicationName();
    WriteWindowState(application, kGeometryKey, saveGeometry());
    WriteWindowState(application, kColumnsKey, m_tableTrips->horizontalHeader()->saveState());
    QDialog::done(result);
}

}  // namespace jizdomat
