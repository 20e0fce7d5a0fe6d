// The texts the screens compute: points, uptimes, dates, the chart's short numbers, and the chart's
// day window across daylight-saving changes.
#include "feature/dashboard/presentation/views/row_text.h"
#include "feature/node/data/home_remote_data_source.h"
#include "feature/dashboard/presentation/views/chart_data_utils.h"
#include "feature/utils/timer_utils.h"
#include "feature/widgets/default_snack_bar.h"
#include "feature/widgets/quenlo_points.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <cmath>
#include <limits>

namespace qn {
namespace {

// Zero, negatives and NaN give a bare "0". A positive value shows at least two decimals, and a
// third only when it is not zero after rounding, so 0.0004 is "0.00" but 12.345 keeps its three.
// Rounding comes before grouping: 999.9999 becomes 1000.000 and then "1,000.00".
TEST(QuenloPointsFormatTest, Table)
{
    const std::pair<double, const char*> cases[] = {
        {0, "0"},
        {-5, "0"},
        {-0.0001, "0"},
        {std::nan(""), "0"},
        {999.9999, "1,000.00"},
        {1234.5, "1,234.50"},
        {0.1234, "0.123"},
        {2e6, "2,000,000.00"},
        {0.0005, "0.001"},   // the third digit rounds half away from zero
        {0.0004, "0.00"},
        {1.5, "1.50"},
        {12.345, "12.345"},
        {1234567.891, "1,234,567.891"},
        {100, "100.00"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(QuenloPoints::format(value), QString::fromLatin1(text)) << value;
}

// Parts beyond their usual range carry over: "1:1:61" is 3600 + 60 + 61 = 3721 seconds, which
// reads as 1 hour and 2 minutes with the last second dropped.
TEST(UptimeFormatTest, Table)
{
    struct Case {
        // Absent, empty and two-part inputs share a fallback whose words spell out the zero units;
        // "a:b:c" has three parts, each counted as zero, and gives the shorter "0 mins".
        std::optional<QString> input;
        const char* dayForm;
        const char* hourly;
        const char* words;
    };
    const Case cases[] = {
        {QStringLiteral("00:00:00"), "D:00 H:00 M:00", "H:00 M:00", "0 mins"},
        {QStringLiteral("27:05:59"), "D:01 H:03 M:05", "H:03 M:05", "1 day, 3 hrs, 5 mins"},
        {QStringLiteral("48:00:00"), "D:02 H:00 M:00", "H:00 M:00", "2 days"},
        {QStringLiteral("00:90:00"), "D:00 H:01 M:30", "H:01 M:30", "1 hr, 30 mins"},
        {QStringLiteral("1:1:61"), "D:00 H:01 M:02", "H:01 M:02", "1 hr, 2 mins"},
        {QStringLiteral("a:b:c"), "D:00 H:00 M:00", "H:00 M:00", "0 mins"},
        {std::nullopt, "D:00 H:00 M:00", "H:00 M:00", "0 days, 0 hrs, 0 mins"},
        {QStringLiteral("12:30"), "D:00 H:00 M:00", "H:00 M:00", "0 days, 0 hrs, 0 mins"},
        {QString(), "D:00 H:00 M:00", "H:00 M:00", "0 days, 0 hrs, 0 mins"},
        {QStringLiteral("25:10:00"), "D:01 H:01 M:10", "H:01 M:10", "1 day, 1 hr, 10 mins"},
        {QStringLiteral("2400:00:00"), "D:100 H:00 M:00", "H:00 M:00", "100 days"},
        {QStringLiteral("01:01:00"), "D:00 H:01 M:01", "H:01 M:01", "1 hr, 1 min"},
        {QStringLiteral("05:12:00"), "D:00 H:05 M:12", "H:05 M:12", "5 hrs, 12 mins"},
        {QStringLiteral("23:59:59"), "D:00 H:23 M:59", "H:23 M:59", "23 hrs, 59 mins"}, // the last minute below a day
        {QStringLiteral("24:00:00"), "D:01 H:00 M:00", "H:00 M:00", "1 day"}, // the hourly form counts hours within the day
        {QStringLiteral("-1:00:00"), "D:-1 H:23 M:00", "H:23 M:00", "23 hrs"}, // remainders are never negative
    };
    for (const Case& c : cases) {
        const std::string label = c.input.value_or(QStringLiteral("<absent>")).toStdString();
        EXPECT_EQ(formatDuration(c.input), QString::fromLatin1(c.dayForm)) << label;
        // The hourly form drops whole days instead of folding them into the hours: 27:05:59 gives
        // H:03, not H:27.
        EXPECT_EQ(formatDuration(c.input, true), QString::fromLatin1(c.hourly)) << label;
        EXPECT_EQ(formatDurationHumanReadable(c.input), QString::fromLatin1(c.words)) << label;
    }
}

// Text that is no valid date comes back unchanged, even 2025-13-40, which has the right shape but
// names no real day. The day is expected as written, whatever time and offset follow it.
TEST(DateTextTest, IsoDatesBecomeMonthDayYear)
{
    const std::pair<const char*, const char*> cases[] = {
        {"2025-03-07", "03/07/25"},
        {"2025-03-07T10:00:00Z", "03/07/25"},
        {"2025-12-31T23:59:59.123+01:00", "12/31/25"},
        {"not a date", "not a date"},
        {"", ""},
        {"2025-13-40", "2025-13-40"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(stringDateToString(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;
}

// The "k" scale is chosen before rounding: 999.999 is below 1000, so it gives "1000" and not "1k".
// Scaled numbers lose trailing zeros (1500 is "1.5k"), while unscaled fractions keep both decimals
// (12.5 is "12.50").
TEST(ChartNumberTest, Table)
{
    const std::pair<double, const char*> cases[] = {
        {0, "0"},   {-3, "0"},       {7, "7"},        {12.5, "12.50"}, {999.999, "1000"}, {1000, "1k"},
        {1500, "1.5k"}, {1234, "1.23k"}, {2.999, "3"}, {0.004, "0"},     {1999.5, "2k"},     {10250, "10.25k"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(formatNumber(value), QString::fromLatin1(text)) << value;
    // An item ends its own line by default; passing false leaves the line break out.
    EXPECT_EQ(tooltipItem(QStringLiteral("Task Earnings"), QStringLiteral("4")), QStringLiteral("Task Earnings: 4\n"));
    EXPECT_EQ(tooltipItem(QStringLiteral("\nTotal"), QStringLiteral("6"), false), QStringLiteral("\nTotal: 6"));
}

TEST(FigureTextTest, NetworkQualityAndPing)
{
    EXPECT_EQ(networkQualityText(0), QStringLiteral("0.00Mbps"));
    EXPECT_EQ(networkQualityText(7.5), QStringLiteral("7.50Mbps"));
    EXPECT_EQ(networkQualityText(std::numeric_limits<double>::infinity()), QStringLiteral("0.00Mbps"));
    EXPECT_EQ(pingText(42), QStringLiteral("42ms"));
}

TEST(SnackBarWidthTest, RuleAtFourHundred)
{
    // From 400 up the width is fixed at 320; below that it is nine tenths of the given width, so
    // 399 yields 359.1, more than 400 does.
    EXPECT_DOUBLE_EQ(DefaultSnackBar::maxWidthFor(400), 320);
    EXPECT_DOUBLE_EQ(DefaultSnackBar::maxWidthFor(1440), 320);
    EXPECT_NEAR(DefaultSnackBar::maxWidthFor(399), 359.1, 1e-9);
    EXPECT_NEAR(DefaultSnackBar::maxWidthFor(200), 180, 1e-9);
}

// The chart covers 16 distinct consecutive calendar days ending today, also in the nights around a
// daylight-saving change (stepping by 24 hours skipped or repeated a day there).
TEST(ChartDayWindowTest, SixteenCalendarDaysAcrossClockChanges)
{
    struct Case {
        const char* zone;
        QDate date;
        QTime time;
    };
    // Times close to midnight expose 24-hour steps. In Berlin, 24 hours before 03-30 00:30 is
    // 03-28 23:30, which skips 03-29; 24 hours before 10-25 23:30 is 10-25 00:30, which repeats
    // the day.
    const Case cases[] = {
        {"Europe/Berlin", {2026, 3, 30}, {0, 30}},   // spring forward on 03-29
        {"Europe/Berlin", {2026, 10, 25}, {23, 30}}, // fall back on 10-25
        {"Europe/Berlin", {2026, 4, 12}, {0, 15}},   // 14 days after the change
        {"Australia/Lord_Howe", {2026, 4, 6}, {0, 10}},   // half-hour change on 04-05
        {"Australia/Lord_Howe", {2026, 10, 4}, {23, 50}}, // half-hour change on 10-04
        {"America/New_York", {2026, 11, 1}, {23, 59}},
    };
    for (const Case& c : cases) {
        const QTimeZone zone(c.zone);
        // Stops the test if the system's time zone data lacks the zone, since the dates below
        // would then prove nothing.
        ASSERT_TRUE(zone.isValid()) << c.zone;
        const QDateTime now(c.date, c.time, zone);
        const QStringList days = HomeRemoteDataSource::chartDays(now);
        // Must stop here on a wrong size: first() and last() need a list that is not empty.
        ASSERT_EQ(days.size(), 16) << c.zone << " " << now.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(days.last(), c.date.toString(Qt::ISODate));
        EXPECT_EQ(days.first(), c.date.addDays(-15).toString(Qt::ISODate));
        // With both ends fixed, one-day steps between neighbours rule out gaps and repeats inside
        // the window.
        for (int i = 1; i < days.size(); ++i)
            EXPECT_EQ(QDate::fromString(days[i - 1], Qt::ISODate).addDays(1), QDate::fromString(days[i], Qt::ISODate)) << c.zone;
    }
}

} // namespace
} // namespace qn
