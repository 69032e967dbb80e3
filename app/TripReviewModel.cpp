/*
 * Keeps the trips by value and forms each cell's text on demand. Edits arrive through setData for
 * one cell, through SetKind and SetDriver for a list of rows, or through TakeNamedPlace for rows
 * found by position. All of them write to m_trips first and then call RowsChanged, so that views
 * and listeners to the incomplete count read the new state. Nothing here adds, removes or reorders
 * trips, so a row number stays valid for the model's life.
 */
#include "app/TripReviewModel.h"

#include <QBrush>
#include <QColor>
#include <algorithm>
#include <utility>
#include <vector>

#include "printout/ReportNumbers.h"

namespace jizdomat {

namespace {

// A pale orange: seen at a glance among white rows, the text on it still easy to read.
const QColor kIncompleteRow(255, 226, 186);

// One missing value is enough: a trip with a purpose but no kind is still incomplete.
bool IsIncomplete(const TripRecord& trip)
{
    return trip.strPurpose.empty() || trip.kind == TripKind::None;
}

// The distance the book's reader goes by: the odometer's, else the GPS's, one decimal and a decimal comma.
QString Km(const TripRecord& trip)
{
    return QString::fromStdString(DecimalComma(BookKm(trip), 1));
}

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

}  // namespace

TripReviewModel::TripReviewModel(TripList trips, QObject* parent)
    : QAbstractTableModel(parent), m_trips(std::move(trips))
{
}

int TripReviewModel::IncompleteCount() const
{
    return static_cast<int>(std::count_if(m_trips.begin(), m_trips.end(), IsIncomplete));
}

int TripReviewModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_trips.size());
}

int TripReviewModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant TripReviewModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const TripRecord& trip = Trip(index.row());
    // The colour depends on the trip and not on the column, so the whole row is tinted.
    if (role == Qt::BackgroundRole)
        return IsIncomplete(trip) ? QVariant(QBrush(kIncompleteRow)) : QVariant();
    // The role replaces the view's whole alignment, so the vertical part has to be given as well.
    if (role == Qt::TextAlignmentRole && index.column() == kKm)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    // Display and edit roles share their text, so an editor opens with exactly what the cell
    // shows.
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    switch (index.column()) {
    case kDate:
        return Text(trip.strDepartureDate);
    case kTime:
        return Text(trip.strDepartureTime);
    case kFrom:
        return Text(trip.strDeparturePlace);
    case kTo:
        return Text(trip.strArrivalPlace);
    case kKm:
        return Km(trip);
    case kPurposeColumn:
        return Text(trip.strPurpose);
    case kKindColumn:
        return Text(TripKindText(trip.kind));
    case kDriverColumn:
        return Text(trip.strDriver);
    default:
        return {};
    }
}

QVariant TripReviewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // Indexed by Column, so the captions must keep the order of that enum.
    static const char* const kCaptions[kColumnCount] = {"Datum", "Odjezd",     "Odkud",      "Kam",
                                                        "km",    "Účel jízdy", "Druh jízdy", "Řidič"};
    return section >= 0 && section < kColumnCount ? QString::fromUtf8(kCaptions[section]) : QVariant();
}

Qt::ItemFlags TripReviewModel::flags(const QModelIndex& index) const
{
    const Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    const int column = index.column();
    return column == kPurposeColumn || column == kKindColumn || column == kDriverColumn ? flags | Qt::ItemIsEditable
                                                                                        : flags;
}

bool TripReviewModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    // Trimming turns a purpose of mere spaces into an empty one, and the trip then still counts as
    // incomplete.
    const std::string text = value.toString().trimmed().toStdString();
    TripRecord& trip = m_trips[static_cast<std::size_t>(index.row())];
    switch (index.column()) {
    case kPurposeColumn:
        trip.strPurpose = text;
        break;
    case kKindColumn:
        trip.kind = TripKindFromText(text);
        break;
    case kDriverColumn:
        trip.strDriver = text;
        break;
    default:
        return false;
    }
    RowsChanged(index.row(), index.row());
    return true;
}

void TripReviewModel::SetKind(const QList<int>& rows, TripKind kind)
{
    // The rows are used as indexes without a check, so the caller must pass rows of this model.
    // The signals come once, after the loop, not once per trip.
    for (const int row : rows)
        m_trips[static_cast<std::size_t>(row)].kind = kind;
    RowsChanged(rows);
}

void TripReviewModel::SetDriver(const QList<int>& rows, const QString& driver)
{
    for (const int row : rows)
        m_trips[static_cast<std::size_t>(row)].strDriver = driver.trimmed().toStdString();
    RowsChanged(rows);
}

void TripReviewModel::TakeNamedPlace(const NamedPlace& place, End end)
{
    // NamedPlaceAt searches a list; a list of this one place makes it answer for this place alone.
    const std::vector<NamedPlace> named{place};
    const bool arrival = end == End::Arrival;
    QList<int> changed;
    for (std::size_t i = 0; i < m_trips.size(); ++i) {
        TripRecord& trip = m_trips[i];
        // Trips without a fix are passed over before their coordinates are looked at.
        if (!trip.bHasFix || !NamedPlaceAt(named, arrival ? trip.dArrivalLat : trip.dDepartureLat,
                                           arrival ? trip.dArrivalLon : trip.dDepartureLon))
            continue;
        (arrival ? trip.strArrivalPlace : trip.strDeparturePlace) = place.strName;
        // A value the place does give replaces what the trip had, even one typed by hand; a value
        // it lacks leaves the trip's own. A trip marked Private keeps that kind when the place has
        // None.
        if (arrival && !place.strPurpose.empty())
            trip.strPurpose = place.strPurpose;
        if (place.kind != TripKind::None)
            trip.kind = place.kind;
        changed << static_cast<int>(i);
    }
    RowsChanged(changed);
}

void TripReviewModel::RowsChanged(const QList<int>& rows)
{
    // One signal covers the span from the lowest row to the highest: rows 7, 2 and 5 are reported
    // as 2 to 7, and the unchanged ones between are merely redrawn. The emptiness test must come
    // first, because min_element of an empty list gives an end iterator that may not be
    // dereferenced.
    if (!rows.isEmpty())
        RowsChanged(*std::min_element(rows.begin(), rows.end()), *std::max_element(rows.begin(), rows.end()));
}

void TripReviewModel::RowsChanged(int first, int last)
{
    // All columns are reported, since a new purpose or kind can change the background of the
    // entire row.
    emit dataChanged(index(first, 0), index(last, kColumnCount - 1));
    emit IncompleteCountChanged(IncompleteCount());
}

}  // namespace jizdomat
