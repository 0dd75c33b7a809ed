#!/usr/bin/env python3
"""Writes the calendar fixtures of MDateTime_test.cpp from Python's datetime.

data/date_years.txt    one line per year 1..9999: year, date(year, 1, 1).toordinal()
data/date_samples.txt  one line per sample: ISO date, time of day, microseconds,
                       toordinal(), day of the year (0 = 1 January)

Samples: the first and last day of every month of years around the leap-year
rules' turning points, and random date-times over the whole range. Python's
ordinal counts 1 January of year 1 as 1.
"""
import datetime
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "data")

EDGE_YEARS = [1, 2, 3, 4, 5, 99, 100, 101, 132, 133, 400, 1500, 1508, 1509, 1600, 1700, 1800, 1899,
              1900, 1901, 1970, 1999, 2000, 2001, 2012, 2013, 2024, 2099, 2100, 2101, 2400, 3015, 3016,
              3017, 9999]


def last_of_month(year, month):
    if month == 12:
        return datetime.date(year, 12, 31)
    return datetime.date(year, month + 1, 1) - datetime.timedelta(days=1)


def sample_line(moment):
    day = moment.date()
    return "%s %s %d %d %d\n" % (day.isoformat(), moment.strftime("%H:%M:%S"), moment.microsecond,
                                 day.toordinal(), day.timetuple().tm_yday - 1)


def main():
    with open(os.path.join(DATA, "date_years.txt"), "w") as out:
        for year in range(1, 10000):
            out.write("%d %d\n" % (year, datetime.date(year, 1, 1).toordinal()))

    generator = random.Random(20130501)
    samples = []
    for year in EDGE_YEARS:
        for month in range(1, 13):
            first = datetime.date(year, month, 1)
            last = last_of_month(year, month)
            for day in (first, last):
                samples.append(datetime.datetime.combine(day, datetime.time(0, 0, 0)))
    low = datetime.datetime(1, 1, 1).toordinal()
    high = datetime.datetime(9999, 12, 31).toordinal()
    for _ in range(3000):
        day = datetime.date.fromordinal(generator.randint(low, high))
        moment = datetime.datetime.combine(day, datetime.time(generator.randint(0, 23), generator.randint(0, 59),
                                                              generator.randint(0, 59),
                                                              generator.randint(0, 999999)))
        samples.append(moment)
    with open(os.path.join(DATA, "date_samples.txt"), "w") as out:
        for moment in samples:
            out.write(sample_line(moment))


if __name__ == "__main__":
    main()
