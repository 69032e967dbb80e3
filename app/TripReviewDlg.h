// "Kontrola jízd": the new trips of a Load, shown before the book is written.
// Purpose, kind and driver are edited in the table; a right click on a row
// names its arrival or departure place in the named-places form, and every
// row that arrives (departs) there takes the place at once. "Zapsat do knihy"
// accepts the trips as shown, "Zrušit" writes nothing; Escape and the close
// box ask, as a stop of the Load does. The window's size and column widths
// are kept in the profile.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "app/TripReviewModel.h"

class QLabel;
class QMenu;
class QPushButton;
class QTableView;

namespace jizdomat {

class DesktopServices;

class CTripReviewDlg : public QDialog {
    Q_OBJECT

public:
    // `purposes` are offered while a purpose is typed; places are named into
    // the named-places file at `namedPlacesPath`.
    CTripReviewDlg(DesktopServices& desktop, TripList trips, const std::vector<std::string>& purposes,
                   std::string namedPlacesPath, QWidget* parent = nullptr);

    // The trips as the table shows them.
    const TripList& Trips() const { return m_model->Trips(); }

    // The items of a row's context menu: naming its places, and the kind of the selected rows.
    void AddContextMenuItems(QMenu& menu, int row);

    QTableView* m_tableTrips = nullptr;
    QLabel* m_labelIncomplete = nullptr;  // how many trips still lack a purpose or kind
    QPushButton* m_buttonWrite = nullptr;
    QPushButton* m_buttonCancel = nullptr;

public slots:
    // Escape and the close box: the Load stops only if the user says so.
    void reject() override;
    void done(int result) override;

private:
    void NamePlace(int row, TripReviewModel::End end);
    void ShowIncompleteCount(int count);
    QList<int> SelectedRows() const;

    DesktopServices& m_desktop;
    TripReviewModel* m_model = nullptr;
    std::string m_strNamedPlacesPath;
};

}  // namespace jizdomat
