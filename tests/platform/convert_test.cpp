/*
 * Checks the conversions between texts, numbers and dates, mostly with tables of cases run through
 * one loop. Number texts are read strictly, where a bad one throws EConvertError, and they look
 * the same whatever the system's locale. A date is a double: whole days since 30 December 1899,
 * with the time of day as the fraction. Date texts do follow the default locale, so those tests
 * set one for a scope; without it the results would depend on the machine.
 */
#include <QDateTime>
#include <QLocale>
#include <gtest/gtest.h>

#include "platform/convert.h"
#include "support/commalocale.h"
#include "support/defaultlocale.h"

using namespace platform;

TEST(Convert, IntegerTexts)
{
    // Spaces around the number are dropped, but one inside it is refused. Both $ and 0x mark
    // hexadecimal, so $FF is 255. 2147483648 is one above the largest int and must be refused, not
    // wrapped to a negative value.
    struct Case { const char *text; bool ok; int value; } cases[] = {
        {"0", true, 0}, {" 42 ", true, 42}, {"-17", true, -17}, {"+5", true, 5},
        {"$FF", true, 255}, {"0x10", true, 16}, {"2147483647", true, 2147483647},
        {"2147483648", false, 0}, {"", false, 0}, {"12a", false, 0}, {"1.5", false, 0}, {"1 2", false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        if (c.ok)
            EXPECT_EQ(StrToInt(QString::fromLatin1(c.text)), c.value);
        else
            EXPECT_THROW(StrToInt(QString::fromLatin1(c.text)), EConvertError);
    }
    // The same bad text gives the caller's default here instead of an exception.
    EXPECT_EQ(StrToIntDef(QStringLiteral("x"), -1), -1);
    EXPECT_EQ(IntToStr(-65536), QStringLiteral("-65536"));
}

TEST(Convert, FloatTexts)
{
    // The point is the only decimal sign, and one side of it may be empty but not both: "5." and
    // ".5" pass, "." does not. One sign at most is taken, and an exponent needs digits. 1e999 is
    // too large for a double and is refused like "inf", so a caller never gets an infinity from a
    // text.
    struct Case { const char *text; bool ok; double value; } cases[] = {
        {"0.1", true, 0.1}, {"-2.5", true, -2.5}, {"1e3", true, 1000}, {" 7 ", true, 7},
        {"1,5", false, 0}, {"abc", false, 0}, {"", false, 0}, {"1.2.3", false, 0},
        {"+5", true, 5}, {"5.", true, 5}, {".5", true, 0.5}, {"-2E-3", true, -0.002},
        {"+-5", false, 0}, {"-+5", false, 0}, {"--5", false, 0}, {"-", false, 0}, {".", false, 0},
        {"e5", false, 0}, {"1e", false, 0}, {"inf", false, 0}, {"nan", false, 0}, {"1e999", false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        if (c.ok)
            EXPECT_DOUBLE_EQ(StrToFloat(QString::fromLatin1(c.text)), c.value);
        else
            EXPECT_THROW(StrToFloat(QString::fromLatin1(c.text)), EConvertError);
    }
    // At most fifteen significant digits are written, as 1/3 shows, and no zeros at the end. The
    // exponent has a capital E and neither a plus sign nor padding: 1E20, 1.5E-7.
    struct Out { double value; const char *text; } outs[] = {
        {0, "0"}, {0.1, "0.1"}, {-2.5, "-2.5"}, {100, "100"}, {1234567.125, "1234567.125"},
        {1.0 / 3, "0.333333333333333"}, {1e20, "1E20"}, {1.5e-7, "1.5E-7"},
    };
    for (const auto &o : outs)
        EXPECT_EQ(FloatToStr(o.value), QString::fromLatin1(o.text)) << o.text;
}

TEST(Convert, NumberGrammarFindsTheLongestLeadingNumber)
{
    // The length stops where the number stops making sense. "1e+" gives 1, because an exponent
    // without digits does not belong to the number, while "+.5" gives 3. Zero means no number at
    // the start; a leading space counts as that, though StrToFloat accepts spaces.
    struct Case { const char *text; size_t length; } cases[] = {
        {"12.5abc", 4}, {"-1e5x", 4}, {"1e", 1}, {"1e+", 1}, {"+.5", 3}, {"7.", 2},
        {"+-5", 0}, {"-", 0}, {".e1", 0}, {"", 0}, {" 5", 0},
    };
    for (const auto &c : cases) {
        // The string is kept in a variable so that both pointers passed below point into the same
        // living buffer.
        const std::string text = c.text;
        EXPECT_EQ(DecimalNumberLength(text.data(), text.data() + text.size()), c.length) << c.text;
    }
}

TEST(Convert, SingleTextsRoundTrip)
{
    // The comparison is exact: the text must carry enough digits to give the same float again, up
    // to the largest one, 3.4028235e38.
    for (float f : {0.1f, 1234567.0f, 3.4028235e38f, -0.0001234f, 25.5f, 1.0f / 3}) {
        const QString text = SingleToStr(f);
        EXPECT_EQ(static_cast<float>(StrToFloat(text)), f) << text.toStdString();
    }
    // As a double 0.1f is about 0.10000000149. The text must be the short one that still reads
    // back as the same float, not those extra digits.
    EXPECT_EQ(SingleToStr(0.1f), QStringLiteral("0.1"));
    EXPECT_EQ(SingleToStr(1234567.0f), QStringLiteral("1234567"));
    EXPECT_EQ(SingleToStr(100000.0f), QStringLiteral("100000"));
    EXPECT_EQ(SingleToStr(10.0f), QStringLiteral("10"));  // one significant digit, no exponent
    // Small singles use another exponent form than FloatToStr: a small e and two digits.
    EXPECT_EQ(SingleToStr(1e-5f), QStringLiteral("1e-05"));
}

TEST(Convert, ValueTextsIgnoreACommaDecimalLocale)
{
    testsupport::CommaDecimalLocale german;
    // Without such a locale the checks below would pass and prove nothing, so the test fails here
    // instead.
    ASSERT_TRUE(german.Ok()) << "no comma-decimal locale (the locales package and localedef make one)";
    struct Out { double value; const char *text; } outs[] = {
        {2.5, "2.5"}, {10, "10"}, {-0.125, "-0.125"}, {1.0 / 3, "0.333333333333333"}, {1.5e-7, "1.5E-7"}, {2.5e20, "2.5E20"},
    };
    for (const auto &o : outs)
        EXPECT_EQ(FloatToStr(o.value), QString::fromLatin1(o.text)) << o.text;
    EXPECT_EQ(SingleToStr(0.25f), QStringLiteral("0.25"));
    EXPECT_DOUBLE_EQ(StrToFloat(QStringLiteral("2.5")), 2.5);
    // A comma stays wrong even where the locale writes one, so a stored value reads the same on
    // each machine.
    EXPECT_THROW(StrToFloat(QStringLiteral("2,5")), EConvertError);
}

TEST(Convert, DateTimesCountDaysFrom1899)
{
    EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 30), 0.0);
    // 1 January 2000 is day 36526, and noon adds half a day.
    EXPECT_DOUBLE_EQ(EncodeDateTime(2000, 1, 1, 12), 36526.5);
    const QDateTime back = DateTimeToQDateTime(36526.5);
    EXPECT_EQ(back, QDateTime(QDate(2000, 1, 1), QTime(12, 0)));
    // A value below 1 shows the time alone (midnight the date alone: every region, below).
    const testsupport::DefaultLocale english(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(DateTimeToStr(0.5), QStringLiteral("12:00:00 PM"));
    EXPECT_EQ(DateTimeToStr(EncodeDateTime(2017, 4, 14, 8, 30, 15)), QStringLiteral("4/14/2017 8:30:15 AM"));
}

TEST(Convert, IsoDateTimesToTheWholeSecond)
{
    struct Case {
        TDateTime value;
        bool dateAloneAtMidnight;
        const char *text;
    };
    // The flag drops the time only at midnight: 10:15:07 is written with it set too. Years are
    // padded to four digits, so the year 31 becomes 0031.
    const Case cases[] = {
        {EncodeDateTime(2026, 12, 14, 10, 15, 7), false, "2026-12-14 10:15:07"},
        {EncodeDateTime(2026, 12, 14), false, "2026-12-14 00:00:00"},
        {EncodeDateTime(2026, 12, 14), true, "2026-12-14"},
        {EncodeDateTime(2026, 12, 14, 10, 15, 7), true, "2026-12-14 10:15:07"},
        // Half a millisecond before midnight rounds into the next day.
        {EncodeDateTime(2026, 12, 14) + 1 - 0.5 / 86400000, false, "2026-12-15 00:00:00"},
        {EncodeDateTime(31, 1, 2, 8, 5), false, "0031-01-02 08:05:00"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DateTimeToIsoStr(c.value, c.dateAloneAtMidnight).toStdString(), c.text);
}

TEST(Convert, DateTextsCarryFourDigitYearsInEveryRegion)
{
    struct Case {
        QLocale locale;
        const char *date, *dateFormat;
    };
    const Case cases[] = {
        // Regions whose own short date has a two-digit year.
        {QLocale(QLocale::English, QLocale::UnitedStates), "1/2/2031", "M/d/yyyy"},
        {QLocale(QLocale::German, QLocale::Germany), "02.01.2031", "dd.MM.yyyy"},
        // Already four digits: unchanged.
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "02/01/2031", "dd/MM/yyyy"},
    };
    for (const Case &c : cases) {
        // Made anew in each pass, so the date format and the texts below are taken under that
        // case's region.
        const testsupport::DefaultLocale region(c.locale);
        SCOPED_TRACE(c.locale.name().toStdString());
        EXPECT_EQ(ShortDateFormat(), QString::fromUtf8(c.dateFormat));
        const QString dateTime = DateTimeToStr(EncodeDateTime(2031, 1, 2, 10, 15, 7));
        // The space after the date is part of the check: the year must end there. The time is only
        // searched for, since a region may add AM or PM after it.
        EXPECT_TRUE(dateTime.startsWith(QString::fromUtf8(c.date) + QLatin1Char(' '))) << dateTime.toStdString();
        EXPECT_TRUE(dateTime.contains(QStringLiteral("10:15:07"))) << dateTime.toStdString();
        EXPECT_EQ(DateTimeToStr(EncodeDateTime(2031, 1, 2)), QString::fromUtf8(c.date));
    }
}
