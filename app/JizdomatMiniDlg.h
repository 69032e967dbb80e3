// The main window: four command buttons, the workbook path, the list of the
// record files the last Load read, the server choice and the time shift.
//
// The members hold what the commands use. The controls are copied into them
// only by a click on a server button or the time-shift box and by Enter, and
// the members into the controls at the start and after a workbook is chosen:
// a path typed into the field is used once one of those clicks has copied it.
#pragma once

#include <QDialog>
#include <QHash>
#include <QIcon>
#include <QString>
#include <memory>
#include <optional>

#include "loadrun/LoadRun.h"

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QMenu;
class QThread;

namespace jizdomat {

class CNamedPlacesDlg;
class CSummaryDlg;
class DesktopServices;
class DialogLoadHost;

class CJizdomatMiniDlg : public QDialog {
    Q_OBJECT

public:
    // Reads the workbook path from the profile of the running application.
    explicit CJizdomatMiniDlg(DesktopServices& desktop, QWidget* parent = nullptr);
    ~CJizdomatMiniDlg() override;

    // The control with the given id (ControlIds.h), or null.
    QWidget* GetDlgItem(int id) const;
    // true: the controls into the members; false: the members into the controls.
    void UpdateData(bool saveAndValidate);
    // The items of the window's context menu: the about box, the named places,
    // the summary, whether a Load's new trips are reviewed before they are
    // written and, on a line of the list whose trip the last Load analysed,
    // naming its departure or arrival place.
    void AddContextMenuItems(QMenu& menu, const QString& recordLine = {});
    // Opens the named-places window, its fields prefilled with the position when given.
    CNamedPlacesDlg* OpenNamedPlaces(std::optional<std::pair<double, double>> position = std::nullopt,
                                     const QString& address = {});
    // The trip's row of the book takes the name of a place just stored for one
    // of its ends (BookMending.h); a box says which row changed.
    void MendTripRow(const QString& recordFile, bool departure, const NamedPlace& place);
    // The summary of the chosen trip book; nothing (after a box) when none is chosen.
    CSummaryDlg* OpenSummary();
    bool IsLoadRunning() const { return m_loadThread != nullptr; }

    QString m_strXlsPath;                  // the trip-book workbook
    QListWidget* m_listRecords = nullptr;  // the record files of the last Load, latest on top
    int m_nServer = 0;                     // 0: OpenStreetMap's Nominatim, 1: MapQuest's, 2: the offline places
    int m_bAdjustTime = 1;                 // 1: GPS time shifted to Central European time
    QIcon m_hIcon;                         // the product's icon

public slots:
    void OnLoad();
    void OnChooseWorkbook();
    void OnOpenWorkbook();
    void OnShowRoute();
    void OnOptionClicked();
    // Enter: the controls into the members, then the dialog ends.
    void accept() override;
    // While a Load runs the dialog stays open; Escape and the close box ask
    // whether to stop the run instead.
    void done(int result) override;

signals:
    void LoadFinished(jizdomat::LoadOutcome outcome);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void CreateControls();
    void OnLoadThreadFinished();
    void EnableCommands(bool enable);

    DesktopServices& m_desktop;
    QLineEdit* m_editXlsPath = nullptr;
    QButtonGroup* m_groupServer = nullptr;
    QCheckBox* m_checkAdjustTime = nullptr;
    std::unique_ptr<DialogLoadHost> m_loadHost;
    QThread* m_loadThread = nullptr;
    LoadOutcome m_loadOutcome = LoadOutcome::Cancelled;
    struct TripPositions {
        double dDepartureLat, dDepartureLon, dArrivalLat, dArrivalLon;
        QString strDeparturePlace, strArrivalPlace;  // as looked up
    };
    QHash<QString, TripPositions> m_tripPositions;  // by record file, of the last Load
};

}  // namespace jizdomat
