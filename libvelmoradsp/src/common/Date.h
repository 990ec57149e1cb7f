#pragma once

#include "common/String.h"

#include <cstdint>

namespace kvx {

// A moment in milliseconds since 1970-01-01 00:00:00 UTC, shown in local time
// in the texts written into saved files and reports.
class Date {
public:
    // The current time, to the millisecond.
    Date();
    explicit Date(int64_t millisecondsSinceEpoch);

    // Date and/or time; timeWithLetters writes 14h05m09s, forFileName joins
    // with "_" so that the text can name a file.
    String ToString(bool withDate, bool withTime, bool timeWithLetters, bool withDayName, bool forFileName) const;
    String GetDayOfWeekName() const;
    // 25-Dec-2020 14:05:09
    String ToReadableString() const;
    // 2020-12-25 14:05:09
    String ToSortableString() const;

    static String GetCurrentDate(bool withDate, bool withTime, bool timeWithLetters, bool withDayName,
                                 bool forFileName);
    static int GetCurrentYear();
    static String GetCurrentReadableDate();
    static String GetCurrentSortableDate();
    // "Jan" to "Dec" for 1 to 12; empty otherwise.
    static String GetMonthName(int month);

    int64_t GetMillisecondsSinceEpoch() const noexcept { return milliseconds; }

private:
    // Local calendar fields; all zero when the conversion fails.
    struct Fields {
        int year = 0, month = 0, day = 0, weekday = 0, hour = 0, minute = 0, second = 0;
    };
    Fields localFields() const;

    int64_t milliseconds;
};

} // namespace kvx
