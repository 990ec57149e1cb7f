/*
 * Turns a millisecond count since the epoch into local-time texts in fixed layouts; each text is
 * built from one call to the calendar conversion.
 */
#include "common/Date.h"

#include <chrono>
#include <ctime>

namespace kvx {

namespace {

String twoDigits(int value)
{
    return String(value, String("%02d"));
}

} // namespace

Date::Date()
    : milliseconds(std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count())
{
}

Date::Date(int64_t millisecondsSinceEpoch) : milliseconds(millisecondsSinceEpoch) {}

Date::Fields Date::localFields() const
{
    Fields fields;
    // Whole seconds go to localtime_r; a failed conversion leaves the calendar fields at zero.
    time_t const seconds = static_cast<time_t>(milliseconds / 1000);
    std::tm local{};
    if (localtime_r(&seconds, &local) != nullptr) {
        fields.year = local.tm_year + 1900;
        fields.month = local.tm_mon + 1;
        fields.day = local.tm_mday;
        fields.weekday = local.tm_wday;
        fields.hour = local.tm_hour;
        fields.minute = local.tm_min;
    }
    // Seconds come straight from the count, not from the conversion.
    fields.second = static_cast<int>((milliseconds / 1000) % 60);
    return fields;
}

String Date::ToString(bool withDate, bool withTime, bool timeWithLetters, bool withDayName, bool forFileName) const
{
    Fields const f = localFields();
    // For 25 Dec 2020 14:05:09, date, time and letters for a file name give 25_12_2020_14h05m09s;
    // without the letters and not for a file name, with the day name, it is Fri - 25/12/2020 -
    // 14:05, with the seconds dropped.
    char const* const joint = forFileName ? "_" : " - ";
    char const separator = forFileName ? '_' : '/';
    String text;
    if (withDate) {
        if (withDayName)
            text << GetDayOfWeekName() << joint;
        text << twoDigits(f.day);
        text.Append(separator);
        text << twoDigits(f.month);
        text.Append(separator);
        text << String(f.year);
        // The joint goes in only when a time follows the date.
        if (withTime)
            text << joint;
    }
    if (withTime) {
        text << twoDigits(f.hour);
        text.Append(timeWithLetters ? 'h' : ':');
        text << twoDigits(f.minute);
        if (timeWithLetters) {
            text.Append('m');
            text << twoDigits(f.second);
            text.Append('s');
        }
    }
    return text;
}

String Date::GetDayOfWeekName() const
{
    static char const* const names[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    int const weekday = localFields().weekday;
    // An out-of-range weekday falls back to the first name.
    return String(names[weekday >= 0 && weekday < 7 ? weekday : 0]);
}

String Date::ToReadableString() const
{
    Fields const f = localFields();
    // The year is padded to at least four digits and the other numbers to two.
    return twoDigits(f.day) + "-" + GetMonthName(f.month) + "-" + String(f.year, String("%04d")) + " " +
           twoDigits(f.hour) + ":" + twoDigits(f.minute) + ":" + twoDigits(f.second);
}

// The largest unit comes first and every field is zero-padded, so the texts order by year, then
// month, down to second.
String Date::ToSortableString() const
{
    Fields const f = localFields();
    return String(f.year, String("%04d")) + "-" + twoDigits(f.month) + "-" + twoDigits(f.day) + " " +
           twoDigits(f.hour) + ":" + twoDigits(f.minute) + ":" + twoDigits(f.second);
}

// Each static helper reads the clock afresh.
String Date::GetCurrentDate(bool withDate, bool withTime, bool timeWithLetters, bool withDayName, bool forFileName)
{
    return Date().ToString(withDate, withTime, timeWithLetters, withDayName, forFileName);
}

int Date::GetCurrentYear()
{
    return Date().localFields().year;
}

String Date::GetCurrentReadableDate()
{
    return Date().ToReadableString();
}

String Date::GetCurrentSortableDate()
{
    return Date().ToSortableString();
}

String Date::GetMonthName(int month)
{
    static char const* const names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Months outside 1 to 12 give an empty text rather than reading past the table.
    if (month < 1 || month > 12)
        return String();
    return String(names[month - 1]);
}

} // namespace kvx
