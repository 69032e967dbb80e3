// Our NMEA 0183 decoder: just the RMC sentence, with the behaviour the record
// analysis relies on.
//
// - A parse of a text beginning with "$" first records the identifier of the
//   sentence received: the last three characters of the address field, or "P"
//   for an address beginning with "P" (proprietary sentences).
// - A sentence with a "*" and a non-empty checksum field after it must carry, in
//   that field's leading hex digits, the exclusive-or of the characters between
//   "$" and "*"; otherwise the decode fails and no RMC field changes.
// - A good RMC decode first replaces the UTC time text; when its first six
//   characters are not a time of day, the decode fails there and every other
//   field keeps its value. Otherwise every field is replaced.
// - The fields keep their values from one parse to the next; the analysis reads
//   them as they stand, whatever the parse answered.
#pragma once

#include <string>
#include <string_view>

#include "records/FieldScanner.h"

namespace jizdomat {

// The status field: "A" valid, "V" invalid, anything else unknown.
enum class FixStatus { Unknown, Valid, Invalid };

// A sentence text as received, from its "$" on, with its fields found once. It
// is read where it lies: the text must stay while the sentence is parsed.
class SENTENCE {
public:
    void Set(std::string_view text) { m_fields = SentenceFields(text); }
    std::string_view Text() const { return m_fields.Text(); }
    const SentenceFields& Fields() const { return m_fields; }
    // The characters after "$" up to the first "," or "*".
    std::string_view AddressField() const;
    // True when there is no checksum to test, or it matches.
    bool IsChecksumGood() const;

private:
    SentenceFields m_fields;
};

// Angles as received (ddmm.mmmm / dddmm.mmmm), unsigned, with the hemisphere
// letter that gives their sign (LatitudeDegrees, LongitudeDegrees).
struct LATITUDE {
    double dValue = 0.0;
    std::string strHemisphere;  // "N" or "S"
};
struct LONGITUDE {
    double dValue = 0.0;
    std::string strHemisphere;  // "E" or "W"
};
struct LATLONG {
    LATITUDE Latitude;
    LONGITUDE Longitude;
};

// A sentence kind the decoder knows, chosen by its identifier.
class RESPONSE {
public:
    explicit RESPONSE(std::string_view mnemonic) : m_strMnemonic(mnemonic) { }
    virtual ~RESPONSE() = default;
    std::string_view Mnemonic() const { return m_strMnemonic; }
    // Decodes the sentence; false when it fails (see the rules above).
    virtual bool Parse(const SENTENCE& sentence) = 0;

private:
    std::string_view m_strMnemonic;
};

// Recommended minimum GPS data: fields 1 to 9 of "$GPRMC" (or another talker's RMC).
class RMC : public RESPONSE {
public:
    RMC() : RESPONSE("RMC") { }
    bool Parse(const SENTENCE& sentence) override;

    std::string strUtcTime;                 // field 1, hhmmss or longer
    FixStatus Status = FixStatus::Unknown;  // field 2
    LATLONG Position;                       // fields 3 to 6
    double dSpeedOverGroundKnots = 0.0;     // field 7
    std::string strDate;                    // field 9, ddmmyy
};

class NMEA0183 {
public:
    NMEA0183() = default;
    NMEA0183(const NMEA0183&) = delete;
    NMEA0183& operator=(const NMEA0183&) = delete;

    // The text must stay until it has been parsed: the fields are read where
    // they lie (those the decoder keeps are copied).
    void SetSentence(std::string_view text) { m_sentence.Set(text); }
    // Parses the sentence last set; true when a known sentence decoded.
    bool Parse();
    // The identifier recorded by the last parse ("RMC", "P", ...).
    const std::string& LastSentenceIdReceived() const { return m_strLastSentenceIdReceived; }
    // What the last parse gave: whether the sentence was taken whole, so that
    // nothing of the fields before it is left.
    bool LastParsed() const { return m_bLastParsed; }

    RMC Rmc;

private:
    SENTENCE m_sentence;
    std::string m_strLastSentenceIdReceived;
    bool m_bLastParsed = false;
};

}  // namespace jizdomat
