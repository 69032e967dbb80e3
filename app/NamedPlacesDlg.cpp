#include "app/NamedPlacesDlg.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "app/DesktopServices.h"
#include "app/DialogUnits.h"

namespace jizdomat {

namespace {

enum Column { kName, kLat, kLon, kRadius, kPurpose, kKind };

// The choice of kind, in the order of its items.
constexpr TripKind kKinds[] = {TripKind::None, TripKind::Business, TripKind::Private};

QString Number(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

// A number as typed: a decimal point or a decimal comma.
std::optional<double> TypedNumber(const QLineEdit& field)
{
    bool ok = false;
    const double value = field.text().trimmed().replace(',', '.').toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

QLineEdit* Field(QWidget& owner, const char* name)
{
    auto* field = new QLineEdit(&owner);
    field->setObjectName(QString::fromLatin1(name));
    return field;
}

// How many average characters of a name the name field shows.
constexpr int kNameChars = 30;

// The longest coordinate the window shows, sign and six decimals.
const QString kWidestCoordinate = QStringLiteral("-179.123456");

// A coordinate field wide enough for the whole of any coordinate: the text,
// the line edit's own inner margins and cursor (a few pixels), and the frame
// the style puts around it.
void FitCoordinate(QLineEdit& field)
{
    QStyleOptionFrame frame;
    frame.initFrom(&field);
    const QSize text(field.fontMetrics().horizontalAdvance(kWidestCoordinate) + 8, field.fontMetrics().height());
    field.setMinimumWidth(field.style()->sizeFromContents(QStyle::CT_LineEdit, &frame, text, &field).width());
}

}  // namespace

CNamedPlacesDlg::CNamedPlacesDlg(DesktopServices& desktop, std::string path, QWidget* parent)
    : QDialog(parent), m_desktop(desktop), m_strPath(std::move(path))
{
    setWindowTitle(QStringLiteral("Pojmenovaná místa"));
    setFont(DialogFont());
    resize(DialogUnits::Of(font()).ToPixels(260, 200));

    m_tablePlaces = new QTableWidget(0, 6, this);
    m_tablePlaces->setObjectName(QStringLiteral("places"));
    m_tablePlaces->setHorizontalHeaderLabels({QStringLiteral("Název"), QStringLiteral("Zeměpisná šířka"),
                                              QStringLiteral("Zeměpisná délka"), QStringLiteral("Poloměr (m)"),
                                              QStringLiteral("Účel jízdy"), QStringLiteral("Druh jízdy")});
    m_tablePlaces->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tablePlaces->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tablePlaces->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tablePlaces->verticalHeader()->hide();
    m_tablePlaces->horizontalHeader()->setSectionResizeMode(kName, QHeaderView::Stretch);
    m_tablePlaces->horizontalHeader()->setSectionResizeMode(kPurpose, QHeaderView::Stretch);
    for (const int column : {kLat, kLon, kRadius, kKind})
        m_tablePlaces->horizontalHeader()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    connect(m_tablePlaces, &QTableWidget::itemSelectionChanged, this, &CNamedPlacesDlg::OnSelectionChanged);

    m_editName = Field(*this, "name");
    m_editLat = Field(*this, "lat");
    m_editLon = Field(*this, "lon");
    m_editRadius = Field(*this, "radius");
    m_editRadius->setText(Number(kDefaultNamedPlaceRadius, 0));
    FitCoordinate(*m_editLat);
    FitCoordinate(*m_editLon);
    m_labelAddress = new QLabel(this);
    m_labelAddress->setObjectName(QStringLiteral("address"));
    m_labelAddress->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_labelAddress->hide();
    m_editPurpose = Field(*this, "purpose");
    m_comboKind = new QComboBox(this);
    m_comboKind->setObjectName(QStringLiteral("kind"));
    for (const TripKind kind : kKinds)
        m_comboKind->addItem(QString::fromStdString(TripKindText(kind)));

    // The name on a line of its own, as wide as the window: names such as
    // "Zákazník Novák, Brno-Líšeň" are read whole while typed.
    auto* nameLine = new QHBoxLayout;
    auto* nameLabel = new QLabel(QStringLiteral("Název"), this);
    nameLabel->setBuddy(m_editName);
    nameLine->addWidget(nameLabel);
    nameLine->addWidget(m_editName, 1);
    m_editName->setMinimumWidth(m_editName->fontMetrics().averageCharWidth() * kNameChars);
    auto* fields = new QHBoxLayout;
    const struct {
        const char* caption;
        QLineEdit* field;
    } captions[] = {{"Šířka", m_editLat}, {"Délka", m_editLon}, {"Poloměr (m)", m_editRadius}};
    for (const auto& c : captions) {
        auto* label = new QLabel(QString::fromUtf8(c.caption), this);
        label->setBuddy(c.field);
        fields->addWidget(label);
        fields->addWidget(c.field, 1);
    }

    // Purpose and kind: what the trips to this place are, for the trip book's P and Q.
    auto* trips = new QHBoxLayout;
    auto* purposeLabel = new QLabel(QStringLiteral("Účel jízdy"), this);
    purposeLabel->setBuddy(m_editPurpose);
    auto* kindLabel = new QLabel(QStringLiteral("Druh jízdy"), this);
    kindLabel->setBuddy(m_comboKind);
    trips->addWidget(purposeLabel);
    trips->addWidget(m_editPurpose, 3);
    trips->addWidget(kindLabel);
    trips->addWidget(m_comboKind, 1);

    auto* commands = new QHBoxLayout;
    const struct {
        const char* name;
        const char* caption;
        void (CNamedPlacesDlg::*slot)();
    } buttons[] = {{"add", "Přidat", &CNamedPlacesDlg::OnAdd},
                   {"edit", "Upravit", &CNamedPlacesDlg::OnEdit},
                   {"remove", "Odebrat", &CNamedPlacesDlg::OnRemove}};
    for (const auto& b : buttons) {
        auto* button = new QPushButton(QString::fromUtf8(b.caption), this);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, b.slot);
        commands->addWidget(button);
    }
    commands->addStretch();
    auto* close = new QPushButton(QStringLiteral("Zavřít"), this);
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    commands->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tablePlaces);
    layout->addLayout(nameLine);
    layout->addLayout(fields);
    layout->addWidget(m_labelAddress);
    layout->addLayout(trips);
    layout->addLayout(commands);

    Reload();
    // Every column in sight, the purpose and the kind too, without scrolling sideways.
    int columns = 2 * m_tablePlaces->frameWidth() + m_tablePlaces->verticalScrollBar()->sizeHint().width();
    const int coordinate = m_tablePlaces->fontMetrics().horizontalAdvance(kWidestCoordinate) + 12;
    for (int column = 0; column < m_tablePlaces->columnCount(); ++column)
        columns += std::max(m_tablePlaces->horizontalHeader()->sectionSizeHint(column), coordinate);
    columns += m_editName->fontMetrics().averageCharWidth() * kNameChars;  // the name and purpose stretch
    resize(size().expandedTo(
        QSize(columns + layout->contentsMargins().left() + layout->contentsMargins().right(), sizeHint().height())));
}

void CNamedPlacesDlg::PrefillPosition(double lat, double lon, const QString& address, const QString& purpose,
                                      TripKind kind)
{
    m_tablePlaces->clearSelection();
    m_editName->clear();
    m_editLat->setText(Number(lat, 6));
    m_editLon->setText(Number(lon, 6));
    m_editRadius->setText(Number(kDefaultNamedPlaceRadius, 0));
    // What the server called the place helps to choose its name.
    m_labelAddress->setText(QStringLiteral("Adresa: ") + address);
    m_labelAddress->setVisible(!address.isEmpty());
    m_editPurpose->setText(purpose);
    m_comboKind->setCurrentIndex(static_cast<int>(std::find(std::begin(kKinds), std::end(kKinds), kind) - kKinds));
    m_editName->setFocus();
}

bool CNamedPlacesDlg::OpenStore(NamedPlaces& store)
{
    const HRESULT hr = store.Open(m_strPath, true);
    if (Failed(hr))
        ReportFailure(hr);
    return Succeeded(hr);
}

void CNamedPlacesDlg::ReportFailure(HRESULT hr)
{
    QString text = QStringLiteral("Pojmenovaná místa v souboru %1 nelze použít: %2.")
                       .arg(QString::fromStdString(m_strPath), QString::fromStdString(DescribeStoreStatus(hr)));
    if (IsDamagedStatus(hr))
        text += QStringLiteral(" Soubor zůstává, jak je.");
    m_desktop.ShowError(this, text);
}

bool CNamedPlacesDlg::Reload()
{
    std::vector<NamedPlace> places;
    NamedPlaces store;
    if (!OpenStore(store))
        return false;
    if (const HRESULT hr = store.List(places); Failed(hr)) {
        ReportFailure(hr);
        return false;
    }
    m_tablePlaces->setRowCount(static_cast<int>(places.size()));
    for (int row = 0; row < static_cast<int>(places.size()); ++row) {
        const NamedPlace& place = places[static_cast<std::size_t>(row)];
        m_tablePlaces->setItem(row, kName, new QTableWidgetItem(QString::fromStdString(place.strName)));
        m_tablePlaces->setItem(row, kLat, new QTableWidgetItem(Number(place.dLat, 6)));
        m_tablePlaces->setItem(row, kLon, new QTableWidgetItem(Number(place.dLon, 6)));
        m_tablePlaces->setItem(row, kRadius, new QTableWidgetItem(QString::number(place.dRadius)));
        m_tablePlaces->setItem(row, kPurpose, new QTableWidgetItem(QString::fromStdString(place.strPurpose)));
        m_tablePlaces->setItem(row, kKind, new QTableWidgetItem(QString::fromStdString(TripKindText(place.kind))));
    }
    return true;
}

void CNamedPlacesDlg::ShowPlace(const std::string& name)
{
    const QString text = QString::fromStdString(name);
    for (int row = 0; row < m_tablePlaces->rowCount(); ++row) {
        if (m_tablePlaces->item(row, kName)->text() == text) {
            m_tablePlaces->selectRow(row);
            m_tablePlaces->scrollToItem(m_tablePlaces->item(row, kName));
            return;
        }
    }
}

std::optional<NamedPlace> CNamedPlacesDlg::PlaceInFields()
{
    const std::optional<double> lat = TypedNumber(*m_editLat);
    const std::optional<double> lon = TypedNumber(*m_editLon);
    const std::optional<double> radius = TypedNumber(*m_editRadius);
    if (lat && lon && radius) {
        const NamedPlace place{m_editName->text().trimmed().toStdString(),
                               *lat,
                               *lon,
                               *radius,
                               m_editPurpose->text().trimmed().toStdString(),
                               kKinds[std::max(0, m_comboKind->currentIndex())]};
        if (IsValidNamedPlace(place))
            return place;
    }
    m_desktop.ShowMessage(this, QStringLiteral("Zadejte název, zeměpisnou šířku (−90 až 90), délku (−180 až 180) "
                                               "ve stupních a poloměr v metrech větší než 0."));
    return std::nullopt;
}

std::optional<std::string> CNamedPlacesDlg::SelectedName() const
{
    const QList<QTableWidgetItem*> selected = m_tablePlaces->selectedItems();
    if (selected.isEmpty())
        return std::nullopt;
    return m_tablePlaces->item(selected.first()->row(), kName)->text().toStdString();
}

void CNamedPlacesDlg::OnSelectionChanged()
{
    const QList<QTableWidgetItem*> selected = m_tablePlaces->selectedItems();
    if (selected.isEmpty())
        return;
    const int row = selected.first()->row();
    m_editName->setText(m_tablePlaces->item(row, kName)->text());
    m_editLat->setText(m_tablePlaces->item(row, kLat)->text());
    m_editLon->setText(m_tablePlaces->item(row, kLon)->text());
    m_editRadius->setText(m_tablePlaces->item(row, kRadius)->text());
    m_editPurpose->setText(m_tablePlaces->item(row, kPurpose)->text());
    m_comboKind->setCurrentText(m_tablePlaces->item(row, kKind)->text());
}

void CNamedPlacesDlg::OnAdd()
{
    const std::optional<NamedPlace> place = PlaceInFields();
    NamedPlaces store;
    if (!place || !OpenStore(store))
        return;
    const HRESULT hr = store.Add(*place);
    if (Failed(hr))
        ReportFailure(hr);
    if (Reload())
        ShowPlace(place->strName);
    if (Succeeded(hr))
        emit PlaceStored(*place);
}

void CNamedPlacesDlg::OnEdit()
{
    const std::optional<std::string> old = SelectedName();
    if (!old) {
        m_desktop.ShowMessage(this, QStringLiteral("Vyberte místo, které chcete upravit."));
        return;
    }
    const std::optional<NamedPlace> place = PlaceInFields();
    NamedPlaces store;
    if (!place || !OpenStore(store))
        return;
    // The changed place is stored before the old name goes, so a failure loses neither.
    HRESULT hr = store.Add(*place);
    if (Succeeded(hr) && place->strName != *old)
        hr = store.Remove(*old);
    if (Failed(hr))
        ReportFailure(hr);
    if (Reload())
        ShowPlace(Succeeded(hr) ? place->strName : *old);
    if (Succeeded(hr))
        emit PlaceStored(*place);
}

void CNamedPlacesDlg::OnRemove()
{
    const std::optional<std::string> name = SelectedName();
    if (!name) {
        m_desktop.ShowMessage(this, QStringLiteral("Vyberte místo, které chcete odebrat."));
        return;
    }
    NamedPlaces store;
    if (!OpenStore(store))
        return;
    if (const HRESULT hr = store.Remove(*name); Failed(hr))
        ReportFailure(hr);
    Reload();
}

}  // namespace jizdomat
