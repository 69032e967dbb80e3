// What the trip book already says about trips: the purpose (P) and kind (Q)
// of its rows by their departure and arrival texts (C and F), so that what the
// user once typed for a trip to "Kounicova 12, Brno" comes back for the next
// trip there. A row counts when its departure date and time can be read
// (as the report reads them, in the book's date system); the run's own trips
// are added as they are classified.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "records/TripKind.h"
#include "xls/DateCells.h"
#include "xls/Sheet.h"

namespace jizdomat {

class BookHistory {
public:
    BookHistory() = default;
    // The rows of the book's first sheet, its serial dates counted in the book's date system.
    BookHistory(const Sheet& firstSheet, const DateCells& dates);

    // Any moment: a trip whose departure cannot be read is compared with every row.
    static constexpr std::int64_t kAnyMoment = std::numeric_limits<std::int64_t>::max();

    void Add(std::int64_t departed, const std::string& from, const std::string& to, const std::string& purpose,
             TripKind kind);

    // The purpose of the most recent row departing before `before` with the
    // same C and F and a P, else of the most recent such row with the same F;
    // nothing when there is none. KindOf likewise with a Q.
    std::optional<std::string> PurposeOf(const std::string& from, const std::string& to, std::int64_t before) const;
    std::optional<TripKind> KindOf(const std::string& from, const std::string& to, std::int64_t before) const;

    // Every purpose the book's rows hold (below its header row), for completion.
    const std::set<std::string>& Purposes() const { return m_purposes; }

private:
    struct Entry {
        std::int64_t departed = 0;
        std::string purpose;
        TripKind kind = TripKind::None;
    };
    using Entries = std::vector<Entry>;
    template <typename Gives>
    const Entry* Latest(const std::string& from, const std::string& to, std::int64_t before, Gives gives) const;

    std::unordered_map<std::string, Entries> m_byRoute;  // C and F
    std::unordered_map<std::string, Entries> m_byArrival;
    std::set<std::string> m_purposes;
};

}  // namespace jizdomat
