// The new trips of a Load as the review window's table shows them: date,
// departure time, from, to, km (by the odometer, else by GPS), purpose, kind
// and driver, one row per trip in the run's order. Purpose, kind and driver
// are edited in place; the rest is as the run found it. A trip whose purpose
// or kind is still empty is incomplete, and its row stands out.
#pragma once

#include <QAbstractTableModel>
#include <QList>

#include "places/NamedPlaces.h"
#include "records/TripRecord.h"

namespace jizdomat {

class TripReviewModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { kDate, kTime, kFrom, kTo, kKm, kPurposeColumn, kKindColumn, kDriverColumn, kColumnCount };
    // Which end of a trip a place is named for.
    enum class End { Departure, Arrival };

    explicit TripReviewModel(TripList trips, QObject* parent = nullptr);

    const TripList& Trips() const { return m_trips; }
    const TripRecord& Trip(int row) const { return m_trips[static_cast<std::size_t>(row)]; }
    // The rows whose purpose or kind is empty.
    int IncompleteCount() const;

    // The one kind, or the one driver, for all the given rows.
    void SetKind(const QList<int>& rows, TripKind kind);
    void SetDriver(const QList<int>& rows, const QString& driver);
    // A place just named: every trip whose `end` lies within it takes its name,
    // and the kind it gives; an arrival also takes its purpose (why one went
    // there says nothing of why one left).
    void TakeNamedPlace(const NamedPlace& place, End end);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Purpose and driver as text; the kind as "služební", "soukromá" or "".
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    // A trip's purpose or kind was filled or emptied, or some trips' were.
    void IncompleteCountChanged(int count);

private:
    void RowsChanged(int first, int last);
    // The rows changed, in any order; none: nothing to tell.
    void RowsChanged(const QList<int>& rows);

    TripList m_trips;
};

}  // namespace jizdomat
