// RMC sentences as real receivers wrote them, each with its origin. Sentences of
// one text line are facts about a position at a time; the logs they come from
// are under the licences named beside them.
#pragma once

namespace jizdomat::test {

// gpsd, test/daemon/bu353-glonass.log (GlobalSat BU-353 GLONASS, SiRF III,
// Moscow, 2014; BSD-2-Clause, the GPSD project): the "GN" talker of a receiver
// that combines GPS and GLONASS.
inline constexpr const char* kBu353Glonass = "$GNRMC,081403.000,A,5541.1938,N,03737.2875,E,0.63,259.33,260514,,,A*7F";
// The same log, after the fix was lost: status V, no position.
inline constexpr const char* kBu353LostFix = "$GNRMC,081420.000,V,,,,,0.00,340.16,260514,,,N*58";

// The output of a WWAN modem's GNSS port (Shenzhen, 2025), as quoted on the
// netdev mailing list ("Re: [RFC PATCH 4/6] net: wwan: add NMEA port support",
// 28 April 2025): one fix under the Galileo and the BeiDou talker.
inline constexpr const char* kModemGalileo = "$GARMC,071634.00,A,2239.372067,N,11402.653048,E,,,280425,,,A,V*3C";
inline constexpr const char* kModemBeiDou = "$GBRMC,071634.00,A,2239.372067,N,11402.653048,E,,,280425,,,A,V*3F";

// gpsd, test/daemon/nmea-fuzzy-cases.log (a Trimble receiver with an RTK fix,
// Iowa, 2020; BSD-2-Clause, the GPSD project): west of Greenwich, GP and GN.
inline constexpr const char* kTrimbleWestGp =
    "$GPRMC,132820.60,A,4134.49821229,N,09345.03351845,W,3.252,92.308,180320,11.5985,E,D*1A";
inline constexpr const char* kTrimbleWestGn =
    "$GNRMC,132827.20,A,4134.49941239,N,09345.03495785,W,0.482,33.532,180320,11.5985,E,D*01";

// South of the equator: the RMC example of Glenn Baddeley's NMEA notes, a
// receiver near Melbourne in 1998, as minmea's test suite uses it (minmea:
// WTFPL / LGPL-3.0 / MIT).
inline constexpr const char* kMelbourneSouth = "$GPRMC,081836,A,3751.65,S,14507.36,E,000.0,360.0,130998,011.3,E*62";

// gpsd, test/daemon/quectel-eg25-g.log (Quectel EG25-G of a PinePhone, 2022;
// BSD-2-Clause, the GPSD project): a cold start, every field empty, the date too.
inline constexpr const char* kQuectelColdStart = "$GPRMC,,V,,,,,,,,,,N*53";

// The logger's own line, as in examples/records/20240514_082000.clb.
inline constexpr const char* kLoggerLine = "I/CanLogger(16279): 05-14 08:20:04.399 "
                                           "$GPRMC,062004.00,A,4910.4021,N,01631.9925,E,0.0,178.3,140524,,,A*5C";

}  // namespace jizdomat::test
