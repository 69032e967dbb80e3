// The window of the named places: a table of name, latitude, longitude,
// radius, purpose and kind, and below it the fields of one place with three commands: add it
// (replacing a place of the same name), change the selected place to it, and
// remove the selected place. Each command goes straight into the
// named-places file; the window only shows and edits, the store is geocoding's.
#pragma once

#include <QDialog>
#include <optional>
#include <string>

#include "places/NamedPlaces.h"

class QLabel;
class QComboBox;
class QLineEdit;
class QTableWidget;

namespace jizdomat {

class DesktopServices;

class CNamedPlacesDlg : public QDialog {
    Q_OBJECT

public:
    CNamedPlacesDlg(DesktopServices& desktop, std::string path, QWidget* parent = nullptr);

    // The fields hold a position to be named: no name yet, the default radius,
    // the purpose and kind given; beside them the address the Load looked up
    // for it, when one is given.
    void PrefillPosition(double lat, double lon, const QString& address = {}, const QString& purpose = {},
                         TripKind kind = TripKind::None);

    QTableWidget* m_tablePlaces = nullptr;
    QLineEdit* m_editName = nullptr;
    QLineEdit* m_editLat = nullptr;
    QLineEdit* m_editLon = nullptr;
    QLineEdit* m_editRadius = nullptr;
    QLabel* m_labelAddress = nullptr;  // the looked-up address of a prefilled position
    QLineEdit* m_editPurpose = nullptr;
    QComboBox* m_comboKind = nullptr;  // "", "služební", "soukromá"

signals:
    // A place just stored by Add or Edit, as it is now in the file.
    void PlaceStored(const jizdomat::NamedPlace& place);

public slots:
    void OnAdd();
    void OnEdit();
    void OnRemove();

private:
    void OnSelectionChanged();
    // The places of the file into the table; false after a box saying why not.
    bool Reload();
    // The store opened (made when missing); nothing after a box saying why not.
    bool OpenStore(NamedPlaces& store);
    // The fields as a place; nothing after a box saying what is wrong.
    std::optional<NamedPlace> PlaceInFields();
    // Selects the line of the named place and scrolls it into view.
    void ShowPlace(const std::string& name);
    // The name of the selected line, or nothing.
    std::optional<std::string> SelectedName() const;
    void ReportFailure(HRESULT hr);

    DesktopServices& m_desktop;
    std::string m_strPath;
};

}  // namespace jizdomat
