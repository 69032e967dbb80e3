// The question a running Load asks before it stops, wherever the user asked
// for the stop: in the main window or in the review of the new trips.
#pragma once

#include <QString>

namespace jizdomat {

inline QString LoadStopQuestion()
{
    return QStringLiteral("Zastavit načítání? Kniha jízd zůstane tak, jak byla; nalezené adresy zůstanou "
                          "v mezipaměti.");
}

}  // namespace jizdomat
