/*
 * Formats each Moment of a drive as text appended directly to an OutputText's buffer, which goes
 * to the file once it holds about a mebibyte. Write handles one moment: it builds the GPRMC
 * sentence and then the CAN one, and passes each through WriteSentence, which puts a log head in
 * front and may break the sentence in two. The random draws come from a generator shared with the
 * caller, so adding or removing a draw changes everything drawn after it for the same seed.
 * WriteStart belongs before the first Write.
 */
#include "RecordWriter.h"

#include <charconv>
#include <cmath>

#include "records/CalendarTime.h"
#include "records/CentralEuropeanTime.h"

namespace jizdomat::generator {
namespace {

void AddInt(std::string& out, std::int64_t value, int width = 0, char pad = '0')
{
    // A 64-bit integer needs at most 20 characters with its sign, so to_chars cannot run out of
    // room and its error code is not looked at.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    // A value wider than `width` is written whole, never truncated: 7 at width 2 gives "07", 123
    // gives "123".
    for (int n = static_cast<int>(end - digits); n < width; ++n)
        out += pad;
    out.append(digits, end);
}

// A non-negative value with a fixed number of decimals, rounded.
void AddFixed(std::string& out, double value, int decimals)
{
    std::int64_t scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    // Rounding before the split lets a carry reach the whole part: 9.96 with one decimal becomes
    // 100 and prints "10.0".
    const std::int64_t scaled = std::llround(value * static_cast<double>(scale));
    AddInt(out, scaled / scale);
    if (decimals > 0) {
        out += '.';
        AddInt(out, scaled % scale, decimals);
    }
}

// ddmm.mmmm or dddmm.mmmm.
void AddAngle(std::string& out, double degrees, int degreeDigits)
{
    // Rounded before it is split, so the minutes cannot come out as 60. 49.19 degrees is 29514000
    // units; 49 whole degrees leave 114000, which prints as "4911.4000". The angle must not be
    // negative, since the callers write a fixed N or E.
    std::int64_t ten_thousandths = std::llround(degrees * 60.0 * 10000.0);  // of a minute
    const std::int64_t whole = ten_thousandths / 600000;
    ten_thousandths -= whole * 600000;
    AddInt(out, whole, degreeDigits);
    AddInt(out, ten_thousandths / 10000, 2);
    out += '.';
    AddInt(out, ten_thousandths % 10000, 4);
}

void AddChecksum(std::string& sentence)
{
    unsigned char sum = 0;
    // The NMEA checksum leaves out the leading "$" and the "*", so the loop starts at 1 and runs
    // before the "*" is appended.
    for (std::size_t i = 1; i < sentence.size(); ++i)
        sum ^= static_cast<unsigned char>(sentence[i]);
    static const char kHex[] = "0123456789ABCDEF";
    sentence += '*';
    sentence += kHex[sum >> 4];
    sentence += kHex[sum & 15];
}

const char* const kChatter[] = {
    "CanLogger: OBD adapter keep-alive",
    "CanLogger: record buffer flushed",
    "CanLogger: GPS satellites in view 9",
};

}  // namespace

void OutputText::LineDone()
{
    m_strBuffer += '\n';
    ++m_nLines;
    if (m_strBuffer.size() >= kFlushAt)
        Flush();
}

void OutputText::Flush()
{
    // A short write sets a flag that is never cleared, so Failed can be asked once at the end.
    if (!m_strBuffer.empty() && std::fwrite(m_strBuffer.data(), 1, m_strBuffer.size(), m_file) != m_strBuffer.size())
        m_bFailed = true;
    m_nBytes += static_cast<std::int64_t>(m_strBuffer.size());
    // Only the contents go; the string object stays, so a reference obtained from Text() is still
    // good after LineDone.
    m_strBuffer.clear();
}

RecordWriter::RecordWriter(OutputText& records, OutputText* nmea, Random& random)
    : m_records(records), m_pNmea(nmea), m_random(random)
{
    m_nPid = random.Between(1000, 29999);
    m_nCanWakeUp = random.Between(1, 3);
    m_nFuelWakeUp = random.Between(2, 6);
}

void RecordWriter::WriteStart()
{
    // logcat's own marker; it comes before the first log line.
    m_records.Text() += "--------- beginning of main";
    m_records.LineDone();
}

void RecordWriter::WriteHead(const Moment& moment, int millisecond)
{
    std::string& out = m_records.Text();
    const CalendarTime local = ToCentralEuropeanTime(CalendarFromSeconds(moment.nUtc), true);
    out += "I/CanLogger(";
    // Padded with spaces to five places: 1234 gives "I/CanLogger( 1234): ".
    AddInt(out, m_nPid, 5, ' ');
    out += "): ";
    AddInt(out, local.nMonth, 2);
    out += '-';
    AddInt(out, local.nDay, 2);
    out += ' ';
    AddInt(out, local.nHour, 2);
    out += ':';
    AddInt(out, local.nMinute, 2);
    out += ':';
    AddInt(out, local.nSecond, 2);
    out += '.';
    AddInt(out, millisecond, 3);
    out += ' ';
}

void RecordWriter::WriteSentence(const Moment& moment, int millisecond, const std::string& sentence, bool mayBreak)
{
    WriteHead(moment, millisecond);
    std::string& out = m_records.Text();
    // Now and then the logger breaks a long sentence over two lines; the break
    // falls inside the sentence, before its "*".
    const std::size_t star = sentence.find('*');
    // A CAN sentence that was cut short has no "*", so its full length counts.
    const std::size_t end = star == std::string::npos ? sentence.size() : star;
    if (mayBreak && end > 20 && m_random.Chance(1.0 / 60.0)) {
        // At least 14 characters stay on the first line and at least two before the "*" move to
        // the second: with `end` 60 the cut lies in 14 to 58. The second line gets no log head.
        const std::size_t cut = static_cast<std::size_t>(m_random.Between(14, static_cast<int>(end) - 2));
        out.append(sentence, 0, cut);
        m_records.LineDone();
        out.append(sentence, cut);
    } else {
        out += sentence;
    }
    m_records.LineDone();
}

std::string RecordWriter::RmcSentence(const Moment& moment) const
{
    const CalendarTime utc = CalendarFromSeconds(moment.nUtc);
    std::string s = "$GPRMC,";
    AddInt(s, utc.nHour, 2);
    AddInt(s, utc.nMinute, 2);
    AddInt(s, utc.nSecond, 2);
    s += ".00,";
    if (moment.bFix) {
        s += "A,";
        AddAngle(s, moment.dLat, 2);
        s += ",N,";
        AddAngle(s, moment.dLon, 3);
        s += ",E,";
        // Knots: 50 km/h divided by 1.852 prints as "27.0".
        AddFixed(s, moment.dSpeedKmh / 1.852, 1);
        s += ',';
        AddFixed(s, moment.dCourse, 1);
        s += ',';
    } else {
        // The same number of commas as with a fix, so the date stays in its field.
        s += "V,,,,,,,";
    }
    AddInt(s, utc.nDay, 2);
    AddInt(s, utc.nMonth, 2);
    AddInt(s, utc.nYear % 100, 2);
    s += moment.bFix ? ",,,A" : ",,,N";
    AddChecksum(s);
    return s;
}

std::string RecordWriter::CanSentence(const Moment& moment)
{
    std::string s = "$PCAN,C,GET,";
    // With m_nCanWakeUp 2, moments 0 and 1 end here, before any random draw in this method.
    if (moment.nElapsed < m_nCanWakeUp) {
        s += "RX,SX,T0,LX,*";  // the CAN bus has not answered yet
        return s;
    }
    s += 'R';
    AddInt(s, moment.nEngine);
    s += ",S";
    AddFixed(s, moment.dWheelKmh, 1);
    if (m_random.Chance(1.0 / 300.0))
        return s;  // cut short: no ",*"
    s += ",T";
    AddFixed(s, moment.dOdometerKm, 1);
    // With wake-up times 2 and 4 the fuel stays "LX" until nElapsed reaches 6. During that time
    // the || skips the draw.
    if (moment.nElapsed < m_nCanWakeUp + m_nFuelWakeUp || m_random.Chance(1.0 / 250.0)) {
        s += ",LX";
    } else if (m_random.Chance(1.0 / 400.0)) {
        s += ",L0";  // the fuel sender drops out for a moment
    } else {
        s += ",L";
        AddFixed(s, moment.dFuelLitres, 1);
    }
    s += ",*";
    return s;
}

void RecordWriter::Write(const Moment& moment)
{
    const std::string rmc = RmcSentence(moment);
    // The millisecond ranges 100-399 and 500-799 and the fixed 900 keep the lines of one second in
    // time order.
    WriteSentence(moment, m_random.Between(100, 399), rmc, true);
    if (m_pNmea && moment.bFix) {
        // The NMEA file gets the sentence whole and without a log head, even when the record file
        // has it broken in two.
        m_pNmea->Text() += rmc;
        m_pNmea->LineDone();
    }
    WriteSentence(moment, m_random.Between(500, 799), CanSentence(moment), true);
    if (m_random.Chance(1.0 / 400.0)) {
        WriteHead(moment, 900);
        // Both bounds are inclusive, so they must follow the size of kChatter.
        m_records.Text() += kChatter[m_random.Between(0, 2)];
        m_records.LineDone();
    }
}

}  // namespace jizdomat::generator
