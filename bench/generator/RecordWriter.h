// Turns the moments of a drive into the logger's record-file lines: Android
// log lines beginning with "I" that carry one "$GPRMC" or "$PCAN,C,GET,"
// sentence each, with the odd quirks real files have (a sentence broken over
// two lines, values not available, a sentence cut short, other log lines).
// Optionally the status-A "$GPRMC" sentences also go alone into an NMEA file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "Drive.h"
#include "Random.h"

namespace jizdomat::generator {

// An output file written through a large buffer.
class OutputText {
public:
    explicit OutputText(std::FILE* file) : m_file(file) { m_strBuffer.reserve(kFlushAt + 4096); }
    ~OutputText() { Flush(); }
    OutputText(const OutputText&) = delete;
    OutputText& operator=(const OutputText&) = delete;

    std::string& Text() { return m_strBuffer; }
    void LineDone();
    void Flush();
    bool Failed() const { return m_bFailed; }
    std::int64_t Lines() const { return m_nLines; }
    std::int64_t Bytes() const { return m_nBytes + static_cast<std::int64_t>(m_strBuffer.size()); }

private:
    static constexpr std::size_t kFlushAt = 1 << 20;
    std::FILE* m_file;
    std::string m_strBuffer;
    std::int64_t m_nLines = 0;
    std::int64_t m_nBytes = 0;
    bool m_bFailed = false;
};

class RecordWriter {
public:
    // `nmea` may be null.
    RecordWriter(OutputText& records, OutputText* nmea, Random& random);

    void WriteStart();
    void Write(const Moment& moment);

private:
    void WriteHead(const Moment& moment, int millisecond);
    void WriteSentence(const Moment& moment, int millisecond, const std::string& sentence, bool mayBreak);
    std::string RmcSentence(const Moment& moment) const;
    std::string CanSentence(const Moment& moment);

    OutputText& m_records;
    OutputText* m_pNmea;
    Random& m_random;
    int m_nPid;
    int m_nCanWakeUp;   // seconds with nothing from the CAN bus yet
    int m_nFuelWakeUp;  // seconds more before the fuel level is known
};

}  // namespace jizdomat::generator
