/*
 * Keeps past trips in two hash maps, one keyed by departure and arrival text together, the other
 * by arrival alone. The constructor passes the sheet's rows to Add, which files an entry under
 * both keys, or under the arrival only when the departure is no place. PurposeOf and KindOf both
 * search through Latest with a test for the field they need, so the two answers for one trip may
 * come from different rows.
 */
#include "loadrun/BookHistory.h"

#include "loadrun/DepartureMoment.h"
#include "tripbook/TripBookColumns.h"
#include "tripbook/TripCells.h"

namespace jizdomat {

namespace {

// "?" is a lookup that failed: no place that a purpose belongs to.
bool IsPlace(const std::string& text)
{
    return !text.empty() && text != "?";
}

std::string RouteKey(const std::string& from, const std::string& to)
{
    // The line break keeps the two texts apart; without it "AB" to "C" and "A" to "BC" would share
    // one key.
    return from + '\n' + to;
}

// A and B as the report reads them: a serial date counts in the book's date
// system, and only in a date format.
std::optional<DepartureMoment> RowDeparture(const Sheet::RowCells& cells, const DateCells& dates)
{
    const DateCell date = ReadDateCell(cells, dates);
    if (!date.date)
        return std::nullopt;
    return DepartureMoment{*date.date, static_cast<int>(ReadTimeCell(cells, date.timeOfDay).count())};
}

}  // namespace

BookHistory::BookHistory(const Sheet& firstSheet, const DateCells& dates)
{
    firstSheet.ForEachRow([this, &dates](int row, const Sheet::RowCells& cells) {
        const std::string purpose = cells.ReadText(kPurpose);
        // Done before the date is read, so a row without a readable departure still offers its
        // purpose for completion.
        if (row > 0 && !purpose.empty())
            m_purposes.insert(purpose);
        const TripKind kind = TripKindFromText(cells.ReadText(kKind));
        if (purpose.empty() && kind == TripKind::None)
            return;
        if (const std::optional<DepartureMoment> departed = RowDeparture(cells, dates))
            Add(departed->Seconds(), cells.ReadText(kDeparturePlace), cells.ReadText(kArrivalPlace), purpose, kind);
    });
}

void BookHistory::Add(std::int64_t departed, const std::string& from, const std::string& to, const std::string& purpose,
                      TripKind kind)
{
    if (!IsPlace(to) || (purpose.empty() && kind == TripKind::None))
        return;
    const Entry entry{departed, purpose, kind};
    if (IsPlace(from))
        m_byRoute[RouteKey(from, to)].push_back(entry);
    m_byArrival[to].push_back(entry);
}

template <typename Gives>
const BookHistory::Entry* BookHistory::Latest(const std::string& from, const std::string& to, std::int64_t before,
                                              Gives gives) const
{
    const auto latestIn = [&](const std::unordered_map<std::string, Entries>& map,
                              const std::string& key) -> const Entry* {
        const auto found = map.find(key);
        if (found == map.end())
            return nullptr;
        const Entry* latest = nullptr;
        // Entries stand in the order they were added, not by time, so the whole list is scanned.
        // On equal moments the later added one wins: of entries at 500, 900 and 500 with `before`
        // 900, the third is returned.
        for (const Entry& entry : found->second)
            if (entry.departed < before && gives(entry) && (latest == nullptr || entry.departed >= latest->departed))
                latest = &entry;
        return latest;
    };
    if (!IsPlace(to))
        return nullptr;
    // A route match wins even over a newer entry for the arrival alone. The fallback also runs
    // when the route is known but none of its entries passes.
    if (IsPlace(from))
        if (const Entry* entry = latestIn(m_byRoute, RouteKey(from, to)))
            return entry;
    return latestIn(m_byArrival, to);
}

std::optional<std::string> BookHistory::PurposeOf(const std::string& from, const std::string& to,
                                                  std::int64_t before) const
{
    const Entry* entry = Latest(from, to, before, [](const Entry& e) { return !e.purpose.empty(); });
    return entry ? std::optional<std::string>(entry->purpose) : std::nullopt;
}

std::optional<TripKind> BookHistory::KindOf(const std::string& from, const std::string& to, std::int64_t before) const
{
    const Entry* entry = Latest(from, to, before, [](const Entry& e) { return e.kind != TripKind::None; });
    return entry ? std::optional<TripKind>(entry->kind) : std::nullopt;
}

}  // namespace jizdomat
